"""The real program as a screen reader reads it: through AT-SPI, with
libatspi as Orca uses it, in a private session where the screen-reader flag
is on (atspi_session.py). Each test starts the session, and the program in
it, by itself, on a display of its own (CMakeLists.txt runs each in
in_desktop.sh): libatspi and Qt read the accessibility bus that the root
window announces before any other, so a display shared with other tests
could hand them another session's.

The checks: both windows are frames named by their titles, the controls
carry the roles and names that are read out, the number box has the focus
at start, a verdict comes up as an alert with its text, and the help text is
named, read-only, read from its first line, and cannot be changed through
AT-SPI's editing calls."""

import os
import unittest

# libatspi looks for the accessibility bus at its first call, which comes
# after setUpClass has put this process in the session.
import pyatspi
from gi.repository import Atspi

from atspi_session import ScreenReaderSession
from program_texts import (HELP_BOX_NAME, HELP_LINES, HELP_TITLE, MAIN_CONTROLS, MAIN_TITLE, NUMBER_BOX_NAME, TAB_RING,
                           VERDICTS)
from xdriver import VALID, ProgramTestCase, wait_until

# The main window as a screen reader walks it: depth, role and name.
MAIN_WINDOW = [
    (0, "frame", MAIN_TITLE),
    (1, "panel", MAIN_CONTROLS["marco"].text),
    (2, "label", MAIN_CONTROLS["marco"].text),  # the caption, which flat review reads
    (2, "push button", MAIN_CONTROLS["quesesto"].text),
    (2, "push button", MAIN_CONTROLS["salir"].text),
    (2, "push button", MAIN_CONTROLS["validar"].text),
    (2, "text", NUMBER_BOX_NAME),
    (2, "label", MAIN_CONTROLS["enternum"].text),
    (1, "label", MAIN_CONTROLS["titulo"].text),
]
HELP_BOX = ("text", HELP_BOX_NAME)
# The help text as AT-SPI gives it: one line break a line.
HELP_TEXT = "".join(line + "\n" for line in HELP_LINES)
VERDICT = (VERDICTS["Valid"].title, VERDICTS["Valid"].text)


def outline(accessible, depth=0):
    """(depth, role, name) of the accessible and its descendants, in tree order."""
    rows = [(depth, accessible.getRoleName(), accessible.name)]
    for child in accessible:
        rows += outline(child, depth + 1)
    return rows


def states(accessible):
    return set(accessible.getState().getStates())


def interfaces(accessible):
    return set(accessible.get_interfaces())


