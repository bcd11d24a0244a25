"""Start-up, idle memory and response of ccvalidator against the floor.

Run on an X display with a window manager (bench/startup.sh sets one up).
Times come from X events: the script selects SubstructureNotify on the root,
sees each new top-level window as it is created, and takes the moment the
MapNotify of the expected window (known by its process and title) arrives,
and the moment of its first drawing, from a DAMAGE object made on the window
when it was created: the map alone would not count work that a program puts
off until its first paint. Nothing is polled at coarse intervals.

Start-up is measured in rounds, each of which starts every program under
every condition once, in a random order; each start is compared with the
floor's in the same round, and with the window system's own floor: a bare
xcb client that maps and fills a window of the same place and size. The
window manager is checked to be alive at every start. Response times print
as minimum, median and maximum.
"""

import argparse
import math
import os
import random
import select
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X
from Xlib.ext import damage

# The display tests' driver: the twips conversion, input, the window
# manager's close and the end of a program.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "display"))
import xdriver  # noqa: E402
from program_texts import HELP_TITLE, MAIN_CLIENT, MAIN_TITLE, VERDICTS  # noqa: E402
from xdriver import px  # noqa: E402

DEADLINE = 20.0  # seconds for any one window to appear

# The titles of the windows that each figure waits for.
FLOOR, FLOOR_TITLE = "floor", "floor"
XCB_FLOOR, XCB_FLOOR_TITLE = "xcb floor", "xcb floor"
BOX_TITLE = VERDICTS["NonNumeric"].title  # the box of Validate on the empty number box


VALIDAR, QUESESTO = "validar", "quesesto"


def button_centre(control):
    """The middle of a button of the main window on the screen, the window
    at its fixed place."""
    x, y = xdriver.control_centre(control)
    return px(MAIN_CLIENT[0] + x), px(MAIN_CLIENT[1] + y)


class Watcher(xdriver.Display):
    """Sees top-level windows being created, mapped and first drawn, on
    DISPLAY; clicks and keys go through its own connection."""

    def __init__(self):
        super().__init__(os.environ["DISPLAY"])
        # Windows come and go while they are looked at; a BadWindow then is expected.
        self.d.set_error_handler(lambda error, request: None)
        if not self.d.has_extension("DAMAGE"):
            raise RuntimeError("the X server lacks the DAMAGE extension, which times the first drawing")
        self.d.damage_query_version()
        self.damage_notify = self.d.extension_event.DamageNotify
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()
        self.mapped = set()
        self.painted = {}  # window id -> when its first drawing was seen
        self.manager = self.window_manager()

    def window_manager(self):
        """The window manager's check window, which lives as long as it does
        and names itself (EWMH's _NET_SUPPORTING_WM_CHECK)."""
        value = self.prop(self.root, "_NET_SUPPORTING_WM_CHECK")
        if not value:
            return None
        check = self.d.create_resource_object("window", value[0])
        own = self.prop(check, "_NET_SUPPORTING_WM_CHECK")
        return value[0] if own and own[0] == value[0] else None

    def check_window_manager(self):
        if self.manager is None or self.window_manager() != self.manager:
            raise RuntimeError("the window manager is gone: the figures would be of no window manager")

    def forget(self):
        """X reuses the window ids of a client that has gone."""
        self.mapped.clear()
        self.painted.clear()

    def _watch(self, window):
        try:
            window.change_attributes(event_mask=X.StructureNotifyMask)
        except Exception:
            pass  # already gone

    def _client_of(self, window, pid):
        """The window itself if it is one of `pid`'s, or the client of `pid`
        inside it when it is a window manager's frame."""
        if self.pid(window) == pid:
            return window
        try:
            children = window.query_tree().children
        except Exception:
            return None
        for child in children:
            if self.pid(child) == pid:
                return child
        return None

    def _events(self, deadline, what):
        """Yields (time, event) as events arrive, and (None, None) whenever
        the connection is idle for a moment, until the deadline."""
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            if not self.d.pending_events():
                # Block on the connection's socket instead of spinning.
                select.select([self.d.fileno()], [], [], 0.05)
                yield None, None
                continue
            e = self.d.next_event()
            now = time.monotonic()
            if e.type == X.CreateNotify:
                self._watch(e.window)
                # Every new top-level window: the program's windows get
                # their process and title only after they are created.
                e.window.damage_create(damage.DamageReportNonEmpty)
            elif e.type == self.damage_notify:
                self.painted.setdefault(e.drawable.id, now)
            elif e.type in (X.UnmapNotify, X.DestroyNotify):
                self.mapped.discard(e.window.id)
                if e.type == X.DestroyNotify:
                    self.painted.pop(e.window.id, None)
            yield now, e
        raise TimeoutError("no %s within %.0f s" % (what, deadline))

    def next_map(self, pid, title, deadline=DEADLINE):
        """Waits for the next MapNotify of a window of `pid`, which must be
        titled `title`; returns the time it arrived and the window."""
        for now, e in self._events(deadline, "window of process %d mapped" % pid):
            if e is None or e.type != X.MapNotify:
                continue
            window = self._client_of(e.window, pid)
            # A client's map is seen twice: its own and its frame's.
            if window is not None and window.id not in self.mapped:
                self.mapped.add(window.id)
                self._watch(window)
                shown = self.title(window)
                if shown != title:
                    raise RuntimeError("process %d mapped %r first, not %r" % (pid, shown, title))
                return now, window

    def first_paint(self, window, deadline=DEADLINE):
        """When the first drawing into `window` was seen."""
        if window.id in self.painted:
            return self.painted[window.id]
        for _now, _e in self._events(deadline, "drawing into window 0x%x" % window.id):
            if window.id in self.painted:
                return self.painted[window.id]

    def next_unmap(self, window, deadline=DEADLINE):
        for _now, e in self._events(deadline, "unmap of window 0x%x" % window.id):
            if e is None:
                # The unmap may have come before the window was watched.
                try:
                    if window.get_attributes().map_state == X.IsUnmapped:
                        self.mapped.discard(window.id)
                        return
                except Exception:
                    self.mapped.discard(window.id)
                    return  # destroyed
            elif e.type in (X.UnmapNotify, X.DestroyNotify) and e.window.id == window.id:
                return


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def empty_font_cache(tmp):
    """A fontconfig of the system's fonts whose cache is a new, empty folder."""
    cache = tempfile.mkdtemp(dir=tmp)
    conf = os.path.join(cache, "fonts.conf")
    with open(conf, "w") as f:
        f.write('<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd">'
                '<fontconfig><dir>/usr/share/fonts</dir><dir>/usr/local/share/fonts</dir>'
                '<cachedir>%s</cachedir><include ignore_missing="yes">/etc/fonts/conf.d</include>'
                '</fontconfig>' % cache)
    return {"FONTCONFIG_FILE": conf, "XDG_CACHE_HOME": cache}


