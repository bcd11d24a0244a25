"""Instructions that ccvalidator and the floor run from exec to the first
drawing of their main window, counted by callgrind, and the program's own
functions among them, and fontconfig's share of each: its own instructions,
all of its functions together.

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
ROW = re.compile(r"^\s*([\d,]+) \([ \d.]+%\)\s+(\S.*?)(?: \[(.*)\])?$")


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


def functions(dump, inclusive=True):
    """(instructions, function, its library) of every function, inclusive or
    its own, and the total."""
    # From a folder of its own: callgrind_annotate shortens the paths below
    # the folder that it runs in.
    text = subprocess.run(["callgrind_annotate", "--inclusive=" + ("yes" if inclusive else "no"), "--threshold=100",
                           dump], capture_output=True, text=True, check=True, cwd=os.path.dirname(dump)).stdout
    total = int(re.search(r"([\d,]+) \([ \d.]+%\)\s+PROGRAM TOTALS", text).group(1).replace(",", ""))
    rows = []
    for line in text.splitlines():
        match = ROW.match(line)
        if match:
            rows.append((int(match.group(1).replace(",", "")), match.group(2), match.group(3) or ""))
    return total, rows


def fontconfig_share(dump):
    """The instructions that fontconfig's own functions ran."""
    _total, rows = functions(dump, inclusive=False)
    return sum(count for count, _name, library in rows if "libfontconfig" in os.path.basename(library))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--before", help="an earlier build of the program, counted beside it")
    parser.add_argument("--source", required=True, help="the source tree: its functions are the program's own")
    parser.add_argument("--top", type=int, default=15)
    args = parser.parse_args()

    watcher = Watcher()
    own = os.path.realpath(args.source) + os.sep
    programs = [("ccvalidator", args.program, MAIN_TITLE), ("floor", args.floor, FLOOR_TITLE)]
    if args.before:
        programs.insert(1, ("before", args.before, MAIN_TITLE))
    counts = {}
    with tempfile.TemporaryDirectory() as tmp:
        for name, program, title in programs:
            dump = profile(watcher, program, title, os.path.join(tmp, name))
            total, found = functions(dump)
            counts[name] = (total, fontconfig_share(dump))
            if name == "ccvalidator":
                rows = found

    floor_total = counts["floor"][0]
    print("\ninstructions from exec to the first drawing of the main window (callgrind)")
    print("  %-12s %14s %8s %14s %6s" % ("", "instructions", "of floor", "fontconfig", "share"))
    for name, _program, _title in programs:
        total, fontconfig = counts[name]
        print("  %-12s %14s %8.3f %14s %5.1f%%" % (name, format(total, ","), total / floor_total,
                                                 format(fontconfig, ","), 100 * fontconfig / total))
    print("\nthe program's own functions, inclusive, the largest first (main and the window")
    print("constructors include Qt's own start-up, which the floor runs too)")
    ours = {}
    for count, name, _library in rows:
        if name.startswith(own) and not name.startswith((own + "bench/", own + "build")):
            # A function can be listed once for each file that holds code of it.
            function = name.split(":", 1)[1]
            ours[function] = max(count, ours.get(function, 0))
    for count, name in sorted(((count, name) for name, count in ours.items()), reverse=True)[:args.top]:
        print("  %14s  %s" % (format(count, ","), name[:110]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
