"""Where ccvalidator's windows stand under a desktop, and how soon the help
window comes (bench/desktops.sh starts the desktops).

`measure` runs the program once under the desktop on DISPLAY, started as a
desktop's launcher starts it, and prints one line of JSON: the main window's
client area; where digits typed at start go, from the verdict on them; the
help window's margins on the screen, left, right, top and bottom, once it
stands centred or SETTLE seconds after its map; and the seconds from the
click on "What's this?" to the help window's map, from the X event, and to
its centred place. `table` reads such lines, each with the name of its
desktop, and prints a Markdown table: a row a desktop, the times as median
and maximum.
"""

import argparse
import json
import os
import select
import statistics
import sys
import time

from Xlib import X

from startup import QUESESTO, VALIDAR, button_centre

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "display"))
import xdriver  # noqa: E402
from program_texts import HELP_TITLE, MAIN_TITLE, VERDICTS  # noqa: E402

SETTLE = 3.0  # seconds that the help window gets to reach its centred place
BUY = VERDICTS["Valid"].title


def typed_at_start(desktop, program, main):
    """Where digits typed at start went, from the verdict on them."""
    try:
        program.wait_focus(main, "the main window to take the keyboard focus")
    except AssertionError:
        return "no focus"
    desktop.type_text(xdriver.VALID)
    desktop.click(*button_centre(VALIDAR))
    box = program.wait_new_window([main], "the verdict box")
    title = desktop.title(box)
    desktop.key("Return")
    program.wait_gone(box, "the verdict box to close")
    return "number box" if title == BUY else f"lost: the verdict is {title!r}"


def centred(margins):
    left, right, top, bottom = margins
    return abs(left - right) <= 1 and abs(top - bottom) <= 1


def wait_map(watch, window, since):
    """Seconds from `since` to the MapNotify of `window` on `watch`, read as
    soon as it arrives."""
    deadline = since + xdriver.DEADLINE
    while True:
        while watch.pending_events():
            event = watch.next_event()
            if event.type == X.MapNotify and event.window.id == window.id:
                return time.monotonic() - since
        if time.monotonic() > deadline:
            raise TimeoutError("the help window was not mapped")
        select.select([watch.fileno()], [], [], xdriver.POLL)


def show_help(desktop, program, main):
    """Clicks "What's this?"; returns the help window's margins and the
    seconds from the click to its map and to its centred place (None when
    it does not get there)."""
    desktop.activate(main)
    program.wait_focus(main, "the main window to come to the front")
    help_window = program.wait_hidden_window(HELP_TITLE)
    # A connection of its own, which sees the map as it comes.
    watch = xdriver.Display(desktop.name)
    watch.d.create_resource_object("window", help_window.id).change_attributes(event_mask=X.StructureNotifyMask)
    clicked = watch.click(*button_centre(QUESESTO))
    mapped = wait_map(watch.d, help_window, clicked)
    watch.close()
    # The frame may come a moment after the map.
    xdriver.wait_until(lambda: desktop.frame_extents(help_window), "the help window's frame extents")
    settle = time.monotonic() + SETTLE
    while not centred(desktop.margins(help_window)) and time.monotonic() < settle:
        time.sleep(xdriver.POLL)
    margins = desktop.margins(help_window)
    return margins, mapped, time.monotonic() - clicked if centred(margins) else None


def measure(path):
    desktop = xdriver.Desktop()
    program = xdriver.Program(desktop, path)
    try:
        try:
            main = program.wait_window(MAIN_TITLE)
        except AssertionError:
            return {"place": "no X11 window"}
        client = desktop.client_rect(main)
        typed = typed_at_start(desktop, program, main)
        margins, mapped, centred_after = show_help(desktop, program, main)
        return {"place": f"({client.x}, {client.y}) {client.width} x {client.height}", "typed": typed,
                "margins": " / ".join(map(str, margins)), "map": mapped, "centred": centred_after}
    finally:
        program.stop()
        desktop.close()


def milliseconds(values):
    got = [v * 1000 for v in values if v is not None]
    if not got:
        return "never"
    text = f"{statistics.median(got):.0f} (max {max(got):.0f})"
    return text if len(got) == len(values) else f"{text}; {len(values) - len(got)} of {len(values)} never"


def once_each(values):
    """The values that the runs gave, each with how often where they differ."""
    seen = {value: values.count(value) for value in values}
    return seen.popitem()[0] if len(seen) == 1 else "; ".join(f"{v} ({n}x)" for v, n in seen.items())


def table(lines):
    runs = {}
    for line in lines:
        run = json.loads(line)
        runs.setdefault(run.pop("desktop"), []).append(run)
    print("| desktop | main client area | typed at start | help margins L / R / T / B "
          "| click to map, ms | click to centred, ms |")
    print("|---|---|---|---|---|---|")
    for desktop, found in runs.items():
        cells = [once_each([run.get(key, "") for run in found]) for key in ("place", "typed", "margins")]
        if all("map" in run for run in found):
            cells += [milliseconds([run["map"] for run in found]), milliseconds([run["centred"] for run in found])]
        print("| " + " | ".join([f"{desktop} ({len(found)} runs)", *cells]) + " |")


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    one = commands.add_parser("measure")
    one.add_argument("--program", required=True)
    one.add_argument("--desktop", required=True)
    commands.add_parser("table")
    args = parser.parse_args()
    if args.command == "measure":
        print(json.dumps({"desktop": args.desktop, **measure(args.program)}))
    else:
        table(sys.stdin.read().splitlines())
    return 0


if __name__ == "__main__":
    sys.exit(main())
