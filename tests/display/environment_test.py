"""The real program in the environment that CTest gives this test (see
tests/hostile_environments.cmake): a locale that is missing, malformed or
unusual, or a HOME that is unset, missing or not writable. It starts, checks
a number, and ends with success when the window manager closes it."""

import unittest

from program_texts import MAIN_TITLE, VERDICTS
from xdriver import VALID, ProgramTestCase


class HostileEnvironment(ProgramTestCase):
    def test_starts_checks_and_ends_cleanly(self):
        program, main = self.start()
        self.assertEqual(self.desktop.title(main), MAIN_TITLE)
        self.desktop.type_text(VALID)
        box = self.validate(program, main, "the verdict box")
        self.assertEqual(self.desktop.title(box), VERDICTS["Valid"].title)
        self.dismiss(program, box)
        self.desktop.wm_close(main)
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
