"""The real program under several X window managers, each on a private Xvfb
of 1280 x 1024, measured from outside as a user sees it: the main window's
client area, whether typing at start reaches the number box, the help
window's four outer margins at its first show and after a reopen, and the
time from the click on "What's this?" to the help window's map.

The outer rectangle is the client area with the frame that the manager
states in _NET_FRAME_EXTENTS, or else the manager's frame window around it
(its border included), or the client area itself where nothing frames it.
Run by bench/window_managers.sh, which builds the program first.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "display"))

from Xlib import X, XK, display, error  # noqa: E402
from Xlib.ext import xtest  # noqa: E402
from Xlib.protocol import event  # noqa: E402

from xdriver import FRAME_CORNER, HELP_TITLE, MAIN_CONTROLS, TITLE, VALID, px  # noqa: E402

SCREEN = (1280, 1024)
DEADLINE = 20.0
# name: the command, its environment, and whether it is an EWMH manager (one
# with a check window); the compositors without compositing, for which Xvfb
# has no GL.
MANAGERS = {
    "openbox": (["openbox", "--sm-disable"], {}, True),
    "mutter": (["mutter", "--x11", "--replace", "--sm-disable"], {}, True),
    "kwin_x11": (["kwin_x11", "--replace"], {"KWIN_COMPOSE": "N"}, True),
    "xfwm4": (["xfwm4", "--replace", "--compositor=off", "--sm-client-disable"], {}, True),
    "fluxbox": (["fluxbox"], {}, True),
    "twm": (["twm"], {}, False),
    "none": (None, {}, False),
}


def wait_until(probe, what, timeout=DEADLINE, poll=0.005):
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise RuntimeError(f"timed out waiting for {what}")
        time.sleep(poll)


def end(process):
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Session:
    """Xvfb, a window manager on it, and an Xlib connection to both."""

    def __init__(self, manager, work):
        self.work = work
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-dpi", "96",
             "-nolisten", "tcp"], pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            self.name = ":" + numbers.readline().strip()
        self.d = display.Display(self.name)
        self.root = self.d.screen().root
        home = os.path.join(work, "home")
        os.makedirs(home, exist_ok=True)
        self.env = dict(os.environ, DISPLAY=self.name, HOME=home, XDG_RUNTIME_DIR=self.runtime_dir())
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        command, manager_env, self.ewmh = MANAGERS[manager]
        self.wm = None
        if command:
            self.wm = subprocess.Popen(command, env=dict(self.env, **manager_env), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_until(self.managed, f"{manager} to manage the screen", poll=0.05)
        # The pointer out of the way of both windows, so that no manager
        # focuses a window because the pointer happens to be over it.
        self.move_pointer(SCREEN[0] - 2, SCREEN[1] - 2)

    def runtime_dir(self):
        path = os.path.join(self.work, "runtime")
        os.makedirs(path, mode=0o700, exist_ok=True)
        return path

    def close(self):
        end(self.wm)
        self.d.close()
        end(self.xvfb)

    def atom(self, name):
        return self.d.intern_atom(name)

    def prop(self, window, name):
        try:
            value = window.get_full_property(self.atom(name), X.AnyPropertyType)
        except error.XError:
            return None
        return None if value is None else value.value

    def managed(self):
        """A manager holds the root window's redirection, and an EWMH one has
        a check window that names itself."""
        refused = error.CatchError(error.BadAccess)
        self.root.change_attributes(event_mask=X.SubstructureRedirectMask, onerror=refused)
        self.d.sync()
        if not refused.get_error():
            self.root.change_attributes(event_mask=0)
            self.d.sync()
            return False
        if not self.ewmh:
            return True
        check = self.prop(self.root, "_NET_SUPPORTING_WM_CHECK")
        if not check:
            return False
        window = self.d.create_resource_object("window", check[0])
        return list(self.prop(window, "_NET_SUPPORTING_WM_CHECK") or []) == [check[0]]

    # The program's windows.

    def top_levels(self, pid):
        """Our client windows: children of the root or of a frame window."""
        found = []

        def walk(window, depth):
            try:
                children = window.query_tree().children
            except error.XError:
                return
            for child in children:
                value = self.prop(child, "_NET_WM_PID")
                if value is not None and len(value) and int(value[0]) == pid:
                    found.append(child)
                elif depth < 3:
                    walk(child, depth + 1)
        walk(self.root, 0)
        return found

    def title(self, window):
        value = self.prop(window, "_NET_WM_NAME")
        return value.decode() if isinstance(value, bytes) else value

    def viewable(self, window):
        try:
            return window.get_attributes().map_state == X.IsViewable
        except error.XError:
            return False

    def windows(self, pid, title, shown=True):
        return [w for w in self.top_levels(pid) if self.title(w) == title and self.viewable(w) == shown]

    def client_rect(self, window):
        geometry = window.get_geometry()
        origin = self.root.translate_coords(window, 0, 0)
        return origin.x, origin.y, geometry.width, geometry.height

    def outer_rect(self, window):
        x, y, width, height = self.client_rect(window)
        extents = self.prop(window, "_NET_FRAME_EXTENTS") if self.ewmh else None
        if extents is not None and len(extents) == 4:
            left, right, top, bottom = (int(v) for v in extents)
            return x - left, y - top, width + left + right, height + top + bottom
        frame = window
        while True:
            tree = frame.query_tree()
            if tree.parent.id == self.root.id:
                break
            frame = tree.parent
        geometry = frame.get_geometry()
        border = geometry.border_width
        return geometry.x, geometry.y, geometry.width + 2 * border, geometry.height + 2 * border

    def margins(self, window):
        x, y, width, height = self.outer_rect(window)
        return x, SCREEN[0] - x - width, y, SCREEN[1] - y - height

    def focused(self, window):
        focus = self.d.get_input_focus().focus
        return getattr(focus, "id", focus) == window.id

    # Input.

    def move_pointer(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        self.d.sync()

    def click(self, x, y):
        self.move_pointer(x, y)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.sync()
        return time.monotonic()

    def press(self, main, control):
        left, top, width, height = MAIN_CONTROLS[control]
        x, y, _, _ = self.client_rect(main)
        return self.click(x + px(FRAME_CORNER[0] + left + width // 2), y + px(FRAME_CORNER[1] + top + height // 2))

    def key(self, keysym):
        keycode = self.d.keysym_to_keycode(keysym)
        xtest.fake_input(self.d, X.KeyPress, keycode)
        xtest.fake_input(self.d, X.KeyRelease, keycode)
        self.d.sync()

    def type_digits(self, digits):
        for digit in digits:
            self.key(ord(digit))  # Latin-1 keysyms are the code points

    def to_front(self, window):
        """Brings the window to the front with the focus, as a user does from a
        task bar, before a click on it: some managers take a click on a
        window without the focus only to focus it."""
        if self.ewmh:
            message = event.ClientMessage(window=window, client_type=self.atom("_NET_ACTIVE_WINDOW"),
                                          data=(32, [2, X.CurrentTime, 0, 0, 0]))
            self.root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            self.d.sync()
            wait_until(lambda: self.focused(window), "the window to take the focus", timeout=5)

    def close_window(self, window):
        """The close that every manager's close box sends: WM_DELETE_WINDOW."""
        message = event.ClientMessage(window=window, client_type=self.atom("WM_PROTOCOLS"),
                                      data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message)
        self.d.sync()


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


