"""The accessibility bus that the X root window announces (AT_SPI_BUS), which
any client of the display can write. The program takes it only as a local
socket of this user's whose server answers at once: for every other value it
starts as it always does, its window maps within the deadline, no program
runs and no file is written, as the strace of its whole tree shows. The
launcher's own announcement still reaches the program where it has no
session bus, as under a screen reader started without a desktop.

Each test has a display of its own, so that no property that it sets meets
another test's program."""

import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from gi.repository import Gio, GLib
from Xlib import Xatom

from private_display import WINDOW_MANAGERS, PrivateDisplayTestCase
from privacy_test import Trace, TracedProgram, require_strace
from program_texts import MAIN_TITLE
from xdriver import MARKER, SessionBus, end, marked, wait_until

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
GUID = "6844bd78a44e98aa30d969d26b3a65fe"

# A D-Bus server of another user's, run by setpriv as nobody: it listens on
# an abstract socket, says once that it listens, and answers the first line
# of every client as a bus would and then says nothing more; it tells the
# test each line that a client sent it.
NOBODYS_SERVER = r"""
import socket, sys, threading
listener = socket.socket(socket.AF_UNIX)
listener.bind("\0" + sys.argv[1])
listener.listen(8)
print("listening", flush=True)
def serve(client):
    received = b""
    while b"\r\n" not in received:
        chunk = client.recv(256)
        if not chunk:
            return
        received += chunk
    print("received", received.split(b"\r\n")[0].lstrip(b"\0").decode("ascii", "replace"), flush=True)
    client.sendall(b"OK %s\r\n" % sys.argv[2].encode())
    while client.recv(256):
        pass
while True:
    threading.Thread(target=serve, args=(listener.accept()[0],), daemon=True).start()
"""


def set_announcement(screen, value):
    """Writes AT_SPI_BUS on the root window as any client can: 8-bit STRING."""
    screen.root.change_property(screen.atom("AT_SPI_BUS"), Xatom.STRING, 8, value)
    screen.d.sync()


def announcement(screen):
    value = screen.prop(screen.root, "AT_SPI_BUS", Xatom.STRING)
    return None if value is None else bytes(value)


