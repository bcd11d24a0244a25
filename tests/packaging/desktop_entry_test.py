"""The desktop entry starts the program as a desktop would: its Exec line
names a program on the PATH, and the window that comes up carries the
entry's Name as its title and its StartupWMClass as its WM_CLASS class, by
which docks and task bars tie the window to the entry."""

import os
import shlex
import shutil
import unittest

from package_check import read_desktop_entry
from xdriver import Desktop, Program


class DesktopEntryTest(unittest.TestCase):
    def setUp(self):
        self.entry = read_desktop_entry(os.environ["CCV_DESKTOP_FILE"])
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)

    def test_exec_line_opens_the_window_the_entry_names(self):
        argv = shlex.split(self.entry["Exec"])
        self.assertEqual(len(argv), 1, "the program takes no arguments, so Exec has none")
        path = shutil.which(argv[0], path=os.environ["CCV_BIN_DIR"])
        self.assertIsNotNone(path, f"Exec={self.entry['Exec']} names no built program")

        program = Program(self.desktop, path)
        self.addCleanup(program.stop)
        main = program.wait_window(self.entry["Name"])
        instance, window_class = main.get_wm_class()
        self.assertEqual(window_class, self.entry["StartupWMClass"],
                         f"WM_CLASS is ({instance!r}, {window_class!r})")


if __name__ == "__main__":
    unittest.main()
