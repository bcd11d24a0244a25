"""The real program under the desktop that tests/display/xsession.sh has
started for each test (tests/display/CMakeLists.txt runs every test here
under every desktop): the main window's place, the keyboard focus at start,
the help window centred with the desktop's own frame and brought to the
front again, and the end by Exit. The program starts as a desktop's launcher
starts it: with no platform chosen for it, and on a Wayland desktop with
both its Wayland and its X display at hand."""

import os
import unittest

from program_texts import HELP_TITLE, MAIN_CLIENT, VERDICTS
from xdriver import VALID, ProgramTestCase, Rect, px, wait_until


class DesktopTest(ProgramTestCase):

    def start(self, environment=None):
        try:
            return super().start(environment)
        except AssertionError as failure:
            if os.environ.get("WAYLAND_DISPLAY"):
                raise AssertionError(f"{failure}: no X11 window came from the program on a Wayland "
                                     f"desktop with an X display; did it start on Wayland?") from None
            raise

    def test_main_window_stands_at_its_place(self):
        _program, main = self.start()
        self.assertEqual(self.desktop.client_rect(main), Rect(*map(px, MAIN_CLIENT)),
                         f"client area not at {MAIN_CLIENT[:2]} twips with {MAIN_CLIENT[2]} x {MAIN_CLIENT[3]} twips")

    def test_typing_at_start_lands_in_the_number_box(self):
        program, main = self.start()
        self.desktop.type_text(VALID)
        box = self.validate(program, main, "the verdict on the number typed at start")
        self.assertEqual(self.desktop.title(box), VERDICTS["Valid"].title, "the typed digits did not all land in the number box")

    def test_help_window_is_centred_with_its_frame(self):
        program, main = self.start()
        for when in ("the first show", "the show after closing it"):
            help_window = self.open_help(program, main)
            self.assertNotIn(self.desktop.frame_extents(help_window), (None, (0, 0, 0, 0)),
                             f"{when}: the desktop drew no frame around the help window")
            self.assert_centred(help_window, when)
            self.desktop.wm_close(help_window)
            program.wait_gone(help_window, "the help window to close")

    def test_pressing_again_brings_the_help_window_to_the_front(self):
        program, main = self.start()
        help_window = self.open_help(program, main)
        # The main window comes to the front first, over the help window.
        self.press_main(program, main, "quesesto")
        program.wait_focus(help_window, "the help window to take the focus again")
        wait_until(lambda: self.above(help_window, main), "the help window to stand above the main window")
        self.assertEqual(program.windows_titled(HELP_TITLE), [help_window])

    def test_exit_ends_the_program_with_success(self):
        program, main = self.start()
        self.press(main, "salir")
        self.assertEqual(program.wait_exit(), 0)

    def above(self, upper, lower):
        order = self.desktop.stacking()
        return upper.id in order and lower.id in order and order.index(upper.id) > order.index(lower.id)


if __name__ == "__main__":
    unittest.main()
