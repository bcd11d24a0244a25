"""The program as a user meets it, on the display that DISPLAY names under
its window manager: a number typed into each fresh main window and the
verdict box that Validate brings, the help window opened and closed, and
Exit, which ends the program with success. The report goes to stdout, so
that whatever the program prints on stderr stands out."""

import sys
import unittest

from program_texts import VERDICTS
from xdriver import VALID, ProgramTestCase

# What is typed, and the outcome of the check whose box must come.
CASES = [
    (VALID, "Valid"),
    (VALID[:-1] + "7", "Invalid"),  # the check digit one off
    (VALID[:-1], "WrongLength"),  # fifteen digits
    (VALID[:-1] + "a", "NonNumeric"),  # a letter in place of the last digit
]


class InstalledProgramTest(ProgramTestCase):

    def test_each_number_gets_its_verdict(self):
        for typed, outcome in CASES:
            with self.subTest(typed=typed):
                program, main = self.start()
                self.desktop.type_text(typed)
                box = self.validate(program, main, f"the verdict on {typed!r}")
                self.assertEqual(self.desktop.title(box), VERDICTS[outcome].title)
                self.dismiss(program, box)
                program.stop()

    def test_help_window_opens_and_closes(self):
        program, main = self.start()
        help_window = self.open_help(program, main)
        self.desktop.wm_close(help_window)
        program.wait_gone(help_window, "the help window to close")
        self.assertEqual(program.windows(), [main])

    def test_exit_ends_with_success(self):
        program, main = self.start()
        self.press(main, "salir")
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(testRunner=unittest.TextTestRunner(stream=sys.stdout, verbosity=2))