class PageCache:
    """Empties the page cache before a cold start: all of it where the
    kernel lets this process (root, outside a container), or else the pages
    of the files that the program maps, which the kernel lets any process
    drop (posix_fadvise); pages that a running process maps stay."""

    def __init__(self):
        self.mapped = {}  # program -> the files that it mapped in a run
        try:
            self._drop_all()
            self.how = "the whole page cache dropped"
        except OSError as e:
            self.how = ("the program's mapped files evicted (dropping the whole page cache: %s)"
                        % (e.strerror or e))

    @staticmethod
    def _drop_all():
        os.sync()
        with open("/proc/sys/vm/drop_caches", "w") as drop:
            drop.write("3\n")

    def learn(self, program, pid):
        """The files that a running process of the program maps."""
        files = set()
        try:
            with open("/proc/%d/maps" % pid) as maps:
                for line in maps:
                    fields = line.split(None, 5)
                    if len(fields) == 6 and fields[5].startswith("/") and os.path.isfile(fields[5].strip()):
                        files.add(fields[5].strip())
        except OSError:
            return
        self.mapped.setdefault(program, set()).update(files)

    def empty(self, program):
        if self.how.startswith("the whole"):
            self._drop_all()
            return
        for path in self.mapped.get(program, ()):
            try:
                fd = os.open(path, os.O_RDONLY)
            except OSError:
                continue
            try:
                os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            finally:
                os.close(fd)


def start_once(watcher, command, title, env, until_focused=False):
    """Starts the command; returns the process and the times from the start
    to the map and to the first drawing of its window titled `title`; with
    until_focused, once that window also has the keyboard focus."""
    watcher.check_window_manager()
    watcher.forget()
    t0 = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped, window = watcher.next_map(proc.pid, title)
    painted = watcher.first_paint(window) - t0
    if until_focused:
        xdriver.wait_until(lambda: watcher.has_focus(window), "the window of process %d to have the focus" % proc.pid,
                           DEADLINE)
    return proc, mapped - t0, painted


