"""The program's fixed texts, places and sizes as the display tests and the
benches use them: the one copy in Python of the tables in check/ and ui/.
program_texts_test.py compares it with the program's own tables, so a change
on either side that the other lacks fails there, and nowhere else."""

from collections import namedtuple

# A control's place and size in twips, relative to its parent, its text, and
# its kind: "frame", "push button", "text box" or "label".
Control = namedtuple("Control", "parent rect text kind")
# The message box of a verdict; style 64 information, 16 critical.
Verdict = namedtuple("Verdict", "title text style")

TWIPS_PER_PIXEL = 15

MAIN_TITLE = "Dividu's Credit Card Number Validator"
# The main window's client area on the screen, in twips.
MAIN_CLIENT = (1488, 2460, 7128, 3048)
# Its controls by object name, in creation order.
MAIN_CONTROLS = {
    "marco": Control("Validate", (120, 840, 6852, 2052), "Number", "frame"),
    "quesesto": Control("marco", (120, 1560, 1812, 372), "What's this?", "push button"),
    "salir": Control("marco", (5400, 1560, 1332, 372), "Exit", "push button"),
    "validar": Control("marco", (5400, 960, 1212, 372), "Validate", "push button"),
    "cajadetexto": Control("marco", (1560, 960, 3612, 360), "", "text box"),
    "enternum": Control("marco", (120, 960, 1332, 372), "Enter number:", "label"),
    "titulo": Control("Validate", (1200, 240, 5052, 492), "Credit Card Number Validator", "label"),
}
# The buttons by object name, in creation order.
BUTTONS = tuple(name for name, control in MAIN_CONTROLS.items() if control.kind == "push button")
# Assistive tools name the number box, which holds no text of its own, after its label.
NUMBER_BOX_NAME = MAIN_CONTROLS["enternum"].text
# The controls that take the keyboard focus by object name, from the number
# box, which holds it at start: Tab goes round them in this order, Shift+Tab
# back.
TAB_ORDER = ("cajadetexto", "validar", "salir", "quesesto")
# The same, by the names that a screen reader reads for them.
TAB_RING = tuple(MAIN_CONTROLS[name].text or NUMBER_BOX_NAME for name in TAB_ORDER)

HELP_TITLE = "What's this?"
# The help window's client area where it is loaded, in twips; the load
# handler then centres it.
HELP_CLIENT = (1020, 1464, 7584, 4692)
HELP_BOX = (0, 0, 7572, 4692)
# What a screen reader calls the help text box.
HELP_BOX_NAME = "Help text"
# The help text, a line at a time; the box ends each line with CR LF.
HELP_LINES = [
    "Dividu's Credit Card Number Validator v1.0",
    "------------------------------------------",
    "",
    'This is a validator of credit card numbers "I know that" you tell me, yes',
    'but you ask "How the hell this program works". Ok, here\'s how:',
    "",
    "You look at a credit card number (or you made it up), and you wanna know",
    "if it'll be accepted in <insert the place>. Ok, enter the number into the",
    "text box (whitout any non-numeric character), and press validate, Hard?,",
    "ok, then do it yourself:",
    "",
    "1. Write down the number. (example: 4539 4512 0398 7356)",
    "",
    "2. Take the numbers of the odd positions (4-3-4-1-0-9-7-5) and multiply",
    "them by 2, and if one of them is two digit long, add the two digits. (4x2=8;",
    "3x2=6; 4x2=8; 1x2=2; 0x2=0; 9x2=18 -> 1+8=9; 7x2=14 -> 1+4=5;",
    "5x2=10 -> 1+0=1)",
    "",
    "3. Add this new values with the values of the numbers of the even positions",
    "together. (5+9+5+2+3+8+3+6+8+6+8+2+0+9+5+1=80)",
    "",
    "4. If the result is multiple of 10, then is valid.",
    "",
    "Please refer to the documentation included with this package.",
]
HELP_TEXT = "".join(line + "\r\n" for line in HELP_LINES)

# The box of each outcome of the check, by the name of its CheckResult.
_INVALID = Verdict("Don't even try to use this", "This is an invalid credit card number", 64)
VERDICTS = {
    "NonNumeric": Verdict("Error", "You entered non-numeric characters into the text box. The credit card number "
                                   "must be introduced without spaces, dashes, slashes, etc.", 16),
    "WrongLength": _INVALID,
    "Invalid": _INVALID,
    "Valid": Verdict("Buy with this!!!", "This is a valid credit card number", 64),
}


def client_place(name):
    """A main window's control's place and size in twips of the client area:
    a control inside the frame lies at the frame's corner plus its own place."""
    control = MAIN_CONTROLS[name]
    left, top, width, height = control.rect
    if control.parent in MAIN_CONTROLS:
        parent_left, parent_top, _, _ = client_place(control.parent)
        left, top = parent_left + left, parent_top + top
    return left, top, width, height
