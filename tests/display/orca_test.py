"""The real program as a blind user meets it: Orca, Debian's screen reader,
reads it while the keyboard alone drives it (orca_session.py). One walk,
step by step: what Orca says at each step is printed as a transcript, and
the test holds it to what the window shows, and to what Orca says of a GTK
program with the same controls and texts (gtk_twin.py) walked by the same
keys, which is what blind users are used to hear.

- Arriving at a filled number box by Tab, Orca says the sixteen digits
  whole and once, and that they are selected; the first key typed over them
  is told to have deleted the selection. Leaving the box says nothing of its
  selection.
- Flat review reads the frame's caption as a line of its own.
- In the help text, each Ctrl+Right and Ctrl+Left speaks the word that it
  passes.
- Say all reads the help text to its last line, and the box follows.

Where the program's words differ from the GTK program's for a cause that
the program cannot mend, KNOWN_DIFFERENCES names the step and the cause;
any other difference fails, and so does a known one that no longer shows.
"""

import os
import re
import sys
import tempfile
import unittest
from collections import namedtuple

# libatspi looks for the accessibility bus at its first call, which comes
# after setUpClass has put this process in the session.
import pyatspi

from orca_session import OrcaSession
from program_texts import (HELP_BOX_NAME, HELP_LINES, HELP_TITLE, MAIN_CONTROLS, MAIN_TITLE, NUMBER_BOX_NAME, TAB_RING,
                           VERDICTS)
from xdriver import VALID, Desktop, Program, program_path, screenshot_path, wait_until

GTK_TWIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gtk_twin.py")
VERDICT = (VERDICTS["Valid"].title, VERDICTS["Valid"].text)
# Three Ctrl+Right from the start of line 4 and two Ctrl+Left back, and the
# word that Orca reads for each: the one that the caret passed over.
LINE_4_WORDS = HELP_LINES[3].split(" ")
WORD_MOVES = ([("Right", word, f"passes {word!r}, before {after!r}")
               for word, after in zip(LINE_4_WORDS[:3], LINE_4_WORDS[1:4])]
              + [("Left", word, f"back before {word!r}") for word in reversed(LINE_4_WORDS[1:3])])
VALIDATE, WHATS_THIS = MAIN_CONTROLS["validar"].text, MAIN_CONTROLS["quesesto"].text
# Once round from the number box, forward and back.
RING_FORWARD, RING_BACK = TAB_RING[1:] + TAB_RING[:1], TAB_RING[::-1]
FRAME_CAPTION = MAIN_CONTROLS["marco"].text
# Flat review from the number box, by Orca's keypad keys (KP_8, KP_7 and
# KP_9 with Num Lock off): the line of the focus, the one above, and down
# to the last.
FLAT_REVIEW = [("KP_Up", "KP_8: the line of the focus"), ("KP_Home", "KP_7: the line above"),
               ("KP_Page_Up", "KP_9: the line below"), ("KP_Page_Up", "KP_9: the line below")]
# Lines of Orca's log.
CARET_MOVE_HANDLED = "^^^^^ PROCESS OBJECT EVENT object:text-caret-moved"
COMMAND_HANDLED = "^^^^^ CONSUME ATSPI_KEY_PRESSED_EVENT: '{}'"  # a key that Orca takes for itself
SAY_ALL_LINE = "DEFAULT SAY ALL:"
SAY_ALL_DONE = "DEFAULT: textLines complete"
SAY_ALL_RANGE = re.compile(r"' \(\d+-\d+, current: \d+\)$")  # after a chunk that ends on its line
SCROLL_ERROR = "Exception scrolling"
# Where the help text's last line starts through AT-SPI: one break a line.
LAST_LINE_START = sum(len(line) + 1 for line in HELP_LINES[:-1])

Step = namedtuple("Step", "name said shows")


def _words(said):
    return " ".join(said).split()