def summary(values, unit, scale=1.0):
    return "%10.1f %10.1f %10.1f %s" % (min(values) * scale, statistics.median(values) * scale,
                                        max(values) * scale, unit)


def bus_environment(env, bus):
    """env with the given session bus, or with none. Without one, a bare Qt
    program autolaunches a bus through libdbus and leaves it running: every
    program is told that there is none, so that none pays for a daemon and
    the benchmark leaves none behind, and each is started alike."""
    env = dict(env)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.address if bus else "disabled:"
    return env


# The conditions of a start: warm, after the page cache was emptied, or with
# an empty fontconfig cache; with a session bus as on a desktop or without
# one as under ssh -X, xvfb-run and in containers.
COLD = ("warm", "page cache", "font cache")
CONDITIONS = [(cold, with_bus) for with_bus in (True, False) for cold in COLD]


def condition_label(cold, with_bus):
    return "%s, %s a bus" % ({"warm": "warm", "page cache": "cold pages", "font cache": "no font cache"}[cold],
                             "with" if with_bus else "without")


def measure_startup(watcher, programs, rounds, tmp, bus, pages):
    """figures[(name, cold, with_bus)] -> {"map", "paint", "rss"}: one value a
    round. Each round starts every program under every condition once, in
    an order drawn anew, so that a change of load on the machine falls on
    all of them alike rather than on the one that runs at that moment."""
    # One start of each first, uncounted: the files that it maps, and a
    # warm page cache for the warm starts.
    for name, (command, title) in programs.items():
        proc, _mapped, _painted = start_once(watcher, command, title, bus_environment(os.environ, None))
        time.sleep(0.5)
        pages.learn(name, proc.pid)
        xdriver.end(proc)
    variants = [(name, cold, with_bus) for name in programs for cold, with_bus in CONDITIONS]
    figures = {variant: {"map": [], "paint": [], "rss": []} for variant in variants}
    for _ in range(rounds):
        random.shuffle(variants)
        for variant in variants:
            name, cold, with_bus = variant
            command, title = programs[name]
            env = dict(os.environ, **(empty_font_cache(tmp) if cold == "font cache" else {}))
            env = bus_environment(env, bus if with_bus else None)
            if cold == "page cache":
                pages.empty(name)
            proc, mapped, painted = start_once(watcher, command, title, env)
            time.sleep(0.5)  # idle on purpose: the figure is memory at rest
            figures[variant]["rss"].append(rss_kib(proc.pid))
            xdriver.end(proc)
            figures[variant]["map"].append(mapped)
            figures[variant]["paint"].append(painted)
    return figures


def median_interval(values, confidence=0.95):
    """The order statistics around the median that hold it with the given
    confidence, whatever the distribution: the sign test's interval."""
    ordered = sorted(values)
    n = len(ordered)
    below = 0.0  # the chance that fewer than `count` values fall below the median
    count = 0
    while True:
        step = math.comb(n, count) / 2 ** n
        if below + step > (1 - confidence) / 2:
            break
        below += step
        count += 1
    if count == 0:
        return ordered[0], ordered[-1]  # too few rounds: the whole range
    return ordered[count - 1], ordered[n - count]


def ratio_figure(numerators, denominators):
    """The median of the round-by-round ratios, the 95 % interval of that
    median, and the quartiles of the ratios."""
    ratios = [a / b for a, b in zip(numerators, denominators)]
    first, median, third = statistics.quantiles(ratios, n=4, method="inclusive")
    low, high = median_interval(ratios)
    return "%5.3f (%5.3f-%5.3f) [%5.3f-%5.3f]" % (median, low, high, first, third)


