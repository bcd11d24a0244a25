"""The help window brought in front of the main window by a second press on
"What's this?" where nobody else brings it there: under twm, which raises no
window that a program activates, and with no window manager at all. Each
case runs on an X display of its own."""

import unittest

from private_display import WINDOW_MANAGERS, PrivateDisplayTestCase, wait_until
from program_texts import HELP_TITLE


class FrontTest(PrivateDisplayTestCase):

    def test_pressing_again_brings_the_help_window_to_the_front(self):
        # In a HOME of its own, twm reads Debian's system.twmrc.
        for what, manager in (("twm", WINDOW_MANAGERS["twm"]), ("no window manager", None)):
            with self.subTest(what):
                screen = self.session(manager)
                program, main = self.start(screen)
                screen.press(main, "quesesto")
                help_window = program.wait_window(HELP_TITLE)
                screen.raise_window(main)
                wait_until(lambda: screen.above(main, help_window), "the main window to come in front")
                screen.press(main, "quesesto")
                wait_until(lambda: screen.above(help_window, main),
                           f"the help window to come in front of the main window again under {what}")
                program.stop()


if __name__ == "__main__":
    unittest.main()