def measure(manager, program):
    with tempfile.TemporaryDirectory() as work:
        session = Session(manager, work)
        process = None
        try:
            process = subprocess.Popen([program], env=session.env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            pid = process.pid
            main = wait_until(lambda: (session.windows(pid, TITLE) or [None])[0], "the main window")
            place = settled(lambda: session.client_rect(main))
            # The focus: type at once, then press Validate.
            try:
                wait_until(lambda: session.focused(main), "the focus", timeout=2)
            except RuntimeError:
                pass
            session.type_digits(VALID)
            session.press(main, "validar")
            box = wait_until(lambda: next((w for w in session.top_levels(pid) if session.viewable(w)
                                           and session.title(w) not in (TITLE, HELP_TITLE)), None), "a verdict")
            focus = "yes" if session.title(box) == "Buy with this!!!" else f"no ({session.title(box)})"
            wait_until(lambda: session.focused(box), "the verdict box to take the focus", timeout=5)
            session.key(XK.XK_Return)
            wait_until(lambda: not session.viewable(box), "the verdict box to close", timeout=5)
            session.to_front(main)

            # The first show: the help window loaded hidden at start.
            hidden = wait_until(lambda: (session.windows(pid, HELP_TITLE, shown=False) or [None])[0],
                                "the hidden help window")
            clicked = session.press(main, "quesesto")
            wait_until(lambda: session.viewable(hidden), "the help window's map", poll=0.0002)
            first = (time.monotonic() - clicked) * 1000, settled(lambda: session.margins(hidden))

            # A reopen: closed, then loaded and shown by one press; the new
            # window is one that the program creates on the root window.
            session.close_window(hidden)
            wait_until(lambda: not session.windows(pid, HELP_TITLE), "the help window to close")
            session.to_front(main)
            session.root.change_attributes(event_mask=X.SubstructureNotifyMask)
            session.d.sync()
            while session.d.pending_events():
                session.d.next_event()
            clicked = session.press(main, "quesesto")
            created = []

            def shown():
                while session.d.pending_events():
                    note = session.d.next_event()
                    if note.type == X.CreateNotify:
                        created.append(note.window)
                return next((w for w in created if session.title(w) == HELP_TITLE and session.viewable(w)), None)
            again = wait_until(shown, "the reopened help window's map", poll=0.0002)
            reopened = (time.monotonic() - clicked) * 1000, settled(lambda: session.margins(again))

            # The help window may cover "Exit".
            session.close_window(again)
            wait_until(lambda: not session.windows(pid, HELP_TITLE), "the help window to close")
            session.to_front(main)
            session.press(main, "salir")
            try:
                status = process.wait(DEADLINE)
            except subprocess.TimeoutExpired:
                status = "still running"
            return place, focus, first, reopened, status
        finally:
            end(process)
            session.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("managers", nargs="*", default=list(MANAGERS))
    args = parser.parse_args()
    print(f"{'manager':10} {'main client':>18} {'focus':>6}  "
          f"{'first show: l r t b':>22} {'ms':>6}  {'reopen: l r t b':>22} {'ms':>6}  exit")
    for manager in args.managers:
        command, _, _ = MANAGERS[manager]
        if command and not shutil.which(command[0]):
            print(f"{manager:10} not installed")
            continue
        place, focus, (first_ms, first), (again_ms, again), status = measure(manager, args.program)
        print(f"{manager:10} {str(place):>18} {focus:>6}  {str(first):>22} {first_ms:6.1f}  "
              f"{str(again):>22} {again_ms:6.1f}  {status}", flush=True)


if __name__ == "__main__":
    main()
