"""The real program where the window manager keeps quiet, each case on an X
display of its own: with no window manager, under twm, which frames windows
and keeps no EWMH property, and under fluxbox, which never answers the
question for the frame before the map and tells it only after, as KWin
does. The number box has the focus at start, and the help window stands
centred by its real frame, also after a reopen, unless the user has put it
elsewhere before the frame was known: quiet_wm.py holds the frame back
until the test has done that, and holds each step of a late frame until the
test asks for it. Under a manager that puts the frame's corner, not the
client's, at the place asked (enlightenment, and quiet_wm.py made to), both
windows stand at their places all the same."""

import os
import sys
import unittest

from Xlib import X
from Xlib.protocol import event

from private_display import WINDOW_MANAGERS, PrivateDisplayTestCase, WindowManager, wait_until
from program_texts import HELP_TITLE, MAIN_CLIENT, VERDICTS
from xdriver import VALID, px

BUY = VERDICTS["Valid"].title
# what there is, the window manager
KINDS = [
    ("no window manager", None),
    ("twm: frames, no EWMH", WINDOW_MANAGERS["twm"]),
    ("fluxbox: tells the frame only after the map", WINDOW_MANAGERS["fluxbox"]),
]
QUIET_WM_COMMAND = [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "quiet_wm.py")]
QUIET_WM = WindowManager("the quiet window manager", QUIET_WM_COMMAND, ewmh=True)
FRAME_AT_ASKED_POINT = [
    ("quiet_wm.py, made to", WindowManager("quiet_wm.py --frame-at-asked-point",
                                           [*QUIET_WM_COMMAND, "--frame-at-asked-point"], ewmh=True)),
    ("enlightenment", WINDOW_MANAGERS["enlightenment"]),
]


