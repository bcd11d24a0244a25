"""The real program under several X window managers, each on a private Xvfb
of 1280 x 1024, measured from outside as a user sees it: the main window's
client area, whether typing at start reaches the number box, the help
window's four outer margins at its first show and after a reopen, and the
time from the click on "What's this?" to the help window's map.

The outer rectangle is as tests/display/xdriver.py takes it, and each manager
starts as tests/display/private_display.py starts it. Run by bench/window_managers.sh, which builds the program first.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "display"))

from Xlib import X  # noqa: E402

from private_display import WINDOW_MANAGERS, PrivateDisplay  # noqa: E402
from program_texts import HELP_TITLE, MAIN_TITLE, VERDICTS  # noqa: E402
from xdriver import DEADLINE, VALID, Program, wait_until  # noqa: E402

MANAGERS = ["openbox", "mutter", "kwin_x11", "xfwm4", "fluxbox", "twm", "cwm", "enlightenment", "none"]


def settled(probe):
    """What probe gives once it has stood still for a third of a second: a
    manager may place a window in steps."""
    last, since = None, time.monotonic()
    deadline = since + 5
    while time.monotonic() < deadline:
        now = probe()
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since > 0.33:
            break
        time.sleep(0.01)
    return last


def press_until(session, main, control, came, what):
    """Presses `control` until came() gives a value; that value and the
    moment of the press that brought it. enlightenment may take a click on
    a window only to focus it."""
    deadline = time.monotonic() + DEADLINE
    while True:
        clicked = session.press(main, control)
        try:
            return wait_until(came, what, timeout=2, poll=0.0002), clicked
        except AssertionError:
            if time.monotonic() > deadline:
                raise


def measure(manager, path):
    with tempfile.TemporaryDirectory() as work:
        session = PrivateDisplay(work, WINDOW_MANAGERS.get(manager))
        program = None
        try:
            program = Program(session, path, session.env)
            main = program.wait_window(MAIN_TITLE)
            place = settled(lambda: session.client_rect(main))
            # The focus: type at once, then press Validate.
            try:
                program.wait_focus(main, "the focus", timeout=2)
            except AssertionError:
                pass
            session.type_text(VALID)
            box, _ = press_until(session, main, "validar", lambda: next((w for w in program.windows() if w.id != main.id), None), "a verdict")
            focus = "yes" if session.title(box) == VERDICTS["Valid"].title else f"no ({session.title(box)})"
            program.wait_focus(box, "the verdict box to take the focus", timeout=5)
            session.key("Return")
            program.wait_gone(box, "the verdict box to close", timeout=5)
            session.to_front(main)

            # The first show: the help window loaded hidden at start.
            hidden = program.wait_hidden_window(HELP_TITLE)
            _, clicked = press_until(session, main, "quesesto", lambda: session.is_viewable(hidden), "the help window's map")
            first = (time.monotonic() - clicked) * 1000, settled(lambda: session.margins(hidden))

            # A reopen: closed, then loaded and shown by one press; the new
            # window is one that the program creates on the root window.
            session.close_window(hidden)
            program.wait_gone(hidden, "the help window to close")
            session.to_front(main)
            session.root.change_attributes(event_mask=X.SubstructureNotifyMask)
            session.d.sync()
            while session.d.pending_events():
                session.d.next_event()
            created = []

            def shown():
                while session.d.pending_events():
                    note = session.d.next_event()
                    if note.type == X.CreateNotify:
                        created.append(note.window)
                return next((w for w in created if session.title(w) == HELP_TITLE and session.is_viewable(w)), None)
            again, clicked = press_until(session, main, "quesesto", shown, "the reopened help window's map")
            reopened = (time.monotonic() - clicked) * 1000, settled(lambda: session.margins(again))

            # The help window may cover "Exit".
            session.close_window(again)
            program.wait_gone(again, "the help window to close")
            session.to_front(main)
            session.press(main, "salir")
            try:
                status = program.wait_exit()
            except AssertionError:
                status = "still running"
            return place, focus, first, reopened, status
        finally:
            if program:
                program.stop()
            session.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("managers", nargs="*", default=MANAGERS)
    args = parser.parse_args()
    print(f"{'manager':10} {'main client':>18} {'focus':>6}  "
          f"{'first show: l r t b':>22} {'ms':>6}  {'reopen: l r t b':>22} {'ms':>6}  exit")
    for manager in args.managers:
        if manager in WINDOW_MANAGERS and not shutil.which(WINDOW_MANAGERS[manager].command[0]):
            print(f"{manager:10} not installed")
            continue
        place, focus, (first_ms, first), (again_ms, again), status = measure(manager, args.program)
        print(f"{manager:10} {str(tuple(place)):>18} {focus:>6}  {str(first):>22} {first_ms:6.1f}  "
              f"{str(again):>22} {again_ms:6.1f}  {status}", flush=True)


if __name__ == "__main__":
    main()
