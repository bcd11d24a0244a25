"""Start-up, idle memory and response of ccvalidator against the floor.

Run on an X display with a window manager (bench/startup.sh sets one up).
Times come from X events: the script selects SubstructureNotify on the root,
sees each new top-level window as it is created, and takes the moment the
MapNotify of the expected window (known by its process and title) arrives,
and the moment of its first drawing, from a DAMAGE object made on the window
when it was created: the map alone would not count work that a program puts
off until its first paint. Nothing is polled at coarse intervals. Prints
minimum, median and maximum of each figure.
"""

import argparse
import os
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display
from Xlib.ext import damage, xtest

# The display tests' driver gives the one twips conversion and the window
# manager's close; input stays here, where nothing may wait between the
# click and the event that it is timed by.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "display"))
import xdriver  # noqa: E402
from program_texts import HELP_TITLE, MAIN_CLIENT, MAIN_TITLE, VERDICTS  # noqa: E402
from xdriver import px  # noqa: E402

DEADLINE = 20.0  # seconds for any one window to appear

# The titles of the windows that each figure waits for.
FLOOR_TITLE = "floor"
BOX_TITLE = VERDICTS["NonNumeric"].title  # "Validate" on the empty number box


VALIDAR, QUESESTO = "validar", "quesesto"


def button_centre(control):
    """The middle of a button of the main window on the screen, the window
    at its fixed place."""
    x, y = xdriver.control_centre(control)
    return px(MAIN_CLIENT[0] + x), px(MAIN_CLIENT[1] + y)


