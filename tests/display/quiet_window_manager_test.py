"""The real program where the window manager keeps quiet, each case on an X
display of its own: with no window manager, with one that frames windows
and keeps no EWMH property (as twm), and with one that never answers the
question for the frame before the map and tells it only after (as fluxbox
and KWin; quiet_wm.py). The number box has the focus at start, and the help
window stands centred by its real frame, also after a reopen, unless the
user has put it elsewhere before the frame was known."""

import os
import subprocess
import sys
import tempfile
import unittest

from Xlib import X, XK
from Xlib.protocol import event

from private_display import PrivateDisplay, wait_until
from program_texts import HELP_TITLE, MAIN_CLIENT, MAIN_TITLE, VERDICTS
from xdriver import VALID, end, program_path, px

QUIET_WM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quiet_wm.py")
BUY = VERDICTS["Valid"].title
# what there is, the kind of quiet_wm.py
KINDS = [
    ("no window manager", None),
    ("frames, no EWMH, as twm", "plain"),
    ("frames, tells the frame only after the map", "late"),
]


class QuietWindowManagerTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.path = program_path()

    def session(self, kind):
        """A display of its own, under quiet_wm.py of that kind, or none."""
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        command = [sys.executable, QUIET_WM, kind] if kind else None
        screen = PrivateDisplay(work.name, command, ewmh=kind in ("late", "held"), name="the quiet window manager")
        self.addCleanup(screen.close)
        return screen

    def start(self, screen):
        """Starts the program; returns its process and its main window, shown."""
        process = subprocess.Popen([self.path], env=screen.env, stdin=subprocess.DEVNULL)
        self.addCleanup(end, process)
        main = wait_until(lambda: next(iter(screen.windows(process.pid, MAIN_TITLE)), None), "the main window")
        return process, main

    def help_window(self, screen, process):
        return wait_until(lambda: next(iter(screen.windows(process.pid, HELP_TITLE)), None), "the help window")

    def close_help(self, screen, process, help_window):
        screen.close_window(help_window)
        wait_until(lambda: not screen.windows(process.pid, HELP_TITLE), "the help window to close")

    def verdict(self, screen, process, main):
        """Presses "Validate"; the title of the verdict box, once Return has closed it."""
        screen.press(main, "validar")
        box = wait_until(lambda: next((w for w in screen.top_levels(process.pid) if screen.viewable(w)
                                       and screen.title(w) not in (MAIN_TITLE, HELP_TITLE)), None), "a verdict box")
        title = screen.title(box)
        wait_until(lambda: screen.focused(box), "the verdict box to take the focus")
        screen.key(XK.XK_Return)
        wait_until(lambda: not screen.viewable(box), "the verdict box to close after Return")
        return title

    def assert_centred(self, screen, window, when):
        try:
            screen.wait_centred(window, when)
        except AssertionError as error:
            self.fail(str(error))

    def test_focus_at_start(self):
        for what, kind in KINDS:
            with self.subTest(what):
                screen = self.session(kind)
                process, main = self.start(screen)
                self.assertEqual(screen.client_rect(main), tuple(px(v) for v in MAIN_CLIENT), "the main window is not at its place")
                # Typed at once: no manager hands the focus over.
                screen.type_digits(VALID)
                self.assertEqual(self.verdict(screen, process, main), BUY, "typing at start missed the number box")

    def test_help_window_centred_by_its_frame(self):
        for what, kind in KINDS:
            with self.subTest(what):
                screen = self.session(kind)
                process, main = self.start(screen)
                screen.press(main, "quesesto")
                help_window = self.help_window(screen, process)
                self.assert_centred(screen, help_window, "first show")
                self.close_help(screen, process, help_window)
                screen.press(main, "quesesto")
                help_window = self.help_window(screen, process)
                self.assert_centred(screen, help_window, "after a reopen")

                self.close_help(screen, process, help_window)
                screen.press(main, "salir")
                self.assertEqual(process.wait(20), 0)

    def test_a_place_chosen_before_the_frame_is_known_stays(self):
        screen = self.session("held")
        process, main = self.start(screen)
        screen.press(main, "quesesto")
        help_window = self.help_window(screen, process)
        # As a user drags it, by its frame: the manager moves the frame.
        frame = help_window.query_tree().parent
        frame.configure(x=620, y=40)
        screen.d.sync()
        wait_until(lambda: frame.get_geometry().x == 620, "the manager to move the help window")
        moved = screen.client_rect(help_window)
        self.tell_frame(screen, help_window)
        # A verdict comes only after the program has handled what came before.
        self.assertEqual(self.verdict(screen, process, main), VERDICTS["NonNumeric"].title)
        self.assertEqual(screen.client_rect(help_window), moved, "the late frame took the user's place away")

        # Where the user left it alone, the late frame centres it.
        self.close_help(screen, process, help_window)
        screen.press(main, "quesesto")
        help_window = self.help_window(screen, process)
        self.tell_frame(screen, help_window)
        self.assert_centred(screen, help_window, "frame told after the map")

    def tell_frame(self, screen, window):
        note = event.ClientMessage(window=screen.root, client_type=screen.atom("CCV_TELL_FRAME"), data=(32, [0] * 5))
        screen.root.send_event(note, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        screen.d.sync()
        wait_until(lambda: screen.prop(window, "_NET_FRAME_EXTENTS") is not None, "the manager to tell the frame")


if __name__ == "__main__":
    unittest.main()