class ScreenReaderTest(ProgramTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if cls.desktop.root.get_full_property(cls.desktop.atom("AT_SPI_BUS"), 0) is not None:
            raise RuntimeError(f"an accessibility bus is already announced on {os.environ['DISPLAY']} "
                               "(the root window's AT_SPI_BUS): the test would read another session")
        cls.session = ScreenReaderSession()
        cls.session.start()
        # The program and libatspi in this process live in the session.
        for name in ("AT_SPI_BUS_ADDRESS", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"):
            os.environ.pop(name, None)
        os.environ.update(cls.session.environment)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.session.stop()
        finally:
            super().tearDownClass()

    def setUp(self):
        self.program, self.main = self.start()
        self.application = wait_until(self.registered_application, "the program on the accessibility bus")

    def registered_application(self):
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.get_process_id() == self.program.pid:
                return application
        return None

    def windows(self):
        """The program's top-level accessibles by name, as they are now."""
        # libatspi keeps what it read until events tell it of a change; the
        # test does not run an event loop, so it reads afresh each time.
        self.application.clear_cache()
        return {window.name: window for window in self.application}

    def window(self, title, *required_states):
        """The window of this title once it has all the required states."""
        def probe():
            found = self.windows().get(title)
            return found if found is not None and set(required_states) <= states(found) else None
        return wait_until(probe, f"the accessible window {title!r} with states {required_states}")

    def help_box(self, help_window):
        (box,) = [child for child in help_window]
        return box

    def focused(self):
        """The accessible that has the keyboard focus, if any."""
        def search(accessible):
            if pyatspi.STATE_FOCUSED in states(accessible):
                return accessible
            return next((found for child in accessible if (found := search(child)) is not None), None)
        return next((found for window in self.windows().values() if (found := search(window)) is not None), None)

    def open_help(self):
        """Presses "What's this?"; returns the help window's accessible once it
        is the active window."""
        self.press(self.main, "quesesto")
        self.program.wait_focus(self.program.wait_window(HELP_TITLE), "the help window to take the focus")
        return self.window(HELP_TITLE, pyatspi.STATE_ACTIVE)

    def test_windows_are_frames_with_named_controls(self):
        main = self.window(MAIN_TITLE, pyatspi.STATE_SHOWING)
        help_window = self.window(HELP_TITLE)  # loaded hidden at start
        tree = outline(main) + outline(help_window)
        print("\nThe accessible tree (depth, role, name):")
        for depth, role, name in tree:
            print(f"  {'  ' * depth}{role} {name!r}")

        self.assertEqual(outline(main), MAIN_WINDOW)
        self.assertEqual(help_window.getRoleName(), "frame")
        box = self.help_box(help_window)
        self.assertEqual((box.getRoleName(), box.name), HELP_BOX)

    def test_the_number_box_has_the_focus_at_start(self):
        self.window(MAIN_TITLE, pyatspi.STATE_ACTIVE)
        box = wait_until(self.focused, "a focused accessible")
        self.assertEqual((box.getRoleName(), box.name), ("text", NUMBER_BOX_NAME))
        self.assertIn(pyatspi.STATE_EDITABLE, states(box))

    def test_a_verdict_is_an_alert_with_its_text(self):
        self.window(MAIN_TITLE, pyatspi.STATE_ACTIVE)
        self.desktop.type_text(VALID)
        box = self.validate(self.program, self.main, "the verdict box")

        def alert():
            found = [w for w in self.windows().values()
                     if w.getRole() == pyatspi.ROLE_ALERT and pyatspi.STATE_SHOWING in states(w)]
            return found[0] if found else None
        verdict = wait_until(alert, "an alert")
        title, text = VERDICT
        self.assertEqual(verdict.name, title)
        self.assertIn(text, [name for _depth, _role, name in outline(verdict)])

        self.dismiss(self.program, box)
        wait_until(lambda: alert() is None, "the alert to go")

    def test_the_help_text_is_read_only_with_no_editing_interface(self):
        box = self.help_box(self.open_help())
        self.assertIn(pyatspi.STATE_READ_ONLY, states(box))
        self.assertNotIn(pyatspi.STATE_EDITABLE, states(box))
        self.assertIn("Text", interfaces(box))
        self.assertNotIn("EditableText", interfaces(box))
        with self.assertRaises(NotImplementedError):
            box.queryEditableText()

    def test_the_help_text_stays_as_it_is(self):
        # The editing calls themselves, as a tool may send them whatever the
        # interfaces that the object names.
        box = self.help_box(self.open_help())
        edits = {
            "insertText(0, 'X', 1)": lambda: Atspi.EditableText.insert_text(box, 0, "X", 1),
            "deleteText(0, 6)": lambda: Atspi.EditableText.delete_text(box, 0, 6),
            "cutText(0, 6)": lambda: Atspi.EditableText.cut_text(box, 0, 6),
            "setTextContents('X')": lambda: Atspi.EditableText.set_text_contents(box, "X"),
        }
        text = box.queryText()
        for call, edit in edits.items():
            with self.subTest(call=call):
                try:
                    edit()
                except Exception:  # a refusal is as good as a call that changes nothing
                    pass
                self.assertEqual(text.getText(0, -1), HELP_TEXT)

    def test_the_help_text_is_read_from_its_first_line(self):
        box = self.help_box(self.open_help())

        def focused():
            box.clear_cache()
            return pyatspi.STATE_FOCUSED in states(box)
        wait_until(focused, "the help text box to take the focus")
        text = box.queryText()
        self.assertEqual(text.caretOffset, 0)
        self.assertEqual(text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START),
                         (HELP_LINES[0] + "\n", 0, len(HELP_LINES[0]) + 1))

    # The causes of what Orca reads, each through the AT-SPI call that Orca
    # makes, so that a failure names the interface that broke.

    def number_box(self):
        self.window(MAIN_TITLE, pyatspi.STATE_ACTIVE)
        box = wait_until(self.focused, "a focused accessible")
        self.assertEqual(box.name, NUMBER_BOX_NAME)
        return box

    def test_attribute_runs_cover_the_whole_text(self):
        # Orca rebuilds the line that it reads from the runs, offset by offset.
        self.number_box()
        self.desktop.type_text(VALID)
        box = self.number_box()
        wait_until(lambda: box.queryText().characterCount == len(VALID), "the number in the box")
        help_box = self.help_box(self.open_help())
        for name, accessible in (("number box", box), ("help text", help_box)):
            text = accessible.queryText()
            count = text.characterCount
            for offset in (0, count // 2, count - 1):
                with self.subTest(box=name, offset=offset):
                    _attributes, start, end = text.getAttributeRun(offset, False)
                    self.assertEqual((start, end), (0, count))

    def test_words_run_to_the_next_word(self):
        # Where Ctrl+Right leaves the caret, on the space after a word, Orca
        # asks for the word there and reads it from its boundaries.
        text = self.help_box(self.open_help()).queryText()
        line4 = sum(len(line) + 1 for line in HELP_LINES[:3])
        first, second = (word + " " for word in HELP_LINES[3].split(" ")[:2])
        for offset, word in ((line4, first), (line4 + len(first) - 1, first), (line4 + len(first), second)):
            with self.subTest(offset=offset):
                found, start, end = text.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_WORD_START)
                self.assertEqual(found, word)
                self.assertEqual(HELP_TEXT[start:end], word)

    def press_to(self, key, control):
        self.desktop.key(*key)
        wait_until(lambda: getattr(self.focused(), "name", None) == control, f"the focus on {control}")

    def test_tab_arrival_selects_the_number_and_leaving_keeps_it(self):
        # Tab's arrival selects the whole entry, which a screen reader reads
        # as selected. Qt drops the selection as the focus leaves; the box, as
        # a GTK entry, still reports it, so that leaving says nothing of it.
        self.number_box()
        self.desktop.type_text(VALID)
        tab, shift_tab = ("Tab",), ("Tab", "Shift_L")
        # From the number box once round, forward and back.
        for key, ring in ((tab, TAB_RING[1:] + TAB_RING[:1]), (shift_tab, TAB_RING[::-1])):
            for control in ring:
                self.press_to(key, control)
            with self.subTest(arrival=key):
                text = self.number_box().queryText()
                wait_until(lambda: text.getNSelections() == 1, "the whole number selected")
                self.assertEqual(text.getSelection(0), (0, len(VALID)))
        self.press_to(tab, TAB_RING[1])
        left = pyatspi.findDescendant(self.windows()[MAIN_TITLE], lambda a: a.name == NUMBER_BOX_NAME)
        self.assertEqual((left.queryText().getNSelections(), left.queryText().getSelection(0)), (1, (0, len(VALID))))

        self.press_to(shift_tab, NUMBER_BOX_NAME)
        self.desktop.key("Left", "Shift_L")
        text = self.number_box().queryText()
        wait_until(lambda: text.getSelection(0) == (0, len(VALID) - 1), "Shift+Left to select part of the number")
        self.assertEqual(text.getNSelections(), 1)
        # The whole entry, selected by the user, is a selection too.
        self.desktop.key("Right", "Shift_L")
        wait_until(lambda: text.getSelection(0) == (0, len(VALID)), "Shift+Right to select the whole number")
        self.assertEqual(text.getNSelections(), 1)

if __name__ == "__main__":
    unittest.main()
