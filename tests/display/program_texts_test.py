"""program_texts.py, the display tests' and the benches' copy of the
program's fixed texts, places and sizes, against the program's own tables as
program_tables prints them: a text or number changed on one side only fails
here."""

import json
import os
import subprocess
import unittest

import program_texts as texts


class ProgramTextsTest(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        tables = os.environ.get("CCV_PROGRAM_TABLES")
        if not tables or not os.access(tables, os.X_OK):
            raise RuntimeError(f"CCV_PROGRAM_TABLES must name the built program_tables, not {tables!r}")
        cls.tables = json.loads(subprocess.run([tables], check=True, capture_output=True, text=True).stdout)

    def test_main_window(self):
        main = self.tables["main_window"]
        self.assertEqual(texts.MAIN_TITLE, main["title"])
        self.assertEqual(texts.MAIN_CLIENT, tuple(main["client"]))
        self.assertEqual(list(texts.MAIN_CONTROLS.items()),
                         [(c["name"], texts.Control(c["parent"], tuple(c["rect"]), c["text"], c["kind"]))
                          for c in main["controls"]])

    def test_tab_ring(self):
        ring = self.tables["main_window"]["tab_ring"]
        self.assertEqual(texts.TAB_ORDER, tuple(control["name"] for control in ring))
        self.assertEqual(texts.TAB_RING, tuple(control["accessible_name"] for control in ring))

    def test_help_window(self):
        help_window = self.tables["help_window"]
        self.assertEqual(texts.HELP_TITLE, help_window["title"])
        self.assertEqual(texts.HELP_CLIENT, tuple(help_window["client"]))
        self.assertEqual(texts.HELP_BOX, tuple(help_window["box"]["rect"]))
        self.assertEqual(texts.HELP_BOX_NAME, help_window["box"]["name"])
        # Line by line, so that a failure names the line.
        self.assertEqual(texts.HELP_LINES + [""], help_window["box"]["text"].split("\r\n"))

    def test_verdicts(self):
        verdicts = self.tables["verdicts"]
        self.assertEqual(sorted(texts.VERDICTS), sorted(verdicts))
        for result, verdict in verdicts.items():
            with self.subTest(result):
                self.assertEqual(texts.VERDICTS[result],
                                 texts.Verdict(verdict["title"], verdict["text"], verdict["style"]))

    def test_twips_per_pixel(self):
        self.assertEqual(texts.TWIPS_PER_PIXEL, self.tables["twips_per_pixel"])


if __name__ == "__main__":
    unittest.main()
