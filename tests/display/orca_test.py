"""The real program as a blind user meets it: Orca, Debian's screen reader,
reads it while the keyboard alone drives it (orca_session.py). One walk,
step by step: what Orca says at each step is printed as a transcript, and
the test holds it to what the window shows.

- Arriving at a filled number box, Orca says the sixteen digits whole and
  once (it builds that line from the box's text-attribute runs).
- Leaving the box says nothing of its selection.
- In the help text, each Ctrl+Right and Ctrl+Left speaks the word that it
  passes.
- Say all reads the help text to its last line, and the box follows.

Qt 6.4's AT-SPI bridge answers no ScrollSubstringTo, which Orca calls for
each line that say all reads: the transcript counts the errors that Orca
logs for it, and the test does not hold them against the program.
"""

import os
import re
import tempfile
import unittest

# libatspi looks for the accessibility bus at its first call, which comes
# after setUpClass has put this process in the session.
import pyatspi

from orca_session import OrcaSession
from program_texts import HELP_LINES, HELP_TITLE, MAIN_CONTROLS, MAIN_TITLE, NUMBER_BOX_NAME, VERDICTS
from xdriver import VALID, Desktop, Program, program_path, screenshot_path, wait_until

VERDICT = (VERDICTS["Valid"].title, VERDICTS["Valid"].text)
# Three Ctrl+Right from the start of line 4 and two Ctrl+Left back, and the
# word that Orca reads for each: the one that the caret passed over.
LINE_4_WORDS = HELP_LINES[3].split(" ")
WORD_MOVES = ([("Right", word, f"passes {word!r}, before {after!r}")
               for word, after in zip(LINE_4_WORDS[:3], LINE_4_WORDS[1:4])]
              + [("Left", word, f"back before {word!r}") for word in reversed(LINE_4_WORDS[1:3])])
VALIDATE, WHATS_THIS = MAIN_CONTROLS["validar"].text, MAIN_CONTROLS["quesesto"].text
TAB_RING = [VALIDATE, MAIN_CONTROLS["salir"].text, WHATS_THIS, NUMBER_BOX_NAME]
# Lines of Orca's log.
CARET_MOVE_HANDLED = "^^^^^ PROCESS OBJECT EVENT object:text-caret-moved"
SAY_ALL_LINE = "DEFAULT SAY ALL:"
SAY_ALL_DONE = "DEFAULT: textLines complete"
SAY_ALL_RANGE = re.compile(r"' \(\d+-\d+, current: \d+\)$")  # after a chunk that ends on its line
SCROLL_ERROR = "Exception scrolling"
# Where the help text's last line starts through AT-SPI: one break a line.
LAST_LINE_START = sum(len(line) + 1 for line in HELP_LINES[:-1])


class OrcaWalkTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="ccv-orca-")
        cls.orca = OrcaSession(cls.work.name)
        try:
            cls.orca.start()
            cls.desktop = Desktop()
        except BaseException:
            cls.orca.stop()
            cls.work.cleanup()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            # Orca's whole log, beside the screenshots, for what the
            # transcript leaves out.
            log = screenshot_path("orca-debug").removesuffix(".png") + ".log"
            os.makedirs(os.path.dirname(log), exist_ok=True)
            with open(log, "w", encoding="utf-8") as out:
                out.write("\n".join(cls.orca.log_since(0)))
            cls.desktop.close()
            cls.orca.stop()
        finally:
            cls.work.cleanup()

    def setUp(self):
        self.transcript = []
        self.addCleanup(self.print_transcript)

    def print_transcript(self):
        print("\nThe walk: step | what Orca said | what the screen shows")
        for step, said, shows in self.transcript:
            print(f"- {step}\n    Orca: {' / '.join(said) or '(nothing)'}\n    screen: {shows}")

    def step(self, name, shows, keys, until):
        """Presses the keys (each a keysym name with modifiers) and returns
        what Orca says, once `until(utterances)` holds."""
        mark = self.orca.mark()
        for key in keys:
            self.desktop.key(*key)
        try:
            said = self.orca.wait_for(until, mark, f"Orca to speak after {name}")
        except AssertionError:
            self.transcript.append((name, self.orca.said(mark), shows))
            raise
        said = self.orca.settle(mark)
        self.transcript.append((name, said, shows))
        return said

    def chord(self, name, shows, modifier, key):
        """Holds the modifier over the key until Orca has handled the caret
        move, as a user's finger stays on Ctrl; Orca reads the word by the
        keys held when it handles the move."""
        mark = self.orca.mark()
        with self.desktop.held(modifier):
            self.desktop.key(key)
            self.orca.wait_log(lambda line: line.startswith(CARET_MOVE_HANDLED), mark, f"Orca to handle {name}")
        said = self.orca.settle(mark)
        self.transcript.append((name, said, shows))
        return said

    def in_view(self, program, offset):
        """Whether the help text's character at offset shows in its box, as
        the program tells through AT-SPI."""
        application = next((a for a in pyatspi.Registry.getDesktop(0)
                            if a is not None and a.get_process_id() == program.pid), None)
        if application is None:
            return False
        application.clear_cache()
        window = next((w for w in application if w.name == HELP_TITLE), None)
        if window is None:
            return False
        (box,) = list(window)
        x, y, width, height = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        cx, cy, cwidth, cheight = box.queryText().getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
        return cwidth > 0 and x <= cx and cx + cwidth <= x + width and y <= cy and cy + cheight <= y + height

    def test_keyboard_walk(self):
        mark = self.orca.mark()
        program = Program(self.desktop, program_path(), dict(os.environ))
        self.addCleanup(program.stop)
        main = program.wait_window(MAIN_TITLE)
        program.wait_focus(main, "the main window to take the keyboard focus")
        self.orca.wait_for(lambda s: any(NUMBER_BOX_NAME in u for u in s), mark, "Orca to read the start")
        self.transcript.append(("start", self.orca.settle(mark), "the main window, the caret in the empty number box"))

        mark = self.orca.mark()
        self.desktop.type_text(VALID)
        self.orca.wait_for(lambda s: len(s) >= len(VALID), mark, "Orca to echo the digits")
        self.transcript.append(("type the number", self.orca.settle(mark), f"the box shows {VALID}"))

        arrivals = []
        ring_back = list(reversed(TAB_RING[:-1])) + TAB_RING[-1:]
        for direction, keys, ring in (("Tab", [("Tab",)], TAB_RING), ("Shift+Tab", [("Tab", "Shift_L")], ring_back)):
            for control in ring:
                shows = f"the focus on {control}" + (f", {VALID} selected" if control == NUMBER_BOX_NAME else "")
                said = self.step(f"{direction} to {control}", shows, keys, lambda s, c=control: any(c in u for u in s))
                if control == NUMBER_BOX_NAME:
                    arrivals.append(said)

        self.step(f"Tab to {VALIDATE}", f"the focus on {VALIDATE}", [("Tab",)],
                  lambda s: any(VALIDATE in u for u in s))
        self.step(f"Space on {VALIDATE}", "the verdict box: information icon, " + " / ".join(VERDICT), [("space",)],
                  lambda s: any(VERDICT[1] in u for u in s))
        self.step("Return in the verdict box", f"the box closes, the focus on {VALIDATE}", [("Return",)],
                  lambda s: any(VALIDATE in u for u in s))
        self.step(f"Tab, Tab to {WHATS_THIS}", f"the focus on {WHATS_THIS}", [("Tab",), ("Tab",)],
                  lambda s: any(WHATS_THIS in u for u in s))
        self.step(f"Space on {WHATS_THIS}", "the help window, the caret at the start of line 1", [("space",)],
                  lambda s: any(HELP_LINES[0] in u for u in s))
        self.step("Down, Down, Down", "the caret at the start of line 4", [("Down",)] * 3,
                  lambda s: any(HELP_LINES[3] in u for u in s))
        words = []
        for key, word, shows in WORD_MOVES:
            said = self.chord(f"Ctrl+{key}", f"the caret on line 4 {shows}", "Control_L", key)
            words.append((key, word, [u.strip() for u in said if u.strip() != "left control"]))

        self.assertFalse(self.in_view(program, LAST_LINE_START), "the help text's last line shows before say all")
        mark = self.orca.mark()
        self.desktop.key("KP_Add")
        self.orca.wait_log(lambda line: SAY_ALL_DONE in line, mark, "say all to end")
        log = self.orca.log_since(mark)
        read = [SAY_ALL_RANGE.sub("", line.split("] '", 1)[-1]) for line in log if SAY_ALL_LINE in line]
        scroll_errors = sum(SCROLL_ERROR in line for line in log)
        self.transcript.append(("say all (KP_Add)", read + [f"({scroll_errors} scrolling errors in the log)"],
                                "the help text, from line 4 to the end; the caret at the end"))

        # The box follows: Orca moves the caret to the end of each part that
        # it has read, and the box keeps its caret in view.
        wait_until(lambda: self.in_view(program, LAST_LINE_START),
                   "the last line of the help text to come into view")

        for said in arrivals:
            with self.subTest(arrival=said):
                numbers = [u for u in said if VALID[:-1] in u]
                self.assertEqual(len(numbers), 1, "the number read once")
                self.assertIn(VALID, numbers[0], "the number read whole")
                name = next(i for i, u in enumerate(said) if NUMBER_BOX_NAME in u)
                self.assertLessEqual(name, said.index(numbers[0]), "the box's name before the number")
        spoken = [u for _step, said, _shows in self.transcript for u in said]
        self.assertFalse([u for u in spoken if "unselected" in u.lower()], "nothing said of a selection dropped")
        for key, word, said in words:
            with self.subTest(key=key, word=word):
                self.assertEqual(said, [word])
        self.assertTrue(any(HELP_LINES[-1] in line for line in read), "say all reads to the last line")


if __name__ == "__main__":
    unittest.main()
