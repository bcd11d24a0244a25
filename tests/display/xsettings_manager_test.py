"""What ScreenXSettings() reads on a real X display (printed by the test tool
xsettings_dump), each test on a display of its own: Debian's xsettingsd as
the desktop's manager, and owners of the manager's selection that write
what no manager should, or whose window vanishes while the settings are
read. Where it can tell, GTK 3 itself (python3-gi) reads the same display,
and what it kept must be what the reader kept. And the program itself
beside owners whose property Qt's own reader would read for ever.
"""

import json
import os
import queue
import random
import re
import resource
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

from Xlib import X, Xatom
from Xlib import display as xlib_display

from privacy_test import require_strace
from private_display import PrivateDisplay
from program_texts import MAIN_TITLE
from xdriver import DEADLINE, Program, end, program_path, wait_until

SELECTION = "_XSETTINGS_S0"
SETTINGS = "_XSETTINGS_SETTINGS"
# python-xlib sends no big request: a property is written in parts of this.
REQUEST_PART = 64 * 1024


def dump_path():
    path = os.environ.get("CCV_XSETTINGS_DUMP")
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError(f"CCV_XSETTINGS_DUMP must name the built xsettings_dump, not {path!r}")
    return path


def padded(data):
    return data + b"\xcc" * (-len(data) % 4)


def xsettings(entries, order="<", count=None):
    """An _XSETTINGS_SETTINGS property of (name, value) entries: an int, a
    str or bytes, or a (type, raw bytes) pair for an entry written as is."""
    body = b""
    for name, value in entries:
        name = name.encode() if isinstance(name, str) else name
        if isinstance(value, tuple):
            kind, raw = value
        elif isinstance(value, int):
            kind, raw = 0, struct.pack(order + "i", value)
        else:
            text = value.encode() if isinstance(value, str) else value
            kind, raw = 1, struct.pack(order + "I", len(text)) + padded(text)
        body += struct.pack(order + "BxH", kind, len(name)) + padded(name) + struct.pack(order + "I", 0) + raw
    count = len(entries) if count is None else count
    return struct.pack(order + "BxxxII", 1 if order == ">" else 0, 3, count) + body


class SelectionOwner:
    """A client of the display that owns the settings selection of `screen`
    (_XSETTINGS_S0 for the first) with a window of its own, on which it
    writes `data` as a property of `kind` in `format`, or writes none if
    data is None."""

    def __init__(self, name, data=None, kind=SETTINGS, format=8, screen=0):
        self.d = xlib_display.Display(name)
        root = self.d.screen(screen).root
        selection = self.d.intern_atom(f"_XSETTINGS_S{screen}")
        self.window = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, X.InputOnly, X.CopyFromParent)
        if data is not None:
            settings, kind = self.d.intern_atom(SETTINGS), self.d.intern_atom(kind)
            step = REQUEST_PART if format == 8 else REQUEST_PART // 4
            mode = X.PropModeReplace
            for start in range(0, max(len(data), 1), step):
                self.window.change_property(settings, kind, format, data[start:start + step], mode)
                mode = X.PropModeAppend
        self.window.set_selection_owner(selection, X.CurrentTime)
        self.d.sync()
        assert self.d.get_selection_owner(selection) == self.window

    def destroy_window(self):
        self.window.destroy()
        self.d.sync()

    def close(self):
        self.d.close()


# Another client's round trip to the display, in a process of its own: while
# one client holds the server grabbed, the server answers nobody else.
ANSWERS = "import sys\nfrom Xlib import display\ndisplay.Display(sys.argv[1]).get_input_focus()"


def display_answers(name):
    """Whether another client's request to the display `name` returns within a few seconds."""
    try:
        return subprocess.run([sys.executable, "-c", ANSWERS, name], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=5).returncode == 0
    except subprocess.TimeoutExpired:
        return False


def refusal(screen, window):
    """The program's line where the settings owner `window` of `screen` keeps
    a property that Qt would read for ever."""
    return (f"ccvalidator: cannot open a window: the XSETTINGS manager of screen {screen} of the X display "
            f"(window {window:#x}) keeps an _XSETTINGS_SETTINGS property of the wrong type, which Qt would read for "
            f"ever with the whole display held; remove it (xprop -id {window:#x} -remove _XSETTINGS_SETTINGS) or "
            "restart the desktop's settings manager\n")


