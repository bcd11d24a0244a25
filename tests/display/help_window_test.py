"""The help window of the real program under openbox: centred at each load,
one window however often it is asked for, its text copied whole, and the
program's end with it open."""

import unittest

from Xlib import X, display
from program_texts import HELP_CLIENT, HELP_LINES, HELP_TEXT, HELP_TITLE
from xdriver import Rect, ProgramTestCase, px, screenshot_path, wait_until

HELP_SIZE = (px(HELP_CLIENT[2]), px(HELP_CLIENT[3]))


class HelpWindowTest(ProgramTestCase):

    def settle(self, program, main):
        """Returns once every earlier input has been handled: a verdict box
        can only come up after the program has dealt with what came before."""
        self.to_front(program, main)
        box = self.validate(program, main, "a verdict box, to know the earlier input is handled")
        self.dismiss(program, box)

    def loaded_help_window(self, program):
        """The help window that the program has loaded and not shown: a
        top-level window that openbox does not manage yet."""
        for window in self.desktop.root.query_tree().children:
            if self.desktop.pid(window) == program.process.pid and self.desktop.title(window) == HELP_TITLE:
                return window
        return None

    def assert_stored_size(self, help_window, when):
        client = self.desktop.client_rect(help_window)
        self.assertEqual((client.width, client.height), HELP_SIZE, f"{when}: client area {client}")

    def test_centred_at_first_show_and_after_reopening(self):
        program, main = self.start()
        help_window = self.open_help(program, main)
        self.assertNotEqual(self.desktop.frame_extents(help_window), (0, 0, 0, 0), "openbox drew no frame")
        self.assert_stored_size(help_window, "first show")
        self.assert_centred(help_window, "first show")

        self.desktop.wm_close(help_window)
        program.wait_gone(help_window, "the help window to close")
        help_window = self.open_help(program, main)
        self.assert_stored_size(help_window, "after closing and reopening")
        self.assert_centred(help_window, "after closing and reopening")

    def test_its_own_icon(self):
        program, main = self.start()
        help_window = self.open_help(program, main)
        icons = self.desktop.icons(help_window)
        self.assertIn((32, 32), icons, "no 32 x 32 image in _NET_WM_ICON")
        self.assertIn((16, 16), icons, "no 16 x 16 image in _NET_WM_ICON")
        self.assertNotEqual(icons[(32, 32)], self.desktop.icons(main).get((32, 32)),
                            "the help window shows the main window's icon")

    def test_centred_at_start_while_still_hidden(self):
        # openbox tells the frame of a window that it has not mapped only
        # when asked, and a moment later; the help window is placed by that
        # frame before it is ever shown.
        program, _main = self.start()
        help_window = wait_until(lambda: self.loaded_help_window(program), "the help window loaded at start")
        self.assert_centred(help_window, "loaded at start, never shown")
        self.assertFalse(self.desktop.is_viewable(help_window), "the help window shows before it is asked for")
        self.assert_stored_size(help_window, "loaded at start")

    def test_made_only_once_the_main_window_is_on_the_screen(self):
        # Its platform window and the question to the window manager about
        # its frame cost the start round trips; the main window shows first.
        watcher = display.Display()
        self.addCleanup(watcher.close)
        watcher.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        watcher.sync()
        program, main = self.start()
        help_window = wait_until(lambda: self.loaded_help_window(program), "the help window loaded at start")
        # The main window's frame, or the window itself without one, is what
        # the window manager maps on the root.
        shown = main
        while shown.query_tree().parent != self.desktop.root:
            shown = shown.query_tree().parent
        order = []
        while watcher.pending_events():
            event = watcher.next_event()
            if event.type == X.CreateNotify and event.window.id == help_window.id:
                order.append("help window made")
            elif event.type == X.MapNotify and event.window.id == shown.id:
                order.append("main window mapped")
        self.assertEqual(order, ["main window mapped", "help window made"], "the help window held up the start")

    def test_three_presses_give_one_window(self):
        program, main = self.start()
        for press in range(1, 4):
            self.press_main(program, main, "quesesto")
            # Each press ends with a help window in front, the first one or another.
            wait_until(lambda: any(self.desktop.has_focus(w) for w in program.windows_titled(HELP_TITLE)),
                       f"a help window to take the focus after press {press}")
        self.settle(program, main)
        self.assertEqual(len(program.windows_titled(HELP_TITLE)), 1)

    def test_pressing_again_leaves_a_moved_window_where_it_is(self):
        program, main = self.start()
        help_window = self.open_help(program, main)
        moved = Rect(620, 40, 400, 250)
        self.move_by_user(help_window, moved)
        self.press_main(program, main, "quesesto")
        program.wait_focus(help_window, "the help window to come to the front again")
        self.settle(program, main)
        self.assertEqual(self.desktop.outer_rect(help_window), moved)
        self.assertEqual(len(program.windows_titled(HELP_TITLE)), 1)

    def test_closing_it_leaves_the_program_and_brings_it_back_centred(self):
        program, main = self.start()
        help_window = self.open_help(program, main)
        self.move_by_user(help_window, Rect(620, 40, 400, 250))
        self.desktop.wm_close(help_window)
        program.wait_gone(help_window, "the help window to close")
        self.settle(program, main)
        self.assertTrue(program.running())
        self.assertEqual(program.windows(), [main])

        help_window = self.open_help(program, main)
        self.assert_stored_size(help_window, "back after the close")
        self.assert_centred(help_window, "back after the close")

    def test_the_program_ends_with_the_help_window_open(self):
        for how in ("Exit", "the window manager's close of the main window"):
            with self.subTest(how=how):
                program, main = self.start()
                self.open_help(program, main)
                if how == "Exit":
                    self.press_main(program, main, "salir")
                else:
                    self.desktop.wm_close(main)
                self.assertEqual(program.wait_exit(), 0)

    def test_copy_gives_the_whole_text_with_crlf(self):
        program, main = self.start()
        help_window = self.open_help(program, main)
        client = self.desktop.client_rect(help_window)
        self.desktop.click(client.x + client.width // 2, client.y + client.height // 2)
        self.desktop.key("a", "Control_L")
        self.desktop.key("c", "Control_L")
        copied = self.desktop.clipboard_text()
        # Line by line, so that a missing CR shows in the difference.
        self.assertEqual(copied.split("\n"), HELP_TEXT.split("\n"))

    def test_the_caret_starts_at_the_top(self):
        # Shift+Down selects from the caret to the same place a line down:
        # the first line and its break when the caret is at the top.
        program, main = self.start()
        for when in ("first show", "after a reopen"):
            with self.subTest(when=when):
                help_window = self.open_help(program, main)
                self.desktop.clear_clipboard()
                self.desktop.key("Down", "Shift_L")
                self.desktop.key("c", "Control_L")
                self.assertEqual(self.desktop.clipboard_text(), HELP_LINES[0] + "\r\n")
                # The caret of the next one is its own, wherever this one's went.
                self.desktop.key("End", "Control_L")
                self.desktop.wm_close(help_window)
                program.wait_gone(help_window, "the help window to close")

    def test_screenshot_of_both_windows(self):
        program, main = self.start()
        self.open_help(program, main)
        self.desktop.screenshot(screenshot_path("main_and_help"))

    def move_by_user(self, help_window, outer):
        """Moves and resizes the window through openbox, as a user would, to
        the given outer rectangle."""
        left, right, top, bottom = self.desktop.frame_extents(help_window)
        self.desktop.move_resize(help_window, outer.x, outer.y,
                                 outer.width - left - right, outer.height - top - bottom)
        wait_until(lambda: self.desktop.outer_rect(help_window) == outer,
                   f"openbox to move the help window to {outer}")


if __name__ == "__main__":
    unittest.main()
