"""A GTK 3 program with the controls, titles, places and texts of ccvalidator,
for the Orca test to walk beside it: what Orca says of a GTK program is what
blind users are used to hear, and this twin keeps that beside the program
as Qt, Orca and the program change.

The main window: a title, a frame "Number" holding the label "Enter
number:" bound to an entry and three buttons, in the program's places and
Tab order; "Validate" shows the verdict in a message dialog, "Exit" ends,
"What's this?" shows the help window, a read-only text view that does not
wrap. Everything comes from program_texts."""

import os
import sys
import warnings

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_texts import (HELP_BOX, HELP_BOX_NAME, HELP_CLIENT, HELP_LINES, HELP_TITLE, MAIN_CLIENT,  # noqa: E402
                           MAIN_CONTROLS, MAIN_TITLE, TAB_ORDER, TWIPS_PER_PIXEL, VERDICTS)

MESSAGE_TYPES = {16: Gtk.MessageType.ERROR, 64: Gtk.MessageType.INFO}


def pixels(rect):
    return [round(twips / TWIPS_PER_PIXEL) for twips in rect]


def verdict(number):
    """The outcome of the check, as the program's message table names it."""
    if not number.isascii() or not number.isdigit():
        return VERDICTS["NonNumeric"]
    if len(number) != 16:
        return VERDICTS["WrongLength"]
    digits = [int(d) for d in number]
    total = sum(digits[1::2]) + sum(sum(divmod(2 * d, 10)) for d in digits[0::2])
    return VERDICTS["Valid"] if total % 10 == 0 else VERDICTS["Invalid"]


class HelpWindow(Gtk.Window):
    def __init__(self):
        super().__init__(title=HELP_TITLE)
        x, y, width, height = pixels(HELP_CLIENT)
        self.set_default_size(width, height)
        self.move(x, y)
        self.set_resizable(False)
        view = Gtk.TextView(editable=False, cursor_visible=True, wrap_mode=Gtk.WrapMode.NONE)
        text = view.get_buffer()
        text.set_text("\n".join(HELP_LINES) + "\n")
        # The caret at the start of the first line, as the program opens it.
        text.place_cursor(text.get_start_iter())
        view.get_accessible().set_name(HELP_BOX_NAME)
        scrolled = Gtk.ScrolledWindow()
        scrolled.set_size_request(*pixels(HELP_BOX)[2:])
        scrolled.add(view)
        self.add(scrolled)
        self.connect("delete-event", lambda *_: self.hide_on_delete())
        self.view = view

    def show_in_front(self):
        self.show_all()
        self.present()
        self.view.grab_focus()


class MainWindow(Gtk.Window):
    def __init__(self):
        super().__init__(title=MAIN_TITLE)
        x, y, width, height = pixels(MAIN_CLIENT)
        self.move(x, y)
        self.set_default_size(width, height)
        self.set_resizable(False)
        self.help = HelpWindow()
        self.controls = {}
        self.connect("destroy", Gtk.main_quit)

        area = Gtk.Fixed()
        self.add(area)
        inside = {"Validate": area}
        for name, control in MAIN_CONTROLS.items():
            widget = self.control(name, control)
            left, top, width, height = pixels(control.rect)
            widget.set_size_request(width, height)
            inside[control.parent].put(widget, left, top)
            self.controls[name] = widget
            if name == "marco":
                inside[name] = Gtk.Fixed()
                widget.add(inside[name])
        self.controls["enternum"].set_mnemonic_widget(self.entry)
        self.entry.grab_focus()
        # The program's Tab order; GTK 3 has no other way to set it than this
        # deprecated call.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            inside["marco"].set_focus_chain([self.controls[name] for name in TAB_ORDER])

    def control(self, name, control):
        """The GTK widget of the program's control of that kind."""
        if control.kind == "frame":
            return Gtk.Frame(label=control.text)
        if control.kind == "text box":
            self.entry = Gtk.Entry()
            return self.entry
        if control.kind == "label":
            return Gtk.Label(label=control.text)
        button = Gtk.Button(label=control.text)
        button.connect("clicked", getattr(self, f"{name}_pressed"))
        return button

    def validar_pressed(self, _button):
        found = verdict(self.entry.get_text())
        box = Gtk.MessageDialog(transient_for=self, modal=True, message_type=MESSAGE_TYPES[found.style],
                                buttons=Gtk.ButtonsType.OK, text=found.text, title=found.title)
        # GTK names a message dialog after its type ("Information"); the
        # program's box, as every window, after its title.
        box.get_accessible().set_name(found.title)
        box.run()
        box.destroy()

    def salir_pressed(self, _button):
        self.destroy()

    def quesesto_pressed(self, _button):
        self.help.show_in_front()


def main():
    MainWindow().show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