class HoldingProxy:
    """Stands between the X clients that connect to it and the display
    `display_name`, and once armed holds the first GetProperty of `window`
    until `before()` has run: the moment between a reader's two requests,
    held.
    It listens on the abstract socket of a free display number, which xcb
    tries first, so that it leaves no file behind."""

    GET_PROPERTY = 20

    def __init__(self, display_name, window, before):
        self.server_path = f"/tmp/.X11-unix/X{display_name.lstrip(':').split('.')[0]}"
        self.window, self.before = window, before
        self.armed = threading.Event()
        self.held = threading.Event()
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        for number in range(600, 700):
            try:
                self.listener.bind(f"\0/tmp/.X11-unix/X{number}")
                break
            except OSError:
                continue
        else:
            raise AssertionError("no free display number for the proxy")
        self.name = f":{number}"
        self.listener.listen(4)
        self.sockets = [self.listener]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.server_path)
            self.sockets += [client, server]
            threading.Thread(target=self._copy, args=(server, client), daemon=True).start()
            threading.Thread(target=self._requests, args=(client, server), daemon=True).start()

    @staticmethod
    def _read(sock, size):
        data = b""
        while len(data) < size:
            part = sock.recv(size - len(data))
            if not part:
                raise EOFError
            data += part
        return data

    def _copy(self, source, sink):
        try:
            while data := source.recv(65536):
                sink.sendall(data)
        except OSError:
            pass
        finally:
            sink.close()

    def _requests(self, client, server):
        try:
            setup = self._read(client, 12)
            order = "<" if setup[0:1] == b"l" else ">"
            name_length, data_length = struct.unpack(order + "HH", setup[6:10])
            server.sendall(setup + self._read(client, -name_length % 4 + name_length + -data_length % 4 + data_length))
            while True:
                header = self._read(client, 4)
                length = struct.unpack(order + "H", header[2:4])[0]
                if length == 0:  # BIG-REQUESTS: the length follows as 32 bits
                    extra = self._read(client, 4)
                    header += extra
                    length = struct.unpack(order + "I", extra)[0]
                request = header + self._read(client, 4 * length - len(header))
                if (header[0] == self.GET_PROPERTY and self.armed.is_set() and not self.held.is_set()
                        and struct.unpack(order + "I", request[4:8])[0] == self.window):
                    self.before()
                    self.held.set()
                server.sendall(request)
        except (EOFError, OSError):
            pass
        finally:
            server.close()

    def close(self):
        for sock in self.sockets:
            sock.close()


