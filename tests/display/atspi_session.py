"""A private desktop session in which a screen reader reads the programs:
a session bus of its own, at-spi2-core's accessibility bus launcher and
registry, and a fresh HOME whose settings say that a screen reader runs.

The screen-reader flag is the GSettings key that Orca sets,
org.gnome.desktop.a11y.applications screen-reader-enabled, in GLib's key
file under the fresh HOME. Programs do not read it themselves: the launcher
does, and offers it on the session bus as org.a11y.Status
ScreenReaderEnabled, which Qt asks for before it turns its bridge on.

The launcher gets no DISPLAY, so that it leaves the X display's root window
alone: it would announce its bus there as AT_SPI_BUS, where every later
program on the display would find it, stale once the session ends.
Programs find the bus through the session bus, as on Wayland.

The session bus starts nothing on demand, so every process of the session
is one that this module started or one that those started; this process
takes in the orphans among them (it is their subreaper) and stop() waits
for every one to end.
"""

import os
import select
import shutil
import subprocess
import tempfile
import time

from gi.repository import Gio, GLib

from xdriver import DEADLINE, become_subreaper, children_of, command_of, end, wait_until

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
REGISTRY = "/usr/libexec/at-spi2-registryd"
SCREEN_READER_KEY = ("org.gnome.desktop.a11y.applications", "screen-reader-enabled")

# A session bus as dbus-daemon's own session.conf sets it up, less the
# service directories.
SESSION_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={directory}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

CALL_TIMEOUT_MS = 5000


def connect(address):
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)


def call(connection, name, path, interface, method, parameters=None):
    return connection.call_sync(name, path, interface, method, parameters, None,
                                Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None).unpack()


def has_owner(connection, name):
    return call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", GLib.Variant("(s)", (name,)))[0]


class ScreenReaderSession:

    def __init__(self):
        self.directory = None
        self.processes = []  # in start order
        self.environment = {}

    def start(self):
        """Starts the session; on failure, stops what it started and raises."""
        for program in (LAUNCHER, REGISTRY):
            if not os.access(program, os.X_OK):
                raise RuntimeError(f"{program} not found: install the package at-spi2-core")
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        become_subreaper()
        self.directory = tempfile.mkdtemp(prefix="ccv-atspi-")
        home = os.path.join(self.directory, "home")
        runtime = os.path.join(self.directory, "runtime")
        os.mkdir(home)
        os.mkdir(runtime, 0o700)
        config = os.path.join(self.directory, "session.conf")
        with open(config, "w", encoding="utf-8") as out:
            out.write(SESSION_CONFIG.format(directory=self.directory))

        address = self._start_bus(config)
        # What every program of the session sees.
        self.environment = {"HOME": home, "XDG_RUNTIME_DIR": runtime, "DBUS_SESSION_BUS_ADDRESS": address}
        settings = dict(os.environ, **self.environment, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        GSETTINGS_BACKEND="keyfile")
        subprocess.run(["gsettings", "set", *SCREEN_READER_KEY, "true"], env=settings, check=True,
                       timeout=DEADLINE)

        session = connect(address)
        launcher_environment = {k: v for k, v in settings.items() if k != "DISPLAY"}
        self._spawn([LAUNCHER], launcher_environment)
        wait_until(lambda: has_owner(session, "org.a11y.Bus"), "the accessibility bus launcher")
        enabled = call(session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
                       GLib.Variant("(ss)", ("org.a11y.Status", "ScreenReaderEnabled")))[0]
        if not enabled:
            raise AssertionError("the launcher did not read the screen-reader flag from the private HOME")

        # Asking for the accessibility bus's address starts that bus.
        a11y_bus = connect(call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress")[0])
        self._spawn([REGISTRY], dict(os.environ, **self.environment))
        wait_until(lambda: has_owner(a11y_bus, "org.a11y.atspi.Registry"), "the accessibility registry")
        a11y_bus.close_sync(None)
        session.close_sync(None)

    def _start_bus(self, config):
        """Starts the session bus; returns its address once it takes clients."""
        read, write = os.pipe()
        try:
            self._spawn(["dbus-daemon", "--config-file=" + config, "--nofork", f"--print-address={write}"],
                        os.environ, pass_fds=(write,))
            os.close(write)
            write = None
            address = b""
            deadline = time.monotonic() + DEADLINE
            while not address.endswith(b"\n"):
                if not select.select([read], [], [], max(deadline - time.monotonic(), 0))[0]:
                    raise AssertionError("the session bus gave no address in time")
                chunk = os.read(read, 4096)
                if not chunk:
                    raise AssertionError("the session bus ended before it gave its address")
                address += chunk
            return address.decode().strip()
        finally:
            os.close(read)
            if write is not None:
                os.close(write)

    def _spawn(self, command, environment, pass_fds=()):
        self.processes.append(subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL,
                                               stdout=subprocess.DEVNULL, pass_fds=pass_fds))

    def stop(self):
        """Ends every process of the session, in the reverse order of their
        start, and then its orphans; raises if one had to be killed."""
        for process in reversed(self.processes):
            end(process)
        self.processes = []
        try:
            self._reap_orphans()
        finally:
            if self.directory:
                shutil.rmtree(self.directory, ignore_errors=True)
                self.directory = None

    def _reap_orphans(self):
        """Waits for the processes that the session's daemons left, such as
        the accessibility bus, to end, and reaps them."""
        def none_left():
            for pid in children_of(os.getpid()):
                try:
                    os.waitpid(pid, os.WNOHANG)
                except ChildProcessError:
                    pass
            return not children_of(os.getpid())
        try:
            wait_until(none_left, "the session's processes to end", timeout=10)
        except AssertionError:
            left = children_of(os.getpid())
            commands = [command_of(pid) for pid in left]
            for pid in left:
                os.kill(pid, 9)
                os.waitpid(pid, 0)
            raise AssertionError(f"processes of the session still ran after it ended: {commands}") from None
