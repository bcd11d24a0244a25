"""Where the windows stand when the screen is more than one plain monitor:
two monitors side by side, a primary monitor that lies off the X screen, a
screen that changes size while the help window is hidden, a panel that keeps
part of the screen for itself, Qt's scale factors, and cwm, which frames a
window with nothing but an X border. Each case runs on an X display of its
own."""

import subprocess
import unittest

from Xlib import X, Xatom
from Xlib.ext import randr  # noqa: F401  (adds the RandR requests to Xlib's windows)

from private_display import WINDOW_MANAGERS, PrivateDisplayTestCase, wait_until
from program_texts import HELP_TITLE, MAIN_CLIENT
from xdriver import px

OPENBOX = WINDOW_MANAGERS["openbox"]
CWM = WINDOW_MANAGERS["cwm"]
# Two monitors side by side on one wide X screen: x, y, width, height.
LEFT = (0, 0, 1280, 1024)
RIGHT = (1280, 0, 1280, 1024)


class ScreensTest(PrivateDisplayTestCase):

    def xrandr(self, screen, *arguments):
        subprocess.run(["xrandr", *arguments], env=screen.env, check=True, stdout=subprocess.DEVNULL)

    def start(self, screen, scale=None):
        """Starts the program at Qt's scale factor `scale`; returns it and its main window, shown."""
        return super().start(screen, dict(screen.env, QT_SCALE_FACTOR=str(scale)) if scale else None)

    def open_help(self, screen, program, main, scale=1):
        screen.to_front(main)
        screen.press(main, "quesesto", scale)
        return program.wait_window(HELP_TITLE)

    def close_help(self, screen, program, help_window):
        screen.close_window(help_window)
        program.wait_gone(help_window, "the help window to close")

    def test_two_monitors_the_right_one_primary(self):
        screen = self.session(OPENBOX, size=(2560, 1024))
        # The left one takes the X screen's only output; the right one has none.
        self.xrandr(screen, "--setmonitor", "left", "1280/339x1024/271+0+0", "screen")
        self.xrandr(screen, "--setmonitor", "*right", "1280/339x1024/271+1280+0", "none")
        wait_until(lambda: len(screen.root.xrandr_get_monitors().monitors) == 2, "the X server to list two monitors")

        program, main = self.start(screen)
        x, y, _, _ = screen.client_rect(main)
        self.assertEqual((x, y), (RIGHT[0] + px(MAIN_CLIENT[0]), RIGHT[1] + px(MAIN_CLIENT[1])),
                         "the main window is not at its place on the primary monitor")
        help_window = self.open_help(screen, program, main)
        screen.wait_centred(help_window, "first show, on the primary monitor", RIGHT)

        self.close_help(screen, program, help_window)
        screen.move_resize(main, 100, 200)
        wait_until(lambda: screen.outer_rect(main)[:2] == (100, 200), "openbox to move the main window to the left")
        help_window = self.open_help(screen, program, main)
        screen.wait_centred(help_window, "reopened with the main window on the left monitor", LEFT)

    def test_every_window_on_the_screen_beside_a_primary_monitor_left_of_it(self):
        # A monitor wholly left of the X screen's origin, which no pointer
        # reaches: the main window keeps its place down from the monitor's
        # top, moved across the least onto the screen.
        size = (2048, 1536)
        screen = self.session(OPENBOX, size=size)
        self.xrandr(screen, "--setmonitor", "*NEG", "800/100x600/100+-800+0", "none")
        wait_until(lambda: len(screen.root.xrandr_get_monitors().monitors) == 2, "the X server to list two monitors")

        program, main = self.start(screen)

        def reachable():
            outer = screen.outer_rect(main)
            return outer.x == 0 and screen.client_rect(main).y == px(MAIN_CLIENT[1])
        try:
            wait_until(reachable, "the main window on the screen")
        except AssertionError:
            self.fail(f"the main window stands at {screen.outer_rect(main)} with its frame, on a screen of {size}")
        help_window = self.open_help(screen, program, main)
        screen.wait_centred(help_window, "first show, the main window on the screen's own monitor", (0, 0, *size))

    def test_a_screen_that_changed_size_while_the_help_window_was_hidden(self):
        # Xvfb's screen cannot grow past the size that it starts with.
        screen = self.session(OPENBOX, size=(1920, 1200))
        for width, height in ((1280, 1024), (800, 600)):
            mode = f"{width}x{height}"
            self.xrandr(screen, "--newmode", mode, "0", *[str(width)] * 4, *[str(height)] * 4)
            self.xrandr(screen, "--addmode", "screen", mode)

        def resize(width, height):
            self.xrandr(screen, "--output", "screen", "--mode", f"{width}x{height}", "--fb", f"{width}x{height}")
            wait_until(lambda: screen.root.get_geometry().width == width, f"the screen to become {width} wide")

        for width, height in ((800, 600), (1920, 1200)):
            with self.subTest(f"to {width} x {height}"):
                resize(1280, 1024)
                program, main = self.start(screen)
                resize(width, height)
                help_window = self.open_help(screen, program, main)
                screen.wait_centred(help_window, f"first show after a change to {width} x {height}",
                                    (0, 0, width, height))
                program.stop()

    def panel(self, screen, height):
        """A dock across the top of the screen that keeps `height` pixels for
        itself, as a desktop's panel does; returns once openbox has taken them
        out of the work area."""
        width = screen.size[0]
        dock = screen.root.create_window(0, 0, width, height, 0, X.CopyFromParent)
        dock.change_property(screen.atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32,
                             [screen.atom("_NET_WM_WINDOW_TYPE_DOCK")])
        dock.change_property(screen.atom("_NET_WM_STRUT"), Xatom.CARDINAL, 32, [0, 0, height, 0])
        dock.change_property(screen.atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32,
                             [0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0])

        def mapped():
            # Asked again until it is done: openbox drops the requests that
            # come while it is still starting.
            if screen.is_viewable(dock):
                return True
            dock.map()
            screen.d.sync()
            return False
        wait_until(mapped, "openbox to map the panel")
        wait_until(lambda: list(screen.prop(screen.root, "_NET_WORKAREA") or [])[:4] ==
                   [0, height, width, screen.size[1] - height], "openbox to leave the panel out of the work area")

    def test_centred_on_the_whole_screen_beside_a_panel(self):
        screen = self.session(OPENBOX)
        self.panel(screen, 120)
        program, main = self.start(screen)
        help_window = self.open_help(screen, program, main)
        screen.wait_centred(help_window, "first show, with a panel at the top")

    def test_at_scale_2_everything_twice_as_large(self):
        screen = self.session(OPENBOX)
        program, main = self.start(screen, 2)
        self.assertEqual(screen.client_rect(main), tuple(2 * px(twips) for twips in MAIN_CLIENT),
                         "the main window is not at twice its place and size at scale 2")
        help_window = self.open_help(screen, program, main, 2)
        screen.wait_centred(help_window, "first show at scale 2")

    def test_centred_at_a_fractional_scale_and_by_a_border_only_frame(self):
        # At 1.75 Qt's whole logical pixels miss the device pixel that centres
        # the window under either manager.
        for what, manager, scale in (("openbox at 1.5", OPENBOX, 1.5), ("openbox at 1.75", OPENBOX, 1.75),
                                     ("cwm, an X border only", CWM, 1), ("cwm at 1.75", CWM, 1.75)):
            with self.subTest(what):
                screen = self.session(manager)
                program, main = self.start(screen, scale)
                help_window = self.open_help(screen, program, main, scale)
                screen.wait_centred(help_window, f"first show under {what}")
                program.stop()


if __name__ == "__main__":
    unittest.main()
