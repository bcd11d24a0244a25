"""The help window brought in front of the main window by a second press on
"What's this?" where nobody else brings it there: under twm, which raises no
window that a program activates, and with no window manager at all. Each
case runs on an X display of its own."""

import tempfile
import unittest

from private_display import WINDOW_MANAGERS, PrivateDisplay, wait_until
from program_texts import HELP_TITLE, MAIN_TITLE
from xdriver import Program, program_path


class FrontTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.path = program_path()

    def session(self, twm):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        # In a HOME of its own, twm reads Debian's system.twmrc.
        screen = PrivateDisplay(work.name, WINDOW_MANAGERS["twm"] if twm else None)
        self.addCleanup(screen.close)
        return screen

    def test_pressing_again_brings_the_help_window_to_the_front(self):
        for what, twm in (("twm", True), ("no window manager", False)):
            with self.subTest(what):
                screen = self.session(twm)
                program = Program(screen, self.path, screen.env)
                self.addCleanup(program.stop)
                main = program.wait_window(MAIN_TITLE)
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