# Step name -> (cause, whether the cause accounts for the difference: a test
# of the program's words and the GTK program's; None where it accounts for
# any).
KNOWN_DIFFERENCES = {
    "KP_Enter (where am I)": (
        "Qt 6.4's AT-SPI bridge reports Key_Enter as the key \"Return\", which Orca echoes as a typed key",
        lambda ours, gtk: [u for u in ours if u.strip() != "return"] == gtk),
    "say all (KP_Add)": (
        "say all reads by sentences: Qt's sentence boundaries keep \"(4x2=8;\" with the sentence before "
        "it, where Pango's start one, and Qt's give each empty line as a piece of its own, which is silent; "
        "the words are the same",
        lambda ours, gtk: _words(ours) == _words(gtk)),
    "say all (KP_Add) errors": (
        "Qt 6.4's AT-SPI bridge has no ScrollSubstringTo, which Orca calls for each piece that it reads "
        "(the box follows the caret all the same)",
        lambda ours, gtk: gtk == ["(0 scrolling errors in the log)"]),
}
# The words that Ctrl+Right passes from the start of the help text follow
# each toolkit's own caret moves; only the first is the same.
LINE_1_WORD_STEPS = 3
KNOWN_DIFFERENCES.update({
    f"Ctrl+Right {n + 1} from the start": (
        "QPlainTextEdit's Ctrl+Right (QTextCursor::NextWord) stops before and after an apostrophe, "
        "where GTK's stops at the end of the word",
        None)
    for n in range(1, LINE_1_WORD_STEPS)})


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
            cls.desktop.close()
            cls.orca.stop()
        finally:
            cls.work.cleanup()

    def setUp(self):
        self.transcripts = {}
        self.addCleanup(self.print_transcripts)
        self.addCleanup(self.save_log, self.orca.mark())

    def save_log(self, mark):
        """Orca's whole log of the test, beside the screenshots, for what the
        transcripts leave out."""
        log = screenshot_path(f"orca-debug-{self._testMethodName}").removesuffix(".png") + ".log"
        os.makedirs(os.path.dirname(log), exist_ok=True)
        with open(log, "w", encoding="utf-8") as out:
            out.write("\n".join(self.orca.log_since(mark)))

    def print_transcripts(self):
        for who, transcript in self.transcripts.items():
            print(f"\nThe walk of {who}: step | what Orca said | what the screen shows")
            for step in transcript:
                print(f"- {step.name}\n    Orca: {' / '.join(step.said) or '(nothing)'}\n    screen: {step.shows}")

    def step(self, transcript, name, shows, keys, until):
        """Presses the keys (each a keysym name with modifiers) and returns
        what Orca says, once `until(utterances)` holds."""
        mark = self.orca.mark()
        for key in keys:
            self.desktop.key(*key)
        try:
            self.orca.wait_for(until, mark, f"Orca to speak after {name}")
        except AssertionError:
            transcript.append(Step(name, self.orca.said(mark), shows))
            raise
        said = self.orca.settle(mark)
        transcript.append(Step(name, said, shows))
        return said

    def command(self, transcript, name, shows, key):
        """Presses a key of Orca's own and returns what Orca says once it has
        carried out the command, which may be nothing."""
        mark = self.orca.mark()
        self.desktop.key(key)
        self.orca.wait_log(lambda line: line.startswith(COMMAND_HANDLED.format(key)), mark, f"Orca to handle {name}")
        said = self.orca.settle(mark)
        transcript.append(Step(name, said, shows))
        return said

    def caret_move(self, transcript, name, shows, key):
        """Presses a key that moves the caret and returns what Orca says
        once it has handled the move."""
        mark = self.orca.mark()
        self.desktop.key(key)
        self.orca.wait_log(lambda line: line.startswith(CARET_MOVE_HANDLED), mark, f"Orca to handle {name}")
        said = self.orca.settle(mark)
        transcript.append(Step(name, said, shows))
        return said

    def chord(self, transcript, name, shows, modifier, key):
        """Holds the modifier over the key until Orca has handled the caret
        move, as a user's finger stays on Ctrl; Orca reads the word by the
        keys held when it handles the move."""
        mark = self.orca.mark()
        with self.desktop.held(modifier):
            self.desktop.key(key)
            self.orca.wait_log(lambda line: line.startswith(CARET_MOVE_HANDLED), mark, f"Orca to handle {name}")
        said = [u.strip() for u in self.orca.settle(mark) if u.strip() != "left control"]
        transcript.append(Step(name, said, shows))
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
        box = window and pyatspi.findDescendant(window, lambda a: a.getRole() == pyatspi.ROLE_TEXT)
        if box is None:
            return False
        x, y, width, height = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        cx, cy, cwidth, cheight = box.queryText().getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
        return cwidth > 0 and x <= cx and cx + cwidth <= x + width and y <= cy and cy + cheight <= y + height

    def walk(self, who, command):
        """Starts the command, walks it from the keyboard and ends it; the
        transcript, a Step a step."""
        transcript = self.transcripts.setdefault(who, [])
        mark = self.orca.mark()
        program = Program(self.desktop, command[0], dict(os.environ), command[1:])
        try:
            main = program.wait_window(MAIN_TITLE)
            # GTK gives the server's focus to a window of its own inside the
            # main window; Orca's reading of the number box tells the focus.
            if command == [program_path()]:
                program.wait_focus(main, "the main window to take the keyboard focus")
            self._walk(transcript, program, mark)
        finally:
            program.stop()
        return transcript

    def _walk(self, transcript, program, mark):
        step = lambda *arguments: self.step(transcript, *arguments)  # noqa: E731
        self.orca.wait_for(lambda s: any(NUMBER_BOX_NAME in u for u in s), mark, "Orca to read the start")
        transcript.append(Step("start", self.orca.settle(mark), "the main window, the caret in the empty number box"))

        mark = self.orca.mark()
        self.desktop.type_text(VALID)
        self.orca.wait_for(lambda s: len(s) >= len(VALID), mark, "Orca to echo the digits")
        transcript.append(Step("type the number", self.orca.settle(mark), f"the box shows {VALID}"))

        for direction, keys, ring in (("Tab", [("Tab",)], RING_FORWARD), ("Shift+Tab", [("Tab", "Shift_L")], RING_BACK)):
            for control in ring:
                shows = f"the focus on {control}" + (f", {VALID} selected" if control == NUMBER_BOX_NAME else "")
                step(f"{direction} to {control}", shows, keys, lambda s, c=control: any(c in u for u in s))

        step("type 4 over the selection", "the box shows 4", [("4",)], lambda s: any("4" in u for u in s))
        mark = self.orca.mark()
        self.desktop.type_text(VALID[1:])
        self.orca.wait_for(lambda s: len(s) >= len(VALID) - 1, mark, "Orca to echo the digits")
        transcript.append(Step("type the rest of the number", self.orca.settle(mark), f"the box shows {VALID}"))

        for key, name in FLAT_REVIEW:
            self.command(transcript, name, "the focus in the number box", key)

        step(f"Tab to {VALIDATE}", f"the focus on {VALIDATE}", [("Tab",)], lambda s: any(VALIDATE in u for u in s))
        step(f"Space on {VALIDATE}", "the verdict box: information icon, " + " / ".join(VERDICT), [("space",)],
             lambda s: any(VERDICT[1] in u for u in s))
        step("Return in the verdict box", f"the box closes, the focus on {VALIDATE}", [("Return",)],
             lambda s: any(VALIDATE in u for u in s))
        for control in RING_FORWARD[1:3]:
            step(f"Tab to {control}", f"the focus on {control}", [("Tab",)], lambda s, c=control: any(c in u for u in s))
        step(f"Space on {WHATS_THIS}", "the help window, the caret at the start of line 1", [("space",)],
             lambda s: any(HELP_LINES[0] in u for u in s))
        step("KP_Enter (where am I)", "the help window, the caret at the start of line 1", [("KP_Enter",)],
             lambda s: any(HELP_BOX_NAME in u for u in s))
        for n in range(LINE_1_WORD_STEPS):
            self.chord(transcript, f"Ctrl+Right {n + 1} from the start", "the caret on line 1", "Control_L", "Right")
        self.caret_move(transcript, "Home", "the caret at the start of line 1", "Home")
        for line in range(2, 5):
            self.caret_move(transcript, f"Down to line {line}", f"the caret at the start of line {line}", "Down")
        for key, word, shows in WORD_MOVES:
            self.chord(transcript, f"Ctrl+{key} on line 4", f"the caret on line 4 {shows}", "Control_L", key)

        self.assertFalse(self.in_view(program, LAST_LINE_START), "the help text's last line shows before say all")
        mark = self.orca.mark()
        self.desktop.key("KP_Add")
        self.orca.wait_log(lambda line: SAY_ALL_DONE in line, mark, "say all to end")
        log = self.orca.log_since(mark)
        read = [SAY_ALL_RANGE.sub("", line.split("] '", 1)[-1]) for line in log if SAY_ALL_LINE in line]
        shows = "the help text, from line 4 to the end; the caret at the end"
        transcript.append(Step("say all (KP_Add)", read, shows))
        transcript.append(Step("say all (KP_Add) errors",
                               [f"({sum(SCROLL_ERROR in line for line in log)} scrolling errors in the log)"], shows))
        # The box follows: Orca moves the caret to the end of each part that
        # it has read, and the box keeps its caret in view.
        wait_until(lambda: self.in_view(program, LAST_LINE_START),
                   "the last line of the help text to come into view")

        # Orca does not present a window that comes up just after a key that
        # it took for itself, as say all's: a key that it lets through ends
        # the walk, so that the next walk's start is presented.
        mark = self.orca.mark()
        self.desktop.key("Shift_L")
        self.orca.wait_log(lambda line: line.startswith("^^^^^ PROCESS ATSPI_KEY_RELEASED_EVENT: 'Shift_L'"), mark,
                           "Orca to see a key that it lets through")
        self.orca.settle(mark)

    def test_keyboard_walk(self):
        transcript = self.walk("the program", [program_path()])
        said = {step.name: step.said for step in transcript}
        for direction in ("Tab", "Shift+Tab"):
            arrival = said[f"{direction} to {NUMBER_BOX_NAME}"]
            with self.subTest(arrival=direction):
                numbers = [i for i, u in enumerate(arrival) if VALID[:-1] in u]
                self.assertEqual(len(numbers), 1, "the number read once")
                (number,) = numbers
                self.assertIn(VALID, arrival[number], "the number read whole")
                name = next(i for i, u in enumerate(arrival) if NUMBER_BOX_NAME in u)
                self.assertLess(name, number, "the box's name before the number")
                self.assertRegex(" ".join(arrival[number:]), rf"{VALID}\W*selected", "the number told selected")
        self.assertIn("Selection deleted.", said["type 4 over the selection"])
        spoken = [u.lower() for step in transcript for u in step.said]
        self.assertFalse([u for u in spoken if "unselected" in u or "selection removed" in u],
                         "nothing said of a selection dropped")
        reviewed = [" ".join(said) for name, said in said.items() if name.startswith("KP_")]
        self.assertIn(FRAME_CAPTION, reviewed, "flat review reads the frame's caption as a line")
        self.assertEqual(said["Ctrl+Right 1 from the start"], [HELP_LINES[0].split("'")[0]])
        for (key, word, _shows), step in zip(WORD_MOVES, [s for s in transcript if s.name.endswith("on line 4")]):
            with self.subTest(key=key, word=word):
                self.assertEqual(step.said, [word])
        self.assertTrue(any(HELP_LINES[-1] in line for line in said["say all (KP_Add)"]),
                        "say all reads to the last line")

    def test_heard_as_a_gtk_program_is(self):
        gtk = self.walk("the GTK twin", [sys.executable, GTK_TWIN])
        ours = self.walk("the program", [program_path()])
        self.assertEqual([s.name for s in ours], [s.name for s in gtk], "the same walk")
        print("\nSide by side: step | the program | the GTK twin")
        differences, gone = [], []
        for mine, theirs in zip(ours, gtk):
            cause, accounted = KNOWN_DIFFERENCES.get(mine.name, (None, None))
            same = mine.said == theirs.said
            explained = cause is not None and (accounted is None or accounted(mine.said, theirs.said))
            verdict = "same" if same else f"known difference: {cause}" if explained else "DIFFERS"
            print(f"- {mine.name} [{verdict}]\n    program: {' / '.join(mine.said) or '(nothing)'}"
                  f"\n    GTK:     {' / '.join(theirs.said) or '(nothing)'}")
            if not same and not explained:
                differences.append(mine.name)
            if same and cause is not None:
                gone.append(mine.name)
        self.assertEqual(differences, [], "the program's words differ from the GTK program's")
        self.assertEqual(gone, [], "known differences that no longer show: take them out of KNOWN_DIFFERENCES")


if __name__ == "__main__":
    unittest.main()
