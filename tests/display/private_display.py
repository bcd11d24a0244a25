"""A private X display of its own for a test or a benchmark: Xvfb at
1280 x 1024 or another size, a window manager on it or none, and what a user does and sees
there, measured from outside. Unlike xdriver, which works on the shared
display under openbox, this assumes no EWMH: the outer rectangle of a window
is its client area with the frame that the manager states in
_NET_FRAME_EXTENTS, or else the manager's frame window around it (its border
included), or the client area itself where nothing frames it.
"""

import contextlib
import fcntl
import os
import subprocess
import time

from Xlib import X, display, error
from Xlib.ext import xtest
from Xlib.protocol import event

from xdriver import control_centre, end, px, wait_until

SCREEN = (1280, 1024)
# X servers of different kinds can take one display number when they start
# at the same moment: xsession.sh starts its servers under this lock, and so
# does this.
DISPLAYS_LOCK = os.path.join(os.environ.get("TMPDIR") or "/tmp", "ccvalidator-displays.lock")


@contextlib.contextmanager
def displays_locked():
    # Read-only, as another user's lock may be; Xvfb inherits no descriptor of it.
    lock = os.open(DISPLAYS_LOCK, os.O_RDONLY | os.O_CREAT, 0o666)
    try:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield
    finally:
        os.close(lock)


class PrivateDisplay:
    """Xvfb of `size`, the window manager that `command` starts (none if
    None), and an Xlib connection to both; `ewmh`: the manager keeps EWMH
    properties. Xvfb never resets: a reset when its last client leaves
    refuses whoever connects meanwhile, the window manager too."""

    def __init__(self, work, command=None, command_env=None, ewmh=False, name="the window manager", size=SCREEN):
        self.work = work
        self.size = size
        read, write = os.pipe()
        with displays_locked():
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{size[0]}x{size[1]}x24", "-dpi", "96",
                 "-nolisten", "tcp", "-noreset"], pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
        self.ewmh = ewmh
        self.wm = None
        if command:
            self.wm = subprocess.Popen(command, env=dict(self.env, **(command_env or {})), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_until(self.managed, f"{name} to manage the screen", poll=0.05)
        # The pointer out of the way of both windows, so that no manager
        # focuses a window because the pointer happens to be over it.
        self.move_pointer(size[0] - 2, size[1] - 2)

    def runtime_dir(self):
        path = os.path.join(self.work, "runtime")
        os.makedirs(path, mode=0o700, exist_ok=True)
        return path

    def close(self):
        if self.wm:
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
        """Some client has taken the root window's redirection, and an EWMH
        manager has a check window that names itself."""
        if not self.root.get_attributes().all_event_masks & X.SubstructureRedirectMask:
            return False
        if not self.ewmh:
            return True
        check = self.prop(self.root, "_NET_SUPPORTING_WM_CHECK")
        if not check:
            return False
        window = self.d.create_resource_object("window", check[0])
        return list(self.prop(window, "_NET_SUPPORTING_WM_CHECK") or []) == [check[0]]

    def supports(self, name):
        """Whether the manager lists the EWMH atom as one that it supports."""
        return self.ewmh and self.atom(name) in (self.prop(self.root, "_NET_SUPPORTED") or [])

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

    def frame(self, window):
        """The child of the root window that holds the client: the manager's
        frame window, or the client itself where nothing frames it."""
        while True:
            tree = window.query_tree()
            if tree.parent.id == self.root.id:
                return window
            window = tree.parent

    def above(self, upper, lower):
        """Whether the window `upper` stands in front of `lower`."""
        order = [child.id for child in self.root.query_tree().children]  # from the bottom up
        return order.index(self.frame(upper).id) > order.index(self.frame(lower).id)

    def outer_rect(self, window):
        x, y, width, height = self.client_rect(window)
        extents = self.prop(window, "_NET_FRAME_EXTENTS") if self.ewmh else None
        if extents is not None and len(extents) == 4:
            left, right, top, bottom = (int(v) for v in extents)
            return x - left, y - top, width + left + right, height + top + bottom
        geometry = self.frame(window).get_geometry()
        border = geometry.border_width
        return geometry.x, geometry.y, geometry.width + 2 * border, geometry.height + 2 * border

    def margins(self, window, area=None):
        """Left, right, top and bottom, from the outer rectangle to the edges
        of `area` (x, y, width, height), the whole screen by default."""
        x, y, width, height = self.outer_rect(window)
        area_x, area_y, area_width, area_height = area or (0, 0, *self.size)
        return x - area_x, area_x + area_width - x - width, y - area_y, area_y + area_height - y - height

    def wait_centred(self, window, when, area=None):
        """Returns once the outer margins left and right, and above and
        below, differ by a pixel at most; fails with them when they do not
        in time."""
        def centred():
            left, right, top, bottom = self.margins(window, area)
            return abs(left - right) <= 1 and abs(top - bottom) <= 1
        try:
            wait_until(centred, f"the window to stand centred, {when}")
        except AssertionError:
            margins = self.margins(window, area)
            raise AssertionError(f"{when}: outer margins left, right, top, bottom {margins}") from None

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

    def press(self, main, control, scale=1):
        """Clicks a button of the main window drawn at Qt's scale factor `scale`."""
        x, y, _, _ = self.client_rect(main)
        centre_x, centre_y = control_centre(control)
        return self.click(x + round(px(centre_x) * scale), y + round(px(centre_y) * scale))

    def key(self, keysym):
        keycode = self.d.keysym_to_keycode(keysym)
        xtest.fake_input(self.d, X.KeyPress, keycode)
        xtest.fake_input(self.d, X.KeyRelease, keycode)
        self.d.sync()

    def type_digits(self, digits):
        for digit in digits:
            self.key(ord(digit))  # Latin-1 keysyms are the code points

    def raise_window(self, window):
        """Brings the window in front of the others, as a user does from its
        title bar; a manager that keeps the stacking order is asked to."""
        window.configure(stack_mode=X.Above)
        self.d.sync()

    def to_front(self, window):
        """Brings the window to the front with the focus, as a user does from a
        task bar, before a click on it: some managers take a click on a
        window without the focus only to focus it."""
        if self.supports("_NET_ACTIVE_WINDOW"):
            self.send_to_root(window, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0, 0, 0])
            wait_until(lambda: self.focused(window), "the window to take the focus", timeout=5)

    def move(self, window, x, y):
        """Moves the window's outer top-left corner to (x, y) through an EWMH
        manager, as a user drags it."""
        flags = 1 | 1 << 8 | 1 << 9 | 2 << 12  # north-west gravity, x and y, from a user
        self.send_to_root(window, "_NET_MOVERESIZE_WINDOW", [flags, x, y, 0, 0])

    def send_to_root(self, window, message, data):
        note = event.ClientMessage(window=window, client_type=self.atom(message), data=(32, data))
        self.root.send_event(note, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.d.sync()

    def close_window(self, window):
        """The close that every manager's close box sends: WM_DELETE_WINDOW."""
        message = event.ClientMessage(window=window, client_type=self.atom("WM_PROTOCOLS"),
                                      data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message)
        self.d.sync()
