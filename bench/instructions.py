"""Instructions that ccvalidator and the floor run from exec to the first
drawing of their main window, counted by callgrind, and the program's own
functions among them.

Instruction counts stay the same from run to run on a noisy machine, where
times do not. callgrind dumps its counts when the first QBackingStore::flush
returns, the moment the window's first drawing reaches the X server. Run on
an X display with a window manager (bench/instructions.sh sets one up).
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

from startup import FLOOR_TITLE, Watcher
import xdriver  # noqa: E402  (startup puts tests/display on the path)
from program_texts import MAIN_TITLE  # noqa: E402

DEADLINE = 120.0  # seconds; a program runs many times slower under callgrind
ROW = re.compile(r"^\s*([\d,]+) \([ \d.]+%\)\s+(\S.*?)(?: \[.*\])?$")


def profile(watcher, program, title, out):
    """Runs `program` under callgrind until its first drawing; returns the
    file of the counts up to then."""
    watcher.forget()
    proc = subprocess.Popen(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                             "--dump-after=QBackingStore::flush*", program],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        _mapped, window = watcher.next_map(proc.pid, title, DEADLINE)
        watcher.first_paint(window, DEADLINE)
        # The dump is written as the flush returns, just after the drawing.
        dump = out + ".1"
        end = time.monotonic() + DEADLINE
        while not os.path.exists(dump) and time.monotonic() < end:
            time.sleep(0.1)
    finally:
        xdriver.end(proc)
    if not os.path.exists(dump):
        raise RuntimeError("callgrind wrote no counts for %s" % program)
    return dump


def functions(dump):
    """(inclusive instructions, function) of every function, and the total."""
    # From a folder of its own: callgrind_annotate shortens the paths below
    # the folder that it runs in.
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", dump],
                          capture_output=True, text=True, check=True, cwd=os.path.dirname(dump)).stdout
    total = int(re.search(r"([\d,]+) \([ \d.]+%\)\s+PROGRAM TOTALS", text).group(1).replace(",", ""))
    rows = []
    for line in text.splitlines():
        match = ROW.match(line)
        if match:
            rows.append((int(match.group(1).replace(",", "")), match.group(2)))
    return total, rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--source", required=True, help="the source tree: its functions are the program's own")
    parser.add_argument("--top", type=int, default=15)
    args = parser.parse_args()

    watcher = Watcher()
    own = os.path.realpath(args.source) + os.sep
    with tempfile.TemporaryDirectory() as tmp:
        program_total, rows = functions(profile(watcher, args.program, MAIN_TITLE, os.path.join(tmp, "program")))
        floor_total, _ = functions(profile(watcher, args.floor, FLOOR_TITLE, os.path.join(tmp, "floor")))

    print("\ninstructions from exec to the first drawing of the main window (callgrind)")
    print("  ccvalidator %14s" % format(program_total, ","))
    print("  floor       %14s" % format(floor_total, ","))
    print("  ratio %.3f" % (program_total / floor_total))
    print("\nthe program's own functions, inclusive, the largest first (main and the window")
    print("constructors include Qt's own start-up, which the floor runs too)")
    ours = {}
    for count, name in rows:
        if name.startswith(own) and not name.startswith((own + "bench/", own + "build")):
            # A function can be listed once for each file that holds code of it.
            function = name.split(":", 1)[1]
            ours[function] = max(count, ours.get(function, 0))
    for count, name in sorted(((count, name) for name, count in ours.items()), reverse=True)[:args.top]:
        print("  %14s  %s" % (format(count, ","), name[:110]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