class QuietWindowManagerTest(PrivateDisplayTestCase):

    def close_help(self, screen, program, help_window):
        screen.close_window(help_window)
        program.wait_gone(help_window, "the help window to close")

    def verdict(self, screen, program, main):
        """Presses "Validate"; the title of the verdict box, once Return has closed it."""
        known = program.windows()
        screen.press(main, "validar")
        box = program.wait_new_window(known, "a verdict box")
        title = screen.title(box)
        program.wait_focus(box, "the verdict box to take the focus")
        screen.key("Return")
        program.wait_gone(box, "the verdict box to close after Return")
        return title

    def assert_centred(self, screen, window, when):
        try:
            screen.wait_centred(window, when)
        except AssertionError as error:
            self.fail(str(error))

    def test_focus_at_start(self):
        for what, manager in KINDS:
            with self.subTest(what):
                screen = self.session(manager)
                program, main = self.start(screen)
                self.assertEqual(screen.client_rect(main), tuple(px(v) for v in MAIN_CLIENT), "the main window is not at its place")
                # No manager hands the focus over: the program takes it.
                program.wait_focus(main, "the keyboard focus in the main window at start")
                screen.type_text(VALID)
                self.assertEqual(self.verdict(screen, program, main), BUY, "typing at start missed the number box")

    def test_help_window_centred_by_its_frame(self):
        for what, manager in KINDS:
            with self.subTest(what):
                screen = self.session(manager)
                program, main = self.start(screen)
                screen.press(main, "quesesto")
                help_window = program.wait_window(HELP_TITLE)
                self.assert_centred(screen, help_window, "first show")
                self.close_help(screen, program, help_window)
                screen.press(main, "quesesto")
                help_window = program.wait_window(HELP_TITLE)
                self.assert_centred(screen, help_window, "after a reopen")

                self.close_help(screen, program, help_window)
                screen.press(main, "salir")
                self.assertEqual(program.wait_exit(), 0)

    def test_a_place_chosen_before_the_frame_is_known_stays(self):
        screen = self.session(QUIET_WM)
        program, main = self.start(screen)
        screen.press(main, "quesesto")
        help_window = program.wait_window(HELP_TITLE)
        # As a user drags it, by its frame: the manager moves the frame.
        frame = help_window.query_tree().parent
        frame.configure(x=620, y=40)
        screen.d.sync()
        wait_until(lambda: frame.get_geometry().x == 620, "the manager to move the help window")
        moved = screen.client_rect(help_window)
        self.tell_frame(screen, help_window)
        # A verdict comes only after the program has handled what came before.
        self.assertEqual(self.verdict(screen, program, main), VERDICTS["NonNumeric"].title)
        self.assertEqual(screen.client_rect(help_window), moved, "the late frame took the user's place away")

        # Where the user left it alone, the late frame centres it.
        self.close_help(screen, program, help_window)
        screen.press(main, "quesesto")
        help_window = program.wait_window(HELP_TITLE)
        self.tell_frame(screen, help_window)
        self.assert_centred(screen, help_window, "frame told after the map")

    def test_a_frame_told_late_and_moved_later_still(self):
        # Each step waits for the test: the frame told after the map, and
        # then the frame moved back to where the window stood before it was
        # told, as fluxbox moves its frame into place only after it has told
        # the frame.
        screen = self.session(QUIET_WM)
        program, main = self.start(screen)
        for when, move_back in (("told after the map", False), ("told after the map, then moved", True),
                                ("reopened, told after the map, then moved", True)):
            with self.subTest(when):
                screen.press(main, "quesesto")
                help_window = program.wait_window(HELP_TITLE)
                try:
                    unframed = screen.client_rect(help_window)
                    self.tell_frame(screen, help_window)
                    self.assert_centred(screen, help_window, f"{when}: the frame told")
                    if move_back:
                        self.move_frame(screen, help_window, unframed.x, unframed.y)
                        self.assert_centred(screen, help_window, f"{when}: the frame moved")
                finally:
                    self.close_help(screen, program, help_window)

    def test_a_busy_fluxbox_road_to_the_frame(self):
        # Each road as a busy fluxbox takes it, held by quiet_wm.py until the
        # program has handled all that came before, then released.
        roads = [
            # The frame told in a burst of notes, the program's requests
            # answered late, and then the frame put back at the manager's
            # earlier place, which the program reads again after the answers.
            ("told in several notes, a place taken back", dict(notes=4, hold=True)),
            # The frame told while it stands a pixel off, a place that the
            # manager never tells the client, then put in place and told
            # again: the place in passing is no user's move.
            ("told before the manager has put it in place", dict(in_passing=True)),
        ]
        for road, tell in roads:
            screen = self.session(QUIET_WM)
            program, main = self.start(screen)
            for when in ("first show", "after a reopen"):
                with self.subTest(f"{road}: {when}"):
                    screen.press(main, "quesesto")
                    help_window = program.wait_window(HELP_TITLE)
                    try:
                        self.tell_frame(screen, help_window, **tell)
                        # A verdict comes only after the program has handled what came before.
                        self.assertEqual(self.verdict(screen, program, main), VERDICTS["NonNumeric"].title)
                        self.send(screen, "CCV_RELEASE")
                        self.assert_centred(screen, help_window, f"{road}: {when}")
                    finally:
                        self.close_help(screen, program, help_window)

    def test_a_manager_that_puts_the_frame_corner_at_the_asked_point(self):
        for what, manager in FRAME_AT_ASKED_POINT:
            with self.subTest(what):
                screen = self.session(manager)
                program, main = self.start(screen)
                place = tuple(px(v) for v in MAIN_CLIENT)
                try:
                    wait_until(lambda: screen.client_rect(main) == place, "the main window's client area at its place")
                except AssertionError:
                    self.fail(f"the main window's client area stands at {screen.client_rect(main)}, not at {place}")
                for when in ("first show", "after a reopen"):
                    help_window = self.press_until_help(screen, program, main)
                    # Told after the map: until then, centred by no frame would pass.
                    wait_until(lambda: screen.frame_extents(help_window) not in (None, (0, 0, 0, 0)),
                               f"{when}: the manager to tell the frame")
                    self.assert_centred(screen, help_window, when)
                    self.close_help(screen, program, help_window)

    def press_until_help(self, screen, program, main):
        """Presses "What's this?" until the help window comes: enlightenment
        may take the first click on a window only to focus it."""
        def pressed():
            screen.press(main, "quesesto")
            try:
                return program.wait_window(HELP_TITLE, timeout=2)
            except AssertionError:
                return None
        return wait_until(pressed, "the help window after pressing What's this?")

    def move_frame(self, screen, window, x, y):
        """Has quiet_wm.py move the window's frame so that its client area stands at (x, y)."""
        note = event.ClientMessage(window=screen.root, client_type=screen.atom("CCV_MOVE_FRAME"),
                                   data=(32, [window.id, x, y, 0, 0]))
        screen.root.send_event(note, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        screen.d.sync()
        wait_until(lambda: screen.prop(window, "CCV_FRAME_MOVED") is not None, "the manager to move the frame")

    def send(self, screen, name, data=(0, 0, 0, 0, 0)):
        note = event.ClientMessage(window=screen.root, client_type=screen.atom(name), data=(32, list(data)))
        screen.root.send_event(note, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        screen.d.sync()

    def tell_frame(self, screen, window, notes=1, hold=False, in_passing=False):
        """Has quiet_wm.py tell the frame, in `notes` notes running; with
        `hold`, hold the program's requests to move until CCV_RELEASE; with
        `in_passing`, with the frame a pixel off until CCV_RELEASE."""
        self.send(screen, "CCV_TELL_FRAME", (notes, int(hold), int(in_passing), 0, 0))
        wait_until(lambda: screen.prop(window, "_NET_FRAME_EXTENTS") is not None, "the manager to tell the frame")


if __name__ == "__main__":
    unittest.main()
