"""The help window brought in front of the main window by a second press on
"What's this?" where nobody else brings it there: under twm, which raises no
window that a program activates, and with no window manager at all. Each
case runs on an X display of its own."""

import subprocess
import tempfile
import unittest

from private_display import PrivateDisplay, wait_until
from program_texts import HELP_TITLE, MAIN_TITLE
from xdriver import end, program_path


class FrontTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.path = program_path()

    def session(self, twm):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        # In a HOME of its own, twm reads Debian's system.twmrc.
        screen = PrivateDisplay(work.name, ["twm"] if twm else None, name="twm")
        self.addCleanup(screen.close)
        return screen

    def test_pressing_again_brings_the_help_window_to_the_front(self):
        for what, twm in (("twm", True), ("no window manager", False)):
            with self.subTest(what):
                screen = self.session(twm)
                process = subprocess.Popen([self.path], env=screen.env, stdin=subprocess.DEVNULL)
                self.addCleanup(end, process)
                main = wait_until(lambda: next(iter(screen.windows(process.pid, MAIN_TITLE)), None), "the main window")
                screen.press(main, "quesesto")
                help_window = wait_until(lambda: next(iter(screen.windows(process.pid, HELP_TITLE)), None),
                                         "the help window")
                screen.raise_window(main)
                wait_until(lambda: screen.above(main, help_window), "the main window to come in front")
                screen.press(main, "quesesto")
                wait_until(lambda: screen.above(help_window, main),
                           f"the help window to come in front of the main window again under {what}")
                end(process)


if __name__ == "__main__":
    unittest.main()