def report_startup(window_manager, figures, programs, rounds, pages):
    print("\n%s, %d rounds: the ratio to the floor in the same round, its median over the rounds"
          " (the 95 %% interval of that median) [the quartiles of the ratios]; cold pages: %s"
          % (window_manager, rounds, pages.how))
    print("  %-22s %-11s %7s %-33s %7s %-33s %-33s %s" % ("", "", "map ms", "to the map", "draw ms",
                                                       "to the first drawing", "drawing, to the xcb floor's",
                                                       "idle memory"))
    for cold, with_bus in CONDITIONS:
        floor = figures[(FLOOR, cold, with_bus)]
        xcb = figures[(XCB_FLOOR, cold, with_bus)]
        for name in programs:
            mine = figures[(name, cold, with_bus)]
            columns = ["%7.1f" % (statistics.median(mine["map"]) * 1000),
                       "%-33s" % ("" if name == FLOOR else ratio_figure(mine["map"], floor["map"])),
                       "%7.1f" % (statistics.median(mine["paint"]) * 1000),
                       "%-33s" % ("" if name == FLOOR else ratio_figure(mine["paint"], floor["paint"])),
                       "%-33s" % ("" if name == XCB_FLOOR else ratio_figure(mine["paint"], xcb["paint"]))]
            if name == FLOOR:
                columns.append("%d KiB" % statistics.median(mine["rss"]))
            else:
                columns.append("%5.3f" % (statistics.median(mine["rss"]) / statistics.median(floor["rss"])))
            print("  %-22s %-11s %s" % (condition_label(cold, with_bus) if name == FLOOR else "", name,
                                        " ".join(columns)))


def press(watcher, pid, button, title):
    """Clicks a button of the main window; returns the window that it brings
    up and the times from the click to its map and to its first drawing."""
    t0 = watcher.click(*button_centre(button))
    mapped, window = watcher.next_map(pid, title)
    return window, mapped - t0, watcher.first_paint(window) - t0


def measure_response(watcher, program, starts, presses):
    """Times from the click to the verdict box and to the help window: its
    first show, loaded hidden at start, and its reopening once closed."""
    figures = {key: ([], []) for key in ("box", "help first", "help again")}
    for _ in range(starts):
        # A click before the window manager has given the window the focus
        # may go nowhere.
        proc, _mapped, _painted = start_once(watcher, [program], MAIN_TITLE, dict(os.environ), until_focused=True)
        try:
            for _ in range(presses):
                window, mapped, painted = press(watcher, proc.pid, VALIDAR, BOX_TITLE)
                figures["box"][0].append(mapped)
                figures["box"][1].append(painted)
                # Return goes to the box once it has the focus.
                xdriver.wait_until(lambda: watcher.has_focus(window), "the verdict box to have the focus", DEADLINE)
                watcher.key("Return")
                watcher.next_unmap(window)
            for again in range(presses + 1):
                window, mapped, painted = press(watcher, proc.pid, QUESESTO, HELP_TITLE)
                key = "help again" if again else "help first"
                figures[key][0].append(mapped)
                figures[key][1].append(painted)
                watcher.wm_close(window)
                watcher.next_unmap(window)
        finally:
            xdriver.end(proc)
    return figures


def report_response(name, window_manager, figures, starts, presses):
    print("\n%s under %s: response over %d starts, %d presses each   min     median        max"
          % (name, window_manager, starts, presses))
    for key, what in (("box", "click Validate to box"), ("help first", "click What's this? to help"),
                      ("help again", "again, once it was closed")):
        mapped, painted = figures[key]
        print("  %-28s map     %s" % (what, summary(mapped, "ms", 1000)))
        print("  %-28s painted %s" % ("", summary(painted, "ms", 1000)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--before", help="an earlier build of the program, measured beside it")
    parser.add_argument("--floor", required=True)
    parser.add_argument("--xcb-floor", required=True)
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--window-manager", default="openbox", help="its name, for the tables")
    args = parser.parse_args()

    watcher = Watcher()
    # The xcb floor's window at the main window's place and size.
    client = [str(px(twips)) for twips in MAIN_CLIENT]
    programs = {FLOOR: ([args.floor], FLOOR_TITLE), XCB_FLOOR: ([args.xcb_floor, *client], XCB_FLOOR_TITLE),
                "ccvalidator": ([args.program], MAIN_TITLE)}
    if args.before:
        programs["before"] = ([args.before], MAIN_TITLE)
    pages = PageCache()
    with tempfile.TemporaryDirectory() as tmp:
        bus = xdriver.SessionBus(os.path.join(tmp, "bus"))
        try:
            figures = measure_startup(watcher, programs, args.rounds, tmp, bus, pages)
        finally:
            bus.stop()
    report_startup(args.window_manager, figures, programs, args.rounds, pages)
    sys.stdout.flush()

    starts, presses = 5, 4
    for name, (command, _title) in programs.items():
        if name not in (FLOOR, XCB_FLOOR):
            program = command[0]
            report_response(name, args.window_manager, measure_response(watcher, program, starts, presses),
                            starts, presses)
    return 0


if __name__ == "__main__":
    sys.exit(main())
