"""Drives the real ccvalidator on a real X display, as a user would: the
one driver of the display tests, the private displays (private_display.py)
and the benchmarks.

Keys and clicks go through XTEST, so they travel the same road as a user's;
what the window manager knows (titles, icons, frames, focus, state) is read
from the EWMH properties that the window manager and Qt keep on the windows,
and from the manager's frame window where it keeps none. Every wait is a
poll with a deadline, so a slow machine only makes a test slower.
"""

import collections
import ctypes
import contextlib
import os
import re
import select
import shutil
import struct
import subprocess
import threading
import time
import unittest
import zlib

from Xlib import X, XK, Xatom, display, error
from Xlib.ext import xtest
from Xlib.protocol import event

from program_texts import HELP_TITLE, MAIN_TITLE, TWIPS_PER_PIXEL, client_place

VALID = "4539451203987356"


def control_centre(control):
    """The middle of one of the main window's controls, in twips of its client area."""
    left, top, width, height = client_place(control)
    return left + width // 2, top + height // 2

# Waits long enough for a loaded two-core machine; a pass never waits this long.
DEADLINE = 20.0
POLL = 0.02


def px(twips):
    """Twips to whole pixels, rounded to the nearest, a half away from zero."""
    sign = -1 if twips < 0 else 1
    return sign * int(abs(twips) / TWIPS_PER_PIXEL + 0.5)


# The least contrast against black of a line or boundary that is plainly
# visible (the 3 : 1 that WCAG asks of the parts of a control).
VISIBLE_CONTRAST = 3.0


def contrast_with_black(rgb):
    """The WCAG contrast ratio of a colour against black."""
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    red, green, blue = (linear(c) for c in rgb)
    return (0.2126 * red + 0.7152 * green + 0.0722 * blue + 0.05) / 0.05


def wait_until(probe, what, timeout=DEADLINE, poll=POLL):
    """Polls probe until it gives a true value, and returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(poll)


def gtk_desktop(environment, config, font=None, theme=None, qt_gtk_theme=False):
    """`environment` as a GTK desktop (GNOME) gives it to a program that it
    starts, with GTK's settings in the folder `config`, which the caller
    makes and removes: the font (for example "DejaVu Sans 48") and the GTK
    theme if given. Qt would read them through its GTK 3 platform theme, and
    the program reads them itself; with qt_gtk_theme the user names Qt's."""
    environment = dict(environment, XDG_CURRENT_DESKTOP="GNOME", XDG_CONFIG_HOME=config,
                       # GTK's accessibility bridge would start the session's
                       # accessibility bus and announce it on the root window,
                       # where the display's later tests would find it.
                       NO_AT_BRIDGE="1")
    environment.pop("QT_QPA_PLATFORMTHEME", None)
    if qt_gtk_theme:
        environment["QT_QPA_PLATFORMTHEME"] = "gtk3"
    os.makedirs(os.path.join(config, "gtk-3.0"))
    with open(os.path.join(config, "gtk-3.0", "settings.ini"), "w") as settings:
        settings.write("[Settings]\n" + (f"gtk-font-name={font}\n" if font else ""))
    if theme:
        environment["GTK_THEME"] = theme
    return environment


def program_path():
    """The built ccvalidator that the test runs, as CMake names it."""
    path = os.environ.get("CCV_PROGRAM")
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError(f"CCV_PROGRAM must name the built ccvalidator, not {path!r}")
    return path


# A rectangle on the screen, in pixels; equal to the tuple of its four numbers.
Rect = collections.namedtuple("Rect", "x y width height")


