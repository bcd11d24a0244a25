"""The main window of the real program under openbox: its place, icon, focus,
tab order, verdict boxes and end."""

import unittest

from xdriver import HELP_TITLE, TITLE, VALID, ProgramTestCase, Rect, px, screenshot_path, wait_until

ERROR = "Error"
INVALID = "Don't even try to use this"
BUY = "Buy with this!!!"


class MainWindowTest(ProgramTestCase):

    def test_title_icon_and_place(self):
        program, main = self.start()
        self.assertEqual(self.desktop.title(main), TITLE)
        self.assertIn((32, 32), self.desktop.icons(main), "no 32 x 32 image in _NET_WM_ICON")
        # (99, 164) and 475 x 203 pixels: the client area, not the frame.
        self.assertEqual(self.desktop.client_rect(main), Rect(px(1488), px(2460), px(7128), px(3048)),
                         "client area not at (1488, 2460) twips with 7128 x 3048 twips")
        self.assertNotIn("_NET_WM_STATE_MAXIMIZED_VERT", self.desktop.wm_state(main))
        self.assertEqual(program.windows_titled(HELP_TITLE), [], "the help window shows at start")
        self.desktop.screenshot(screenshot_path("main_window"), self.desktop.outer_rect(main))

    def test_typing_lands_in_the_number_box_at_start(self):
        program, main = self.start()
        self.desktop.type_text(VALID)
        box = self.validate(program, main, "the verdict on the typed number")
        self.assertEqual(self.desktop.title(box), BUY)

    def test_each_outcome_shows_its_box(self):
        cases = [
            # entry, title, screenshot of the first box of its kind
            ("", ERROR, "box_error"),
            ("abc", ERROR, None),
            ("453945120398735", INVALID, "box_invalid"),
            ("4539451203987357", INVALID, None),
            (VALID, BUY, "box_valid"),
        ]
        for entry, title, shot in cases:
            with self.subTest(entry=entry):
                program, main = self.start()
                self.desktop.type_text(entry)
                box = self.validate(program, main, f"the box titled {title!r}")
                self.assertEqual(self.desktop.title(box), title)
                if shot:
                    self.desktop.screenshot(screenshot_path(shot), self.desktop.outer_rect(box))
                self.dismiss(program, box)
                # The entry stays: the same press gives the same box again.
                again = self.validate(program, main, f"the box titled {title!r} a second time")
                self.assertEqual(self.desktop.title(again), title)
                self.dismiss(program, again)
                self.assertEqual(program.windows(), [main])
                program.stop()

    def test_the_box_is_modal(self):
        program, main = self.start()
        box = self.validate(program, main, "the verdict box on an empty entry")
        self.assertEqual(self.desktop.title(box), ERROR)
        self.assertIn("_NET_WM_STATE_MODAL", self.desktop.wm_state(box))
        # A click on "Exit" while the box is up must not reach the window.
        self.press(main, "salir")
        # Typing goes to the box: Return closes it, and the window is alive
        # to show the next verdict, which comes after the click in X's order.
        program.wait_focus(box, "the box to keep the keyboard focus")
        self.dismiss(program, box)
        again = self.validate(program, main, "a verdict after the click on Exit")
        self.assertEqual(self.desktop.title(again), ERROR)
        self.dismiss(program, again)
        self.assertTrue(program.running())

    def test_tab_order(self):
        cases = [
            # Tab presses from the number box, then space: what follows
            (1, "validar"),
            (2, "salir"),
            (3, "quesesto"),
        ]
        for tabs, control in cases:
            with self.subTest(tabs=tabs, control=control):
                program, main = self.start()
                for _ in range(tabs):
                    self.desktop.key("Tab")
                self.desktop.key("space")
                if control == "validar":
                    box = self.wait_box(program, [main], "the box of Validate pressed by space")
                    self.assertEqual(self.desktop.title(box), ERROR)
                elif control == "salir":
                    self.assertEqual(program.wait_exit(), 0)
                else:
                    program.wait_window(HELP_TITLE)
                program.stop()

    def test_tab_four_times_returns_to_the_number_box(self):
        program, main = self.start()
        for _ in range(4):
            self.desktop.key("Tab")
        self.desktop.type_text(VALID)
        box = self.validate(program, main, "the verdict on the number typed after four Tabs")
        self.assertEqual(self.desktop.title(box), BUY, "the typing did not land in the number box")

    def test_enter_and_esc_press_no_button(self):
        for keys in (["Return"], ["KP_Enter"], ["Escape"], ["Return", "Escape"]):
            with self.subTest(keys=keys):
                program, main = self.start()
                for key in keys:
                    self.desktop.key(key)
                # Had a key pressed "Validate", the first box would be the
                # "Error" of the empty entry; had it closed the window, none.
                self.desktop.type_text(VALID)
                self.press(main, "validar")
                box = self.wait_box(program, [main], "the verdict after the keys")
                self.assertEqual(self.desktop.title(box), BUY)
                self.assertEqual(program.windows(), [main, box])
                self.dismiss(program, box)
                program.stop()

    def test_exit_ends_the_program(self):
        program, main = self.start()
        self.press(main, "salir")
        self.assertEqual(program.wait_exit(), 0)

    def test_window_manager_close_ends_the_program(self):
        program, main = self.start()
        self.desktop.wm_close(main)
        self.assertEqual(program.wait_exit(), 0)

    def test_validate_works_after_maximising(self):
        program, main = self.start()
        self.desktop.maximise(main)
        width, _ = self.desktop.screen_size()
        self.wait_maximised(main, width)
        # The button keeps its place in the client area, wherever that now is.
        self.desktop.type_text(VALID)
        box = self.validate(program, main, "the verdict in the maximised window")
        self.assertEqual(self.desktop.title(box), BUY)

    def wait_maximised(self, main, screen_width):
        wanted = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
        wait_until(lambda: wanted <= self.desktop.wm_state(main)
                   and self.desktop.outer_rect(main).width == screen_width,
                   "the main window to be maximised")


if __name__ == "__main__":
    unittest.main()
