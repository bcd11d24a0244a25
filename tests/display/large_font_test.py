"""The main window under a desktop font far larger than its layout holds, as
people with low vision set one, on a screen of 1024 x 768: the window grows
no further than the screen holds it at its place, so that its client area
and every control stay on the screen, and a click reaches them; the help
window grows as much and stays on the screen too. Each case runs on an X
display of its own."""

import os
import unittest

from private_display import WINDOW_MANAGERS, PrivateDisplayTestCase
from program_texts import HELP_CLIENT, HELP_TITLE, MAIN_CLIENT, MAIN_CONTROLS, TWIPS_PER_PIXEL, client_place
from xdriver import Rect, gtk_desktop, px, screenshot_path, wait_until

SCREEN = (1024, 768)


def inside(rect, area):
    return (area.x <= rect.x and area.y <= rect.y and rect.x + rect.width <= area.x + area.width
            and rect.y + rect.height <= area.y + area.height)


class LargeFontTest(PrivateDisplayTestCase):

    def wait_drawn(self, screen, main):
        """Waits until the client area shows more than its black, the same in two looks in a row."""
        previous = [None]

        def settled():
            shown, rgb = screen.pixels(screen.client_rect(main))
            same, previous[0] = (shown, rgb) == previous[0], (shown, rgb)
            return same and any(rgb)
        wait_until(settled, "the main window to be drawn")

    def test_every_control_on_the_screen(self):
        for points in (48, 96):
            with self.subTest(points=points):
                screen = self.session(WINDOW_MANAGERS["openbox"], size=SCREEN)
                home = screen.env["HOME"]
                program, main = self.start(screen, gtk_desktop(screen.env, os.path.join(home, ".config"),
                                                               font=f"DejaVu Sans {points}"))
                whole = Rect(0, 0, *screen.screen_size())
                client = screen.client_rect(main)
                shot = screenshot_path(f"large_font_{points}pt")
                # What the screen shows of a window partly off it needs no wait.
                if inside(client, whole):
                    self.wait_drawn(screen, main)
                screen.screenshot(shot)
                self.assertTrue(inside(client, whole), f"the client area {client} leaves the screen (see {shot})")
                scale = client.width * TWIPS_PER_PIXEL / MAIN_CLIENT[2]
                # Else the font did not take, and the test proved nothing.
                self.assertGreater(scale, 1.5, f"the window did not grow with a {points} pt desktop font")
                for name in MAIN_CONTROLS:
                    left, top, width, height = (px(twips * scale) for twips in client_place(name))
                    control = Rect(client.x + left, client.y + top, width, height)
                    self.assertTrue(inside(control, whole), f"{name} at {control} leaves the screen (see {shot})")
                # The help window, grown by the same scale, stands on the screen too.
                screen.press(main, "quesesto", scale)
                help_window = program.wait_window(HELP_TITLE)
                shown = screen.client_rect(help_window)
                self.assertTrue(inside(shown, whole), f"the help window's client area {shown} leaves the screen")
                self.assertGreater(shown.width, px(HELP_CLIENT[2] * 1.5), "the help window did not grow")
                screen.close_window(help_window)
                program.wait_gone(help_window, "the help window to close")
                # "Exit" where it is drawn ends the program.
                screen.to_front(main)
                screen.press(main, "salir", scale)
                self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
