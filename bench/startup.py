"""Start-up, idle memory and response of ccvalidator against the floor.

Run on an X display with a window manager (bench/startup.sh sets one up).
Times come from X events: the script selects SubstructureNotify on the root,
sees each new top-level window of the started process as it is created, and
takes the moment its MapNotify arrives. Nothing is polled at coarse
intervals. Prints minimum, median and maximum of each figure.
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
from Xlib.ext import xtest

TWIPS_PER_PIXEL = 15
DEADLINE = 20.0  # seconds for any one window to appear


def px(twips):
    return (twips + TWIPS_PER_PIXEL // 2) // TWIPS_PER_PIXEL


# Centres of the two buttons on the screen: the main window's client area at
# (1488, 2460) twips, the frame at (120, 840) in it, each button in the frame.
CLIENT = (1488, 2460)
FRAME = (120, 840)
VALIDAR = (5400, 960, 1212, 372)
QUESESTO = (120, 1560, 1812, 372)


def button_centre(rect):
    left, top, width, height = rect
    return (px(CLIENT[0]) + px(FRAME[0]) + px(left) + px(width) // 2,
            px(CLIENT[1]) + px(FRAME[1]) + px(top) + px(height) // 2)


class Watcher:
    """Sees top-level windows of one process being created and mapped."""

    def __init__(self):
        self.d = display.Display()
        # Windows come and go while they are looked at; a BadWindow then is expected.
        self.d.set_error_handler(lambda error, request: None)
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.pid_atom = self.d.intern_atom("_NET_WM_PID")
        self.d.sync()
        self.mapped = set()

    def _pid_of(self, window):
        try:
            prop = window.get_full_property(self.pid_atom, X.AnyPropertyType)
        except Exception:
            return None
        return prop.value[0] if prop and len(prop.value) else None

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

    def next_map(self, pid, deadline=DEADLINE):
        """Waits for the next MapNotify of a window of `pid`; returns the
        time it arrived and the window."""
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            if not self.d.pending_events():
                # Block on the connection's socket instead of spinning.
                select.select([self.d.fileno()], [], [], 0.05)
                continue
            e = self.d.next_event()
            now = time.monotonic()
            if e.type == X.CreateNotify:
                self._watch(e.window)
            elif e.type == X.MapNotify:
                window = self._client_of(e.window, pid)
                # A client's map is seen twice: its own and its frame's.
                if window is not None and window.id not in self.mapped:
                    self.mapped.add(window.id)
                    self._watch(window)
                    return now, window
            elif e.type in (X.UnmapNotify, X.DestroyNotify):
                self.mapped.discard(e.window.id)
        raise TimeoutError("no window of process %d mapped within %.0f s" % (pid, deadline))

    def next_unmap(self, window, deadline=DEADLINE):
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            if not self.d.pending_events():
                select.select([self.d.fileno()], [], [], 0.05)
                # The unmap may have come before the window was watched.
                try:
                    if window.get_attributes().map_state == X.IsUnmapped:
                        self.mapped.discard(window.id)
                        return
                except Exception:
                    self.mapped.discard(window.id)
                    return  # destroyed
                continue
            e = self.d.next_event()
            if e.type in (X.UnmapNotify, X.DestroyNotify):
                self.mapped.discard(e.window.id)
                if e.window.id == window.id:
                    return
        raise TimeoutError("window did not go away")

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

    def close(self, window):
        from Xlib.protocol import event
        atom = self.d.intern_atom("_NET_CLOSE_WINDOW")
        ev = event.ClientMessage(window=window, client_type=atom,
                                 data=(32, [X.CurrentTime, 2, 0, 0, 0]))
        self.root.send_event(ev, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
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


def start_once(watcher, program, env):
    # X reuses the window ids of a client that has gone.
    watcher.mapped.clear()
    t0 = time.monotonic()
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped, window = watcher.next_map(proc.pid)
    return proc, mapped - t0, window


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


def measure_startup(watcher, programs, runs, cold, tmp):
    times = {name: [] for name in programs}
    memory = {name: [] for name in programs}
    for _ in range(runs):
        for name, program in programs.items():
            env = cold_environment(tmp) if cold else dict(os.environ)
            proc, elapsed, _window = start_once(watcher, program, env)
            time.sleep(0.5)  # idle on purpose: the figure is memory at rest
            memory[name].append(rss_kib(proc.pid))
            stop(proc)
            times[name].append(elapsed)
    return times, memory


def measure_response(watcher, program, presses):
    proc, _elapsed, _main = start_once(watcher, program, dict(os.environ))
    try:
        time.sleep(0.5)
        box, help_window = [], []
        for _ in range(presses):
            t0 = time.monotonic()
            watcher.click(*button_centre(VALIDAR))
            mapped, window = watcher.next_map(proc.pid)
            box.append(mapped - t0)
            watcher.key("Return")
            watcher.next_unmap(window)
        for _ in range(presses):
            t0 = time.monotonic()
            watcher.click(*button_centre(QUESESTO))
            mapped, window = watcher.next_map(proc.pid)
            help_window.append(mapped - t0)
            watcher.close(window)
            watcher.next_unmap(window)
        return box, help_window
    finally:
        stop(proc)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()

    watcher = Watcher()
    programs = {"ccvalidator": args.program, "floor": args.floor}
    with tempfile.TemporaryDirectory() as tmp:
        for label, cold in (("warm", False), ("cold", True)):
            times, memory = measure_startup(watcher, programs, args.runs, cold, tmp)
            print("\n%s start, %d runs each          min     median        max" % (label, args.runs))
            for name in programs:
                print("  %-12s exec to map  %s" % (name, summary(times[name], "ms", 1000)))
                print("  %-12s idle VmRSS   %s" % (name, summary(memory[name], "KiB")))
            t_ratio = statistics.median(times["ccvalidator"]) / statistics.median(times["floor"])
            m_ratio = statistics.median(memory["ccvalidator"]) / statistics.median(memory["floor"])
            print("  ratio of medians: start-up %.2f, idle memory %.2f (goal: 1.10 or less)"
                  % (t_ratio, m_ratio))

    box, help_window = measure_response(watcher, args.program, args.runs)
    print("\nresponse, %d presses each        min     median        max" % args.runs)
    print("  click Validate to box        %s (goal: median 20 ms or less)" % summary(box, "ms", 1000))
    print("  click What's this? to help   %s (goal: median 50 ms or less)" % summary(help_window, "ms", 1000))
    return 0


if __name__ == "__main__":
    sys.exit(main())