class Watcher:
    """Sees top-level windows being created, mapped and first drawn."""

    def __init__(self):
        self.d = display.Display()
        # Windows come and go while they are looked at; a BadWindow then is expected.
        self.d.set_error_handler(lambda error, request: None)
        if not self.d.has_extension("DAMAGE"):
            raise RuntimeError("the X server lacks the DAMAGE extension, which times the first drawing")
        self.d.damage_query_version()
        self.damage_notify = self.d.extension_event.DamageNotify
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.pid_atom = self.d.intern_atom("_NET_WM_PID")
        self.name_atom = self.d.intern_atom("_NET_WM_NAME")
        self.utf8_atom = self.d.intern_atom("UTF8_STRING")
        self.d.sync()
        self.mapped = set()
        self.painted = {}  # window id -> when its first drawing was seen

    def forget(self):
        """X reuses the window ids of a client that has gone."""
        self.mapped.clear()
        self.painted.clear()

    def _pid_of(self, window):
        try:
            prop = window.get_full_property(self.pid_atom, X.AnyPropertyType)
        except Exception:
            return None
        return prop.value[0] if prop and len(prop.value) else None

    def title(self, window):
        try:
            prop = window.get_full_property(self.name_atom, self.utf8_atom)
        except Exception:
            return None
        if prop is None:
            return None
        return prop.value.decode("utf-8") if isinstance(prop.value, bytes) else prop.value

    def _watch(self, window):
        try:
            window.change_attributes(event_mask=X.StructureNotifyMask)
        except Exception:
            pass  # already gone

    def _client_of(self, window, pid):
        """The window itself if it is one of `pid`'s, or the client of `pid`
        inside it when it is a window manager's frame."""
        if self._pid_of(window) == pid:
            return window
        try:
            children = window.query_tree().children
        except Exception:
            return None
        for child in children:
            if self._pid_of(child) == pid:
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

    def click(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.sync()

    def key(self, name):
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.sync()


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def cold_environment(tmp):
    """A fontconfig of the system's fonts whose cache is a new, empty folder."""
    cache = tempfile.mkdtemp(dir=tmp)
    conf = os.path.join(cache, "fonts.conf")
    with open(conf, "w") as f:
        f.write('<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd">'
                '<fontconfig><dir>/usr/share/fonts</dir><dir>/usr/local/share/fonts</dir>'
                '<cachedir>%s</cachedir><include ignore_missing="yes">/etc/fonts/conf.d</include>'
                '</fontconfig>' % cache)
    env = dict(os.environ, FONTCONFIG_FILE=conf, XDG_CACHE_HOME=cache)
    return env


def start_once(watcher, program, title, env):
    """Starts `program`; returns the process and the times from the start to
    the map and to the first drawing of its window titled `title`."""
    watcher.forget()
    t0 = time.monotonic()
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped, window = watcher.next_map(proc.pid, title)
    return proc, mapped - t0, watcher.first_paint(window) - t0


def stop(proc):
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def summary(values, unit, scale=1.0):
    return "%10.1f %10.1f %10.1f %s" % (min(values) * scale, statistics.median(values) * scale,
                                        max(values) * scale, unit)


def ratio(figures, key):
    return statistics.median(figures["ccvalidator"][key]) / statistics.median(figures["floor"][key])


def bus_environment(env, bus):
    """env with the given session bus, or with none. Without one, a bare Qt
    program autolaunches a bus through libdbus and leaves it running; the
    floor is told that there is none, as ccvalidator tells itself, so that
    neither pays for a daemon and the benchmark leaves none behind."""
    env = {k: v for k, v in env.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.address if bus else "disabled:"
    return env


def measure_startup(watcher, programs, runs, cold, tmp, bus):
    figures = {name: {"map": [], "paint": [], "rss": []} for name in programs}
    for _ in range(runs):
        for name, (program, title) in programs.items():
            env = bus_environment(cold_environment(tmp) if cold else dict(os.environ), bus)
            if name == "ccvalidator" and not bus:
                del env["DBUS_SESSION_BUS_ADDRESS"]  # it finds out itself
            proc, mapped, painted = start_once(watcher, program, title, env)
            time.sleep(0.5)  # idle on purpose: the figure is memory at rest
            figures[name]["rss"].append(rss_kib(proc.pid))
            stop(proc)
            figures[name]["map"].append(mapped)
            figures[name]["paint"].append(painted)
    return figures


def press(watcher, pid, button, title):
    """Clicks a button of the main window; returns the window that it brings
    up and the times from the click to its map and to its first drawing."""
    t0 = time.monotonic()
    watcher.click(*button_centre(button))
    mapped, window = watcher.next_map(pid, title)
    return window, mapped - t0, watcher.first_paint(window) - t0


def measure_response(watcher, program, presses):
    proc, _mapped, _painted = start_once(watcher, program, MAIN_TITLE, dict(os.environ))
    figures = {"box": ([], []), "help": ([], [])}
    desktop = xdriver.Desktop()
    try:
        time.sleep(0.5)
        for _ in range(presses):
            window, mapped, painted = press(watcher, proc.pid, VALIDAR, BOX_TITLE)
            figures["box"][0].append(mapped)
            figures["box"][1].append(painted)
            watcher.key("Return")
            watcher.next_unmap(window)
        for _ in range(presses):
            window, mapped, painted = press(watcher, proc.pid, QUESESTO, HELP_TITLE)
            figures["help"][0].append(mapped)
            figures["help"][1].append(painted)
            desktop.wm_close(window)
            watcher.next_unmap(window)
        return figures
    finally:
        desktop.close()
        stop(proc)


def report_startup(label, figures, programs, runs):
    print("\n%s %d runs each     min     median        max" % (label, runs))
    for name in programs:
        print("  %-12s exec to map     %s" % (name, summary(figures[name]["map"], "ms", 1000)))
        print("  %-12s exec to painted %s" % (name, summary(figures[name]["paint"], "ms", 1000)))
        print("  %-12s idle VmRSS      %s" % (name, summary(figures[name]["rss"], "KiB")))
    print("  ratio of medians: start-up %.2f to map, %.2f to painted; idle memory %.2f (goal: 1.05 or less)"
          % (ratio(figures, "map"), ratio(figures, "paint"), ratio(figures, "rss")))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()

    watcher = Watcher()
    programs = {"ccvalidator": (args.program, MAIN_TITLE), "floor": (args.floor, FLOOR_TITLE)}
    with tempfile.TemporaryDirectory() as tmp:
        # A desktop session has a session bus; ssh -X, xvfb-run and
        # containers have none.
        bus = xdriver.SessionBus(os.path.join(tmp, "bus"))
        try:
            for label, cold, session_bus in (("warm, with a session bus,", False, bus),
                                             ("cold, with a session bus,", True, bus),
                                             ("warm, without a session bus,", False, None),
                                             ("cold, without a session bus,", True, None)):
                report_startup(label, measure_startup(watcher, programs, args.runs, cold, tmp, session_bus),
                               programs, args.runs)
        finally:
            bus.stop()


    figures = measure_response(watcher, args.program, args.runs)
    print("\nresponse, %d presses each           min     median        max" % args.runs)
    for key, what, goal in (("box", "click Validate to box", 20), ("help", "click What's this? to help", 50)):
        mapped, painted = figures[key]
        print("  %-26s map     %s (goal: median %d ms or less)" % (what, summary(mapped, "ms", 1000), goal))
        print("  %-26s painted %s" % ("", summary(painted, "ms", 1000)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