class AnnouncedBusTest(PrivateDisplayTestCase):

    def setUp(self):
        self.strace = require_strace()
        self.screen = self.session(WINDOW_MANAGERS["openbox"])
        self.scratch = tempfile.mkdtemp(prefix="ccv-announced-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.scratch], check=False)

    def environment(self, marker, bus=None):
        """The program's environment: no session bus but the one given, no
        accessibility bus of its own, a fresh HOME, and a marker that every
        process started from it inherits."""
        env = {k: v for k, v in self.screen.env.items()
               if k not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")}
        env[MARKER] = marker
        env["HOME"] = tempfile.mkdtemp(prefix="home-", dir=self.scratch)
        if bus is not None:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        return env

    def silent_socket(self):
        """A socket of this user's that takes connections into its backlog
        and never answers."""
        path = os.path.join(self.scratch, "silent")
        listener = socket.socket(socket.AF_UNIX)
        self.addCleanup(listener.close)
        listener.bind(path)
        listener.listen(8)
        return path

    def nobodys_server(self):
        """NOBODYS_SERVER, started as the user nobody; its name and process."""
        if os.geteuid() != 0:
            self.skipTest("needs root, to run a server as another user")
        name = f"ccv-announced-nobody-{os.getpid()}"
        server = subprocess.Popen(
            ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
             sys.executable, "-c", NOBODYS_SERVER, name, GUID],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (end(server), server.stdout.close()))
        if server.stdout.readline().strip() != "listening":
            raise AssertionError("the server as nobody did not start")
        return name, server

    def test_hostile_announcements_start_nothing(self):
        touched = os.path.join(self.scratch, "touched")
        silent = self.silent_socket()
        nobodys, nobodys_server = self.nobodys_server()
        cases = [
            # what it is, the value, whether a session bus runs
            ("a command to run", f"unixexec:path=/usr/bin/touch,argv1={touched}", False),
            ("a command that never ends", "unixexec:path=/bin/sleep,argv1=300", False),
            ("a bus to start", "autolaunch:", False),
            ("a socket of ours that never answers", f"unix:path={silent},guid={GUID}", False),
            ("a socket of another user's", f"unix:abstract={nobodys},guid={GUID}", False),
            ("a list whose second runs a command",
             f"unix:path=/nonexistent/bus;unixexec:path=/usr/bin/touch,argv1={touched}", False),
            ("nothing", "", False),
            ("no text", "\udcff\0;;==,%%", False),
            # With a session bus Qt reads the property itself.
            ("a command to run, with a session bus", f"unixexec:path=/usr/bin/touch,argv1={touched}", True),
        ]
        for what, value, with_session_bus in cases:
            with self.subTest(what):
                bus = self.session_bus() if with_session_bus else None
                set_announcement(self.screen, value.encode("utf-8", "surrogateescape"))
                try:
                    self.starts_nothing(bus)
                    self.assertFalse(os.path.exists(touched), "the announced command ran")
                finally:
                    if os.path.exists(touched):
                        os.remove(touched)
        # The program did not as much as begin to authenticate to nobody's server.
        end(nobodys_server)
        self.assertEqual(nobodys_server.stdout.read(), "", "it spoke to a bus of another user's")

    def session_bus(self):
        bus = SessionBus(os.path.join(self.scratch, "session-bus"), env=self.screen.env)
        self.addCleanup(bus.stop)
        return bus

    def starts_nothing(self, bus):
        marker = f"announced-{time.monotonic_ns()}"
        trace_path = os.path.join(self.scratch, "trace")
        environment = self.environment(marker, bus)
        home = environment["HOME"]
        try:
            program = TracedProgram(self.screen, self.strace, self.path, trace_path, environment)
            try:
                main = program.wait_window(MAIN_TITLE)
                self.screen.wm_close(main)
                self.assertEqual(program.wait_exit(), 0, "ccvalidator (through strace) did not end with success")
            finally:
                program.stop()
        finally:
            left = marked(marker)
            for pid in left:
                os.kill(pid, signal.SIGKILL)
        self.assertEqual(left, [], "processes that it started outlived it")

        trace = Trace(trace_path)
        started = [c for c in trace.named("execve", "execveat") if c.result == "0"]
        self.assertEqual([str(c) for c in started[1:]], [], "it ran other programs")
        self.assertEqual([str(c) for c in trace.writes()], [], "it opened or changed files for writing")
        self.assertEqual(os.listdir(home), [], "it left files in its empty HOME")

    def test_launchers_announcement_reaches_the_program_without_a_session_bus(self):
        # The launcher needs a session bus of its own to run; the program is
        # given none, and finds the accessibility bus on the root window.
        launcher_bus = self.session_bus()
        launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"],
                                    env=dict(self.screen.env, DBUS_SESSION_BUS_ADDRESS=launcher_bus.address),
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(self.end_group, launcher)
        value = wait_until(lambda: announcement(self.screen), "the launcher to announce its bus").decode()
        self.assertRegex(value, r"^unix:(path|abstract)=[^,;]+,guid=[0-9a-f]{32}$",
                         "the launcher announces another form of address than the program takes")

        program, _main = self.start(self.screen, self.environment(f"announced-{time.monotonic_ns()}"))
        accessibility_bus = Gio.DBusConnection.new_for_address_sync(
            value, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        self.addCleanup(accessibility_bus.close_sync, None)
        wait_until(lambda: program.pid in self.peers(accessibility_bus),
                   "the program to connect to the announced accessibility bus")

    @staticmethod
    def peers(bus):
        """The process ids of the connections on a bus."""
        def call(method, *arguments):
            parameters = GLib.Variant("(s)", arguments) if arguments else None
            return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                                 parameters, None, Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        pids = set()
        for name in call("ListNames"):
            if name.startswith(":"):
                try:
                    pids.add(call("GetConnectionUnixProcessID", name))
                except GLib.Error:
                    continue  # it left meanwhile
        return pids

    @staticmethod
    def end_group(process):
        """Ends a process and what it started in its session: the launcher and its bus."""
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(5)
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


if __name__ == "__main__":
    unittest.main()