class Reader:
    """xsettings_dump on the display that `env` names, once Qt has opened it:
    read() gives the lines of one ScreenXSettings() read."""

    def __init__(self, env, errors):
        self.errors = errors
        with open(errors, "w") as stderr:
            self.process = subprocess.Popen([dump_path()], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            stderr=stderr, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._collect, daemon=True).start()
        assert self._line("Qt to open the display") == "ready"

    def _collect(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def _line(self, what):
        try:
            line = self.lines.get(timeout=DEADLINE)
        except queue.Empty:
            raise AssertionError(f"timed out after {DEADLINE:g} s waiting for {what}") from None
        if line is None:
            raise AssertionError(f"xsettings_dump ended with status {self.process.wait()} while the test "
                                 f"waited for {what}: {self.stderr()}")
        return line

    def stderr(self):
        with open(self.errors) as errors:
            return errors.read()

    def read(self):
        self.process.stdin.write("\n")
        self.process.stdin.flush()
        lines = []
        while (line := self._line("a read of the settings")) != "--":
            lines.append(line)
        return lines

    def close(self):
        """Ends it; the status and what it wrote on stderr."""
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(DEADLINE)
            except subprocess.TimeoutExpired:
                end(self.process)
        return self.process.returncode, self.stderr()


# GTK's own reading of the same display: what GDK kept of the XSETTINGS,
# as GtkSettings gives it.
GTK_SETTINGS = """
import json, sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
settings = Gtk.Settings.get_default()


def value(name):
    try:
        return settings.get_property(name)
    except UnicodeDecodeError:  # PyGObject's, for a string that is not UTF-8
        return None


print(json.dumps({name: value(name) for name in sys.argv[1:]}))
"""
# GTK's own values where GDK keeps no XSETTINGS.
GTK_DEFAULTS = {"gtk-font-name": "Sans 10", "gtk-double-click-time": 400}


def unescaped(text):
    """A string as xsettings_dump printed it, decoded as PyGObject decodes it."""
    raw = re.sub(r"\\x([0-9a-f]{2})", lambda code: chr(int(code.group(1), 16)), text).encode("latin-1")
    return raw.decode("utf-8", "strict")


class XSettingsManagerTest(unittest.TestCase):

    def setUp(self):
        self.dump = dump_path()
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        self.work = work.name
        self.screen = PrivateDisplay(self.work)
        self.addCleanup(self.screen.close)
        # No settings.ini of the user's or the system's under GTK's values.
        config = os.path.join(self.work, "config")
        os.makedirs(config)
        # No session bus, so that no program autolaunches one.
        self.env = dict(self.screen.env, XDG_CONFIG_HOME=config, XDG_CONFIG_DIRS=config, NO_AT_BRIDGE="1",
                        GDK_BACKEND="x11", QT_QPA_PLATFORM="xcb", DBUS_SESSION_BUS_ADDRESS="disabled:",
                        GSETTINGS_BACKEND="memory")
        self.env.pop("GTK_THEME", None)

    def reader(self, display=None):
        """xsettings_dump on the test's display, or on `display`; at its end,
        it must end with success and without an X error reaching Qt."""
        reader = Reader(dict(self.env, DISPLAY=display or self.screen.name), os.path.join(self.work, "errors"))

        def ended_cleanly():
            status, errors = reader.close()
            self.assertEqual(status, 0, errors)
            self.assertNotIn("XCB error", errors, "an X error of the reader reached Qt")
        self.addCleanup(ended_cleanly)
        return reader

    def gtk(self, *names):
        """The GtkSettings properties `names` as GTK 3 gives them on the
        display, or "crashes" where GTK ends by a segmentation fault."""
        done = subprocess.run(["/usr/bin/python3", "-c", GTK_SETTINGS, *names], env=self.env,
                              capture_output=True, text=True, timeout=60,
                              preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
        if done.returncode == -signal.SIGSEGV:
            return "crashes"
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout)

    def owned(self):
        owner = self.screen.d.get_selection_owner(self.screen.atom(SELECTION))
        return owner if owner != X.NONE else None

    def test_reads_what_xsettingsd_serves_as_gtk_does(self):
        with self.screen.serving_xsettings(
            'Gtk/FontName "Noto Sans Ünicode 11"\n'
            'Net/ThemeName "Adwaita-dark"\n'
            'Net/IconThemeName "gnome"\n'
            'Net/DoubleClickTime 321\n'
            'Gtk/ColorScheme (4660, 43981, 0, 65535)\n'
            'Xft/lcdfilter "lcddefault"\n'
            'Net/FallbackIconTheme "gnome"\n', self.work) as manager:
            reader = self.reader()
            self.assertEqual(reader.read(), [
                # xsettingsd writes red, blue, green, alpha, as the XSETTINGS
                # format has it; GDK, and the reader with it, reads the second
                # channel as green.
                "Gtk/ColorScheme=colour:4660,0,43981,65535",
                "Gtk/FontName=string:Noto Sans \\xc3\\x9cnicode 11",
                "Net/DoubleClickTime=int:321",
                "Net/IconThemeName=string:gnome",
                "Net/ThemeName=string:Adwaita-dark",
            ])
            self.assertEqual(self.gtk("gtk-font-name", "gtk-theme-name", "gtk-icon-theme-name",
                                      "gtk-double-click-time"),
                             {"gtk-font-name": "Noto Sans Ünicode 11", "gtk-theme-name": "Adwaita-dark",
                              "gtk-icon-theme-name": "gnome", "gtk-double-click-time": 321})

            # The manager gone, its selection has no owner: no settings.
            end(manager)
            wait_until(lambda: not self.owned(), "the selection to have no owner")
            self.assertEqual(reader.read(), [])

    def test_reads_in_three_round_trips(self):
        """The read is on the program's way to its first drawing: both names
        in one request batch, then the owner, then its property; strace
        shows each batch as one write to the X connection."""
        owner = SelectionOwner(self.screen.name, data=xsettings([("Gtk/FontName", "Hostile Sans 17")]))
        self.addCleanup(owner.close)
        trace = os.path.join(self.work, "trace")
        done = subprocess.run(["strace", "-f", "-o", trace, "-e", "trace=write,writev,sendmsg", dump_path()],
                              input="\n", env=self.env, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, "ready\nGtk/FontName=string:Hostile Sans 17\n--\n")
        with open(trace) as calls:
            calls = [line.split(None, 1)[1] for line in calls if "(" in line]
        start = next(i for i, call in enumerate(calls) if call.startswith('write(1, "ready'))
        stop = next(i for i, call in enumerate(calls) if i > start and call.startswith("write(1,"))
        to_display = [call for call in calls[start + 1:stop] if not call.startswith(("write(1,", "write(2,"))]
        self.assertEqual(len(to_display), 3, "\n".join(to_display))

    def test_keeps_of_a_hostile_owner_what_gtk_keeps(self):
        font = ("Gtk/FontName", "Hostile Sans 17")
        click = ("Net/DoubleClickTime", 321)
        served = ["Gtk/FontName=string:Hostile Sans 17", "Net/DoubleClickTime=int:321"]
        valid = xsettings([font, click])
        # name, what the owner writes, what the reader keeps, and what GTK
        # keeps where it is not the same: a segmentation fault, or all of it.
        unknown_type = (9, b"")
        cases = [
            ("a property that a manager could write", dict(data=valid), served, None),
            ("the same, most significant byte first", dict(data=xsettings([font, click], order=">")), served, None),
            ("an entry of an unknown type", dict(data=xsettings([("Gtk/FontName", unknown_type), click])),
             served[1:], None),
            # GDK frees the value that it never made.
            ("an entry of an unknown type before its name again",
             dict(data=xsettings([("Gtk/FontName", unknown_type), font, click])), served, "crashes"),
            ("an entry of an unknown type and name",
             dict(data=xsettings([("Vendor/Thing", unknown_type), font, click])), served, "crashes"),
            ("garbage", dict(data=bytes(range(256)) * 3), [], None),
            ("garbage behind a valid header", dict(data=valid[:12] + b"\xff" * 64), [], None),
            ("the wrong type", dict(data=valid, kind="STRING"), [], None),
            ("the wrong format", dict(data=list(struct.unpack("<%dI" % (len(valid) // 4), valid)), format=32), [],
             None),
            ("a huge string length after the font",
             dict(data=xsettings([font, ("Net/ThemeName", (1, struct.pack("<I", 0xFFFFFFF0) + b"Adwa"))])), [], None),
            ("the font twice", dict(data=xsettings([font, click, font])), [], None),
            ("more entries counted than written", dict(data=xsettings([font, click], count=3)), [], None),
            ("no property on the window", dict(data=None), [], None),
            # GDK reads all of it; the reader cannot vouch for it.
            ("more than the reader reads",
             dict(data=xsettings([font, click, ("Vendor/Padding", "x" * (4 << 20))])), ["unreadable"],
             {"gtk-font-name": "Hostile Sans 17", "gtk-double-click-time": 321}),
        ]
        # Started while no client owns the selection, since Qt's own reader
        # would never end on a property of the wrong type.
        reader = self.reader()
        for name, owner_writes, kept, gtk_keeps in cases:
            with self.subTest(name):
                owner = SelectionOwner(self.screen.name, **owner_writes)
                try:
                    self.assertEqual(reader.read(), kept)
                    gtk = self.gtk("gtk-font-name", "gtk-double-click-time")
                    if gtk_keeps:
                        self.assertEqual(gtk, gtk_keeps)
                    else:
                        self.assertEqual(gtk["gtk-font-name"] == "Hostile Sans 17", served[0] in kept, gtk)
                        self.assertEqual(gtk["gtk-double-click-time"] == 321, served[1] in kept, gtk)
                finally:
                    owner.close()
                wait_until(lambda: not self.owned(), "the selection to have no owner")

    def test_agrees_with_gtk_on_properties_written_at_random(self):
        """Properties of random entries, a few of their bytes changed or cut
        short; the same ones every run."""
        rng = random.Random(28)
        reader = self.reader()
        compared = 0
        for case in range(120):
            entries = []
            for _ in range(rng.randint(1, 5)):
                name = rng.choice(["Gtk/FontName", "Net/DoubleClickTime", "Net/ThemeName", "Vendor/Thing"])
                value = rng.choice([f"Font {rng.randint(0, 99)}", rng.choice([n for n in range(600) if n != 400]),
                                    (2, bytes(rng.randrange(256) for _ in range(8)))])
                if name == "Gtk/FontName" and isinstance(value, int):
                    value = f"Font {value}"
                entries.append((name, value))
            data = bytearray(xsettings(entries, order=rng.choice("<>")))
            for _ in range(rng.choice([0, 0, 1, 2])):
                data[rng.randrange(len(data))] = rng.randrange(256)
            if rng.random() < 0.2:
                data = data[:rng.randrange(len(data) + 1)]
            owner = SelectionOwner(self.screen.name, data=bytes(data))
            try:
                kept = dict(line.split("=", 1) for line in reader.read())
                gtk = self.gtk(*GTK_DEFAULTS)
            finally:
                owner.close()
            wait_until(lambda: not self.owned(), "the selection to have no owner")
            # A changed type byte can make an entry that GDK frees unmade.
            if gtk == "crashes":
                continue
            compared += 1
            where = f"case {case}: {bytes(data).hex()}, kept {kept}, GTK {gtk}"
            font = kept.get("Gtk/FontName")
            if gtk["gtk-font-name"] is not None and (font is None or font.startswith("string:")):
                expected = unescaped(font[len("string:"):]) if font else GTK_DEFAULTS["gtk-font-name"]
                self.assertEqual(gtk["gtk-font-name"], expected, where)
            click = kept.get("Net/DoubleClickTime")
            if click is None or click.startswith("int:") and 0 <= int(click[len("int:"):]):
                expected = int(click[len("int:"):]) if click else GTK_DEFAULTS["gtk-double-click-time"]
                self.assertEqual(gtk["gtk-double-click-time"], expected, where)
        self.assertGreater(compared, 100, "GTK crashed on most cases")

    def test_an_owner_window_that_vanishes_between_the_requests(self):
        owner = SelectionOwner(self.screen.name, data=xsettings([("Gtk/FontName", "Hostile Sans 17")]))
        self.addCleanup(owner.close)
        proxy = HoldingProxy(self.screen.name, owner.window.id, owner.destroy_window)
        self.addCleanup(proxy.close)
        reader = self.reader(display=proxy.name)
        proxy.armed.set()
        # The reader named the window, which is gone when it asks for its property.
        self.assertEqual(reader.read(), [])
        self.assertTrue(proxy.held.is_set(), "the reader never asked for the owner's property")
        # The next read finds no owner at all.
        self.assertEqual(reader.read(), [])

    def run_program(self, env):
        """The program run to its end on the display that `env` names: its
        status and what it wrote on stderr. It must end within the deadline
        and write nothing on stdout, and the display must answer another
        client after it."""
        program = subprocess.Popen([program_path()], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        try:
            out, errors = program.communicate(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            held = not display_answers(env["DISPLAY"])
            end(program)
            program.communicate()
            raise AssertionError(f"ccvalidator still ran {DEADLINE:g} s later"
                                 + (", and the display answered no other client meanwhile" if held else "")) from None
        self.assertEqual(out, "")
        self.assertTrue(display_answers(env["DISPLAY"]), "the display answers no other client after ccvalidator")
        return program.returncode, errors

    def test_program_refuses_an_owner_that_qt_would_read_for_ever(self):
        """Qt 6.4's own reader, which runs while Qt opens the display, asks for
        the property in the settings' type and, given none of a property of
        another type, asks again for ever with the server grabbed: the
        program ends at once with one line instead. A platform without X11
        chosen by the user stays as it was."""
        hostile = dict(data=b"Hostile Sans 17", kind="STRING")
        own_choice = {name: value for name, value in self.env.items() if name != "QT_QPA_PLATFORM"}
        wayland = 'ccvalidator: cannot open a window: the platform "wayland" that QT_QPA_PLATFORM names did not start\n'
        cases = [
            # what, what the owner writes, the environment, the line (None: the refusal)
            ("a STRING property", hostile, self.env, None),
            ("a property in 32-bit units", dict(data=[1, 2, 3], kind="CARDINAL", format=32), self.env, None),
            ("the program's own choice of X11", hostile, own_choice, None),
            ("X11 after Wayland among the user's platforms", hostile, dict(self.env, QT_QPA_PLATFORM="wayland;xcb"),
             None),
            ("the user's choice of Wayland alone", hostile, dict(self.env, QT_QPA_PLATFORM="wayland"), wayland),
        ]
        for what, owner_writes, env, says in cases:
            with self.subTest(what):
                owner = SelectionOwner(self.screen.name, **owner_writes)
                try:
                    self.assertEqual(self.run_program(env), (1, says or refusal(0, owner.window.id)))
                finally:
                    owner.close()
                wait_until(lambda: not self.owned(), "the selection to have no owner")

    def test_program_refuses_an_owner_on_any_screen(self):
        """Qt reads the settings of every screen of the display, not only of
        the default one."""
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        screens = PrivateDisplay(work.name, screens=2)
        self.addCleanup(screens.close)
        for default, hostile_screen in ((0, 1), (1, 0)):
            with self.subTest(default_screen=default, hostile_screen=hostile_screen):
                # A manager that Qt reads to the end on the other screen.
                manager = SelectionOwner(screens.name, data=xsettings([("Gtk/FontName", "Hostile Sans 17")]),
                                         screen=1 - hostile_screen)
                hostile = SelectionOwner(screens.name, data=b"Hostile Sans 17", kind="STRING", screen=hostile_screen)
                try:
                    self.assertEqual(self.run_program(dict(self.env, DISPLAY=f"{screens.name}.{default}")),
                                     (1, refusal(hostile_screen, hostile.window.id)))
                finally:
                    hostile.close()
                    manager.close()

    def test_program_reads_the_display_on_one_connection_in_three_round_trips(self):
        """Before Qt opens the display, the program reads the accessibility
        bus that the root window announces and every screen's settings owner
        on one connection of its own: the names, then the announcement and
        the owners, then the owners' properties, each batch one write. Beside
        a property that Qt would read for ever it ends there, so that every
        write to the display is of that read."""
        strace = require_strace()
        self.screen.root.change_property(self.screen.atom("AT_SPI_BUS"), Xatom.STRING, 8, b"unix:path=/nonexistent")
        self.screen.d.sync()
        owner = SelectionOwner(self.screen.name, data=b"Hostile Sans 17", kind="STRING")
        self.addCleanup(owner.close)
        trace = os.path.join(self.work, "trace")
        done = subprocess.run([strace, "-f", "-o", trace, "-e", "trace=connect,write,writev,sendmsg", program_path()],
                              env=self.env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=DEADLINE)
        self.assertEqual(done.returncode, 1, done.stderr)
        with open(trace) as calls:
            calls = [line.split(None, 1)[1] for line in calls if "(" in line]
        connected = [re.match(r"connect\((\d+),", call).group(1) for call in calls
                     if call.startswith("connect(") and "X11-unix" in call and call.rstrip().endswith("= 0")]
        self.assertEqual(len(connected), 1, "\n".join(calls))
        writes = [call for call in calls if re.match(rf"(write|writev|sendmsg)\({connected[0]},", call)]
        # The connection's setup, then the three batches.
        self.assertEqual(len(writes), 4, "\n".join(writes))

    def test_program_starts_beside_owners_that_qt_reads_to_the_end(self):
        cases = [
            ("a property that a manager could write", dict(data=xsettings([("Gtk/FontName", "Hostile Sans 17")]))),
            ("an empty property of the wrong type", dict(data=b"", kind="STRING")),
            ("no property on the owner's window", dict(data=None)),
            ("no owner", None),
        ]
        for what, owner_writes in cases:
            with self.subTest(what):
                owner = SelectionOwner(self.screen.name, **owner_writes) if owner_writes is not None else None
                try:
                    program = Program(self.screen, program_path(), self.env)
                    try:
                        program.wait_window(MAIN_TITLE)
                    finally:
                        program.stop()
                finally:
                    if owner:
                        owner.close()
                wait_until(lambda: not self.owned(), "the selection to have no owner")

    def test_program_starts_once_the_property_is_removed_as_its_line_says(self):
        owner = SelectionOwner(self.screen.name, data=b"Hostile Sans 17", kind="STRING")
        self.addCleanup(owner.close)
        status, errors = self.run_program(self.env)
        self.assertEqual(status, 1, errors)
        command = re.search(r"\((xprop [^)]*)\)", errors)
        self.assertIsNotNone(command, errors)
        subprocess.run(command.group(1).split(), env=self.env, check=True, timeout=DEADLINE)
        program = Program(self.screen, program_path(), self.env)
        self.addCleanup(program.stop)
        program.wait_window(MAIN_TITLE)


if __name__ == "__main__":
    unittest.main()