def write_png(path, width, height, rgb):
    """Writes 8-bit RGB rows, top to bottom, as a PNG file."""
    stride = width * 3
    raw = b"".join(b"\0" + rgb[row * stride:(row + 1) * stride] for row in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


class Display:
    """An X display as a user meets it, read and driven from outside through
    one connection: the windows, their frames and the focus as the window
    manager keeps them (EWMH where the manager keeps it, the frame window
    where it does not), and keys and clicks through XTEST."""

    def __init__(self, name):
        self.name = name
        self.d = display.Display(name)
        if not self.d.has_extension("XTEST"):
            raise RuntimeError(f"the X server on {name} lacks the XTEST extension")
        self.root = self.d.screen().root

    def close(self):
        self.d.close()

    # Properties.

    def atom(self, name):
        return self.d.intern_atom(name)

    def prop(self, window, name, kind=X.AnyPropertyType):
        try:
            prop = window.get_full_property(self.atom(name), kind)
        except error.XError:  # the window went away
            return None
        return None if prop is None else prop.value

    def title(self, window):
        value = self.prop(window, "_NET_WM_NAME", self.atom("UTF8_STRING"))
        if value is None:
            return None
        return value.decode("utf-8") if isinstance(value, bytes) else value

    def pid(self, window):
        value = self.prop(window, "_NET_WM_PID")
        return int(value[0]) if value is not None and len(value) else None

    def supports(self, name):
        """Whether the window manager lists the EWMH atom as one that it supports."""
        return self.atom(name) in (self.prop(self.root, "_NET_SUPPORTED") or [])

    def client_list(self):
        value = self.prop(self.root, "_NET_CLIENT_LIST")
        return [self.d.create_resource_object("window", xid) for xid in (value or [])]

    def is_viewable(self, window):
        try:
            return window.get_attributes().map_state == X.IsViewable
        except error.XError:
            return False

    def top_levels(self, pid):
        """The client windows of process pid, managed or not: children of the
        root or of a frame window, found without EWMH."""
        found = []

        def walk(window, depth):
            try:
                children = window.query_tree().children
            except error.XError:
                return
            for child in children:
                if self.pid(child) == pid:
                    found.append(child)
                elif depth < 3:
                    walk(child, depth + 1)
        walk(self.root, 0)
        return found

    def screen_size(self):
        screen = self.d.screen()
        return screen.width_in_pixels, screen.height_in_pixels

    def client_rect(self, window):
        """The window's own area (inside the frame), in root coordinates."""
        geometry = window.get_geometry()
        origin = self.root.translate_coords(window, 0, 0)
        return Rect(origin.x, origin.y, geometry.width, geometry.height)

    def frame_extents(self, window):
        """Left, right, top and bottom widths of the frame around the window."""
        value = self.prop(window, "_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in value) if value is not None and len(value) == 4 else None

    def frame(self, window):
        """The child of the root window that holds the client: the manager's
        frame window, or the client itself where nothing frames it."""
        while (parent := window.query_tree().parent).id != self.root.id:
            window = parent
        return window

    def above(self, upper, lower):
        """Whether the window `upper` stands in front of `lower`."""
        order = [child.id for child in self.root.query_tree().children]  # from the bottom up
        return order.index(self.frame(upper).id) > order.index(self.frame(lower).id)

    def outer_rect(self, window):
        """The window with its frame: the frame that the manager states in
        _NET_FRAME_EXTENTS, or else the manager's frame window around it (its
        border included), or the window itself where nothing frames it."""
        client = self.client_rect(window)
        extents = self.frame_extents(window)
        if extents is not None:
            left, right, top, bottom = extents
            return Rect(client.x - left, client.y - top, client.width + left + right, client.height + top + bottom)
        geometry = self.frame(window).get_geometry()
        border = geometry.border_width
        return Rect(geometry.x, geometry.y, geometry.width + 2 * border, geometry.height + 2 * border)

    def margins(self, window, area=None):
        """Left, right, top and bottom, from the window's outer rectangle to
        the edges of `area` (x, y, width, height), the whole screen by default."""
        outer = self.outer_rect(window)
        area_x, area_y, area_width, area_height = area or (0, 0, *self.screen_size())
        return (outer.x - area_x, area_x + area_width - outer.x - outer.width,
                outer.y - area_y, area_y + area_height - outer.y - outer.height)

    def off_centre(self, window, area=None):
        """Why the window's outer rectangle is not centred on `area` (the
        screen by default); None when its margins left and right, and above
        and below, differ by a pixel at most."""
        left, right, top, bottom = self.margins(window, area)
        outer = self.outer_rect(window)
        if abs(left - right) > 1:
            return f"outer {outer} is not centred across: margins left {left}, right {right}"
        if abs(top - bottom) > 1:
            return f"outer {outer} is not centred down: margins top {top}, bottom {bottom}"
        return None

    def wait_centred(self, window, when, area=None):
        """Returns once the window stands centred on `area`, at once or a
        moment later: where the manager tells the frame only once it has
        framed the window, the program centres the window again then. Fails
        with where it stands when it does not in time."""
        try:
            wait_until(lambda: self.off_centre(window, area) is None, f"the window to stand centred, {when}")
        except AssertionError:
            raise AssertionError(f"{when}: {self.off_centre(window, area)}, still {DEADLINE:g} s later") from None

    def stacking(self):
        """The ids of the managed windows, from the bottom to the top."""
        return [int(xid) for xid in self.prop(self.root, "_NET_CLIENT_LIST_STACKING") or []]

    def icons(self, window):
        """The images of the window's _NET_WM_ICON: (width, height) -> ARGB pixels."""
        value = self.prop(window, "_NET_WM_ICON", self.atom("CARDINAL"))
        images, i = {}, 0
        while value is not None and i + 2 <= len(value):
            width, height = int(value[i]), int(value[i + 1])
            images[(width, height)] = tuple(value[i + 2:i + 2 + width * height])
            i += 2 + width * height
        return images

    def wm_state(self, window):
        value = self.prop(window, "_NET_WM_STATE")
        return {self.d.get_atom_name(a) for a in (value or [])}

    def atoms(self, window, name):
        """The names of the atoms in a property, such as _NET_WM_WINDOW_TYPE."""
        value = self.prop(window, name)
        return [self.d.get_atom_name(a) for a in (value or [])]

    def transient_for(self, window):
        value = self.prop(window, "WM_TRANSIENT_FOR")
        return int(value[0]) if value is not None and len(value) else None

    def motif_hints(self, window):
        """The flags, functions and decorations of _MOTIF_WM_HINTS, or None."""
        value = self.prop(window, "_MOTIF_WM_HINTS")
        return tuple(int(v) for v in value[:3]) if value is not None and len(value) >= 3 else None

    def active_window(self):
        value = self.prop(self.root, "_NET_ACTIVE_WINDOW")
        return int(value[0]) if value is not None and len(value) else None

    def focus_window(self):
        return self.d.get_input_focus().focus

    def has_focus(self, window):
        """Whether the keyboard goes to window, as the server sees it and, where
        the window manager keeps an active window, the manager too."""
        focus = self.focus_window()
        if getattr(focus, "id", focus) != window.id:
            return False
        return not self.supports("_NET_ACTIVE_WINDOW") or self.active_window() == window.id

    # Input, as a user gives it.

    def _keycode(self, keysym):
        keycode = self.d.keysym_to_keycode(keysym)
        if not keycode:
            raise ValueError(f"no key gives keysym {keysym:#x}")
        return keycode, self.d.keycode_to_keysym(keycode, 0) != keysym

    def _fake(self, kind, detail=0, **where):
        xtest.fake_input(self.d, kind, detail, **where)

    def key(self, name, *modifiers):
        """Presses and releases the key of a keysym name, e.g. "Tab", with modifiers held."""
        keysym = XK.string_to_keysym(name)
        if not keysym:
            raise ValueError(f"unknown keysym name {name!r}")
        self._press(keysym, [self._keycode(XK.string_to_keysym(m))[0] for m in modifiers])

    @contextlib.contextmanager
    def held(self, name):
        """Holds a key down over the keys pressed meanwhile, as a user holds
        a modifier until the program has answered."""
        keycode = self._keycode(XK.string_to_keysym(name))[0]
        self._fake(X.KeyPress, keycode)
        self.d.sync()
        try:
            yield
        finally:
            self._fake(X.KeyRelease, keycode)
            self.d.sync()

    def type_text(self, text):
        """Types printable ASCII, one key a character, Shift where the character needs it."""
        for char in text:
            if not " " <= char <= "~":
                raise ValueError(f"type_text types printable ASCII only, not {char!r}")
            self._press(ord(char), [])  # Latin-1 keysyms are the code points

    def _press(self, keysym, held):
        keycode, shifted = self._keycode(keysym)
        if shifted:
            held = held + [self._keycode(XK.XK_Shift_L)[0]]
        for modifier in held:
            self._fake(X.KeyPress, modifier)
        self._fake(X.KeyPress, keycode)
        self._fake(X.KeyRelease, keycode)
        for modifier in reversed(held):
            self._fake(X.KeyRelease, modifier)
        self.d.sync()

    def click(self, x, y, button=1):
        """A click, left unless told, at a point of the screen; returns, once
        the window manager has let it through to the window, the moment of
        the press."""
        self._fake(X.MotionNotify, x=x, y=y)
        pressed = time.monotonic()
        self._fake(X.ButtonPress, button)
        self._fake(X.ButtonRelease, button)
        self.d.sync()
        # Polled often: a benchmark times what the click brings up from the press.
        wait_until(self._pointer_free, "the window manager to let the click through", poll=0.001)
        return pressed

    def _pointer_free(self):
        """Whether no client holds the pointer: a window manager that grabs
        the button to focus and raise a window holds the click until it
        replays it, while keys pass at once, so that keys typed after a
        click could reach the program before the click. Every manager lets
        go in the end; not every one answers a request that would mark its
        progress (KWin answers no _NET_REQUEST_FRAME_EXTENTS)."""
        status = self.root.grab_pointer(False, 0, X.GrabModeAsync, X.GrabModeAsync, X.NONE, X.NONE, X.CurrentTime)
        if status != X.GrabSuccess:
            return False
        self.d.ungrab_pointer(X.CurrentTime)
        self.d.sync()
        return True

    def move_pointer(self, x, y):
        """Moves the pointer to a point of the screen, as a user's mouse does."""
        self._fake(X.MotionNotify, x=x, y=y)
        self.d.sync()

    def press(self, main, control, scale=1):
        """Clicks the middle of one of the main window's buttons, drawn at Qt's
        scale factor `scale`; returns the moment of the press."""
        client = self.client_rect(main)
        x, y = control_centre(control)
        return self.click(client.x + round(px(x) * scale), client.y + round(px(y) * scale))

    # What the window manager does for a user.

    def send_to_root(self, window, message, data):
        data = (list(data) + [0] * 5)[:5]
        note = event.ClientMessage(window=window, client_type=self.atom(message), data=(32, data))
        self.root.send_event(note, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.d.sync()

    def activate(self, window):
        """Brings a window to the front and gives it the focus, as a user does
        from a task bar."""
        self.send_to_root(window, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0])

    def raise_window(self, window):
        """Brings the window in front of the others, as a user does from its
        title bar; a manager that keeps the stacking order is asked to."""
        window.configure(stack_mode=X.Above)
        self.d.sync()

    def to_front(self, window):
        """Brings the window to the front with the focus, where the manager
        can, before a click on it: some managers take a click on a window
        without the focus only to focus it."""
        if self.supports("_NET_ACTIVE_WINDOW"):
            self.activate(window)
            wait_until(lambda: self.has_focus(window), "the window to take the focus", timeout=5)

    def wm_close(self, window):
        """The window manager's close, as its close box does it."""
        self.send_to_root(window, "_NET_CLOSE_WINDOW", [X.CurrentTime, 2])

    def close_window(self, window):
        """The close that every manager's close box sends, sent without one:
        WM_DELETE_WINDOW."""
        message = event.ClientMessage(window=window, client_type=self.atom("WM_PROTOCOLS"),
                                      data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message)
        self.d.sync()

    def maximise(self, window):
        self.send_to_root(window, "_NET_WM_STATE", [
            1,  # add
            self.atom("_NET_WM_STATE_MAXIMIZED_VERT"), self.atom("_NET_WM_STATE_MAXIMIZED_HORZ"),
            2])  # on a user's behalf

    def move_resize(self, window, x, y, width=None, height=None):
        """Moves the frame's top-left corner to (x, y), as a user drags it; sets the
        client size too when given."""
        flags = 1 | 1 << 8 | 1 << 9 | 2 << 12  # north-west gravity, x and y, from a user
        if width is not None:
            flags |= 1 << 10 | 1 << 11
        self.send_to_root(window, "_NET_MOVERESIZE_WINDOW", [flags, x, y, width or 0, height or 0])

    # The clipboard.

    def clear_clipboard(self):
        """Leaves the CLIPBOARD without an owner, so that the next owner is the
        one that copied after this: a window of the test takes it and goes."""
        clipboard = self.atom("CLIPBOARD")
        holder = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        holder.set_selection_owner(clipboard, X.CurrentTime)
        holder.destroy()
        self.d.sync()
        if self.d.get_selection_owner(clipboard) != X.NONE:
            raise AssertionError("the CLIPBOARD kept an owner after the test's window went")

    def clipboard_text(self, timeout=DEADLINE):
        """The CLIPBOARD selection converted to UTF-8 text, read as a pasting client would."""
        clipboard = self.atom("CLIPBOARD")
        wait_until(lambda: self.d.get_selection_owner(clipboard) != X.NONE, "an owner of the CLIPBOARD")
        receiver = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        target, into = self.atom("UTF8_STRING"), self.atom("CCV_CLIPBOARD")
        try:
            receiver.convert_selection(clipboard, target, into, X.CurrentTime)
            self.d.flush()
            deadline = time.monotonic() + timeout
            while True:
                while self.d.pending_events():
                    note = self.d.next_event()
                    if note.type == X.SelectionNotify and note.requestor.id == receiver.id:
                        if note.property == X.NONE:
                            raise AssertionError("the CLIPBOARD owner refused to give UTF-8 text")
                        value = receiver.get_full_property(into, X.AnyPropertyType).value
                        return value.decode("utf-8") if isinstance(value, bytes) else value
                if time.monotonic() > deadline:
                    raise AssertionError(f"timed out after {timeout:g} s waiting for the CLIPBOARD text")
                select.select([self.d.fileno()], [], [], POLL)
        finally:
            receiver.destroy()
            self.d.sync()

    # Screenshots.

    def pixels(self, rect):
        """What the screen shows inside rect, clipped to the screen: its
        place and size, and its pixels as RGB bytes, row by row."""
        width, height = self.screen_size()
        x0, y0 = max(rect.x, 0), max(rect.y, 0)
        x1, y1 = min(rect.x + rect.width, width), min(rect.y + rect.height, height)
        formats = {f.depth: f.bits_per_pixel for f in self.d.display.info.pixmap_formats}
        if self.d.screen().root_depth != 24 or formats.get(24) != 32 or self.d.display.info.image_byte_order != X.LSBFirst:
            raise RuntimeError("screenshots expect a 24-bit screen stored as 32-bit little-endian pixels")
        pixels = self.root.get_image(x0, y0, x1 - x0, y1 - y0, X.ZPixmap, 0xFFFFFFFF).data
        rgb = bytearray(len(pixels) // 4 * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = pixels[2::4], pixels[1::4], pixels[0::4]
        return Rect(x0, y0, x1 - x0, y1 - y0), bytes(rgb)

    def pixel(self, x, y):
        """The RGB triple that the screen shows at (x, y)."""
        return tuple(self.pixels(Rect(x, y, 1, 1))[1])

    def screenshot(self, path, rect=None):
        """Saves what the screen shows inside rect (the whole screen by default) as a PNG."""
        if rect is None:
            rect = Rect(0, 0, *self.screen_size())
        shown, rgb = self.pixels(rect)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_png(path, shown.width, shown.height, rgb)
        return path


class Desktop(Display):
    """The X display of the tests (DISPLAY) and the window manager on it."""

    def __init__(self):
        name = os.environ.get("DISPLAY")
        if not name:
            raise RuntimeError("DISPLAY is unset: the display tests need a real X display with a "
                               "window manager; run them through ./test.sh, which starts Xvfb and openbox")
        super().__init__(name)
        wait_until(lambda: self.prop(self.root, "_NET_SUPPORTING_WM_CHECK"), f"a window manager on {name}")


PR_SET_CHILD_SUBREAPER = 36  # <linux/prctl.h>


class ClipboardOwner:
    """A client of the test's own that holds the CLIPBOARD (or another
    selection, such as the PRIMARY that a middle click pastes) with a text,
    as the program that a user copied from does, and gives it as UTF-8 text
    to whoever pastes, from a thread and a connection of its own, until it
    stops or another client takes the selection."""

    TEXT_TARGETS = ("UTF8_STRING", "text/plain;charset=utf-8", "TEXT", "STRING")

    def __init__(self, text, selection="CLIPBOARD"):
        if not text.isascii():
            raise ValueError("ClipboardOwner offers ASCII text, which STRING also holds")
        self.d = display.Display(os.environ["DISPLAY"])
        self.data = text.encode("ascii")
        self.clipboard = self.d.intern_atom(selection)
        self.targets_atom = self.d.intern_atom("TARGETS")
        self.text_targets = [self.d.intern_atom(name) for name in self.TEXT_TARGETS]
        self.window = self.d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.window.set_selection_owner(self.clipboard, X.CurrentTime)
        self.d.sync()
        if self.d.get_selection_owner(self.clipboard).id != self.window.id:
            self.d.close()
            raise AssertionError(f"the test's window could not take the {selection}")
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while not self.stopping.is_set():
            select.select([self.d.fileno()], [], [], POLL)
            while self.d.pending_events():
                request = self.d.next_event()
                if request.type == X.SelectionRequest:
                    self._answer(request)

    def _answer(self, request):
        # A client of before ICCCM 2 names no property: the target stands in.
        into = request.property or request.target
        if request.target == self.targets_atom:
            request.requestor.change_property(into, Xatom.ATOM, 32, [self.targets_atom, *self.text_targets])
        elif request.target in self.text_targets:
            request.requestor.change_property(into, request.target, 8, self.data)
        else:
            into = X.NONE
        request.requestor.send_event(event.SelectionNotify(
            time=request.time, requestor=request.requestor, selection=request.selection,
            target=request.target, property=into))
        self.d.flush()

    def stop(self):
        self.stopping.set()
        self.thread.join()
        self.window.destroy()
        self.d.close()


def become_subreaper():
    """Makes this process the parent of its orphaned descendants, so that
    none that outlives its own parent is lost to init."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER) failed")


def command_of(pid):
    """A process's command line, for a message."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return f"process {pid}, gone meanwhile"


def runs(pid, path):
    """Whether the process runs the program file at path."""
    try:
        return os.readlink(f"/proc/{pid}/exe") == os.path.realpath(path)
    except OSError:
        return False

# A variable that a test puts in the environment of what it starts, so that
# whatever that starts in turn, under any name, is found by it.
MARKER = "CCV_TEST_MARKER"


def marked(marker):
    """The processes whose environment holds MARKER with this value."""
    found = []
    needle = f"{MARKER}={marker}".encode()
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/environ", "rb") as environ:
                    if needle in environ.read().split(b"\0"):
                        found.append(int(entry))
            except OSError:
                continue  # it ended meanwhile, or is another user's
    return found

def children_of(pid):
    """The processes whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rpartition(")")[2].split()
            except OSError:
                continue  # it ended meanwhile
            if int(fields[1]) == pid:
                found.append(int(entry))
    return found


class SessionBus:
    """A private session bus, as a desktop session starts one for its programs.

    What the bus starts on demand (the accessibility bus launcher among them)
    inherits its environment: `env` is that of the session that the bus
    serves, so that a bus of a private display announces nothing on the
    display of the suite."""

    def __init__(self, directory, env=None):
        daemon = shutil.which("dbus-daemon")
        if daemon is None:
            raise AssertionError("dbus-daemon is not installed: "
                                 "install the package dbus-daemon (./test.sh does)")
        os.mkdir(directory)
        self.process = subprocess.Popen(
            [daemon, "--session", "--nofork", "--print-address", f"--address=unix:dir={directory}"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        deadline = time.monotonic() + DEADLINE
        while not select.select([self.process.stdout], [], [], 0.1)[0]:
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise AssertionError("dbus-daemon gave no bus address")
        self.address = self.process.stdout.readline().strip()
        found = re.search(r"unix:path=([^,;]+)", self.address)
        if not found:
            self.stop()
            raise AssertionError(f"dbus-daemon gave no socket path but {self.address!r}")
        self.path = found.group(1).encode()

    def stop(self):
        end(self.process)
        self.process.stdout.close()


def screenshot_path(name):
    directory = os.environ.get("CCV_SCREENSHOTS") or os.path.join(os.getcwd(), "screenshots")
    return os.path.join(directory, name + ".png")


def end(process):
    """Ends a process that a test started, if it still runs: politely first."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(5)


class Program:
    """One run of ccvalidator and its top-level windows on a Display."""

    def __init__(self, display, path, environment=None, arguments=()):
        self.display = display
        self.process = subprocess.Popen([path, *arguments], stdin=subprocess.DEVNULL, env=environment)
        self.pid = self.process.pid  # the one that the windows name as theirs

    def running(self):
        return self.process.poll() is None

    def _alive(self, what):
        if not self.running():
            raise AssertionError(f"ccvalidator ended with status {self.process.returncode} "
                                 f"while the test waited for {what}")

    def windows(self):
        """Our mapped top-level windows: where the window manager keeps a
        client list and states frames, those that it manages and has framed,
        in its order; elsewhere every mapped client window of ours."""
        d = self.display
        if d.supports("_NET_CLIENT_LIST") and d.supports("_NET_FRAME_EXTENTS"):
            return [w for w in d.client_list()
                    if d.pid(w) == self.pid and d.is_viewable(w) and d.frame_extents(w) is not None]
        return [w for w in d.top_levels(self.pid) if d.is_viewable(w)]

    def windows_titled(self, title):
        return [w for w in self.windows() if self.display.title(w) == title]

    def wait_window(self, title, timeout=DEADLINE):
        """A mapped top-level window of ours with this title, once there is one."""
        what = f"a window titled {title!r}"

        def probe():
            self._alive(what)
            found = self.windows_titled(title)
            return found[0] if found else None
        return wait_until(probe, what, timeout)

    def wait_hidden_window(self, title, timeout=DEADLINE):
        """A window of ours with this title that is not mapped, such as the
        help window that the program loads hidden at start."""
        what = f"a hidden window titled {title!r}"

        def probe():
            self._alive(what)
            return next((w for w in self.display.top_levels(self.pid)
                         if self.display.title(w) == title and not self.display.is_viewable(w)), None)
        return wait_until(probe, what, timeout)

    def wait_new_window(self, known, what, timeout=DEADLINE):
        """Our first mapped top-level window that is not among known."""
        known_ids = {w.id for w in known}

        def probe():
            self._alive(what)
            return next((w for w in self.windows() if w.id not in known_ids), None)
        return wait_until(probe, what, timeout)

    def wait_gone(self, window, what, timeout=DEADLINE):
        def probe():
            self._alive(what)
            return window.id not in {w.id for w in self.windows()}
        wait_until(probe, what, timeout)

    def wait_focus(self, window, what, timeout=DEADLINE):
        def probe():
            self._alive(what)
            return self.display.has_focus(window)
        wait_until(probe, what, timeout)

    def wait_exit(self, timeout=DEADLINE):
        """The exit status, once the process has ended."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"ccvalidator still runs {timeout:g} s later") from None

    def stop(self):
        """Ends the process if it still runs, so the next test starts clean."""
        end(self.process)


class ProgramTestCase(unittest.TestCase):
    """Each test starts its own ccvalidator and ends it, whatever happened."""

    @classmethod
    def setUpClass(cls):
        cls.path = program_path()
        cls.desktop = Desktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def press(self, main, control):
        """Clicks the middle of one of the main window's controls."""
        self.desktop.press(main, control)

    def to_front(self, program, main):
        """Brings the main window to the front, as a user would before using
        it, so that the help window cannot hide its controls."""
        self.desktop.activate(main)
        program.wait_focus(main, "the main window to come to the front")

    def press_main(self, program, main, control):
        self.to_front(program, main)
        self.press(main, control)

    def open_help(self, program, main):
        """Presses "What's this?"; returns the help window once it has the focus."""
        self.press_main(program, main, "quesesto")
        help_window = program.wait_window(HELP_TITLE)
        program.wait_focus(help_window, "the help window to take the keyboard focus")
        return help_window

    def assert_centred(self, window, when):
        """The window stands centred on the screen by the frame that the
        window manager states, at once or a moment later."""
        try:
            wait_until(lambda: self.desktop.frame_extents(window) is not None, "the frame extents")
        except AssertionError:
            self.fail(f"{when}: the window manager has put no frame extents on the window")
        try:
            self.desktop.wait_centred(window, when)
        except AssertionError as failure:
            self.fail(str(failure))

    def wait_box(self, program, known, what):
        """The message box that comes up beside the known windows, once it has
        the focus."""
        box = program.wait_new_window(known, what)
        program.wait_focus(box, f"{what} to take the keyboard focus")
        return box

    def validate(self, program, main, what):
        """Clicks "Validate"; returns the verdict box once it has the focus."""
        known = program.windows()
        self.press(main, "validar")
        return self.wait_box(program, known, what)

    def dismiss(self, program, box):
        self.desktop.key("Return")
        program.wait_gone(box, "the verdict box to close after Return")

    def start(self, environment=None, arguments=()):
        """Starts the program; returns it and its main window, shown and focused."""
        program = Program(self.desktop, self.path, environment, arguments)
        self.addCleanup(program.stop)
        main = program.wait_window(MAIN_TITLE)
        program.wait_focus(main, "the main window to take the keyboard focus")
        return program, main
