"""The real program inside an Xfce session: xfce4-session, the XSMP session
manager, on an X display of its own with xfwm4 and a private session bus,
and a HOME of the test's own. The user starts the program, leaves it open
(a message box up as well) and logs out: it ends at once with success,
asking nothing. At the next login the session manager does not start it
again, the saved session names it nowhere, and the session is idle as soon
as without it."""

import contextlib
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from gi.repository import Gio, GLib

from private_display import PrivateDisplay
from program_texts import MAIN_TITLE
from xdriver import DEADLINE, MARKER, Program, SessionBus, end, marked, program_path, runs, wait_until

# The session manager's own states (xfsm-global.h).
IDLE = 1
# The session of one window manager: the failsafe session, which the first
# login starts, and what the next one restores; nothing of the user's.
SESSION_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-session" version="1.0">
  <property name="general" type="empty">
    <property name="FailsafeSessionName" type="string" value="Failsafe"/>
    <property name="SaveOnExit" type="bool" value="true"/>
    <property name="AutoSave" type="bool" value="false"/>
    <property name="PromptOnLogout" type="bool" value="false"/>
  </property>
  <property name="compat" type="empty">
    <property name="LaunchGNOME" type="bool" value="false"/>
    <property name="LaunchKDE" type="bool" value="false"/>
  </property>
  <property name="startup" type="empty">
    <property name="ssh-agent" type="empty">
      <property name="enabled" type="bool" value="false"/>
    </property>
    <property name="gpg-agent" type="empty">
      <property name="enabled" type="bool" value="false"/>
    </property>
  </property>
  <property name="shutdown" type="empty">
    <property name="LockScreen" type="bool" value="false"/>
  </property>
  <property name="sessions" type="empty">
    <property name="Failsafe" type="empty">
      <property name="IsFailsafe" type="bool" value="true"/>
      <property name="Count" type="int" value="1"/>
      <property name="Client0_Command" type="array">
        <value type="string" value="xfwm4"/>
        <value type="string" value="--compositor=off"/>
      </property>
      <property name="Client0_Priority" type="int" value="15"/>
      <property name="Client0_PerScreen" type="bool" value="false"/>
    </property>
  </property>
</channel>
"""


def require(command, package):
    path = shutil.which(command)
    if path is None:
        raise AssertionError(f"{command} is not installed: install the package {package} (./test.sh does)")
    return path


class XfceSession:
    """One login: xfce4-session on the display, with the session's bus, in
    the HOME of the test; the programs of the user started as its autostart
    starts them, with the session manager's address that it hands them."""

    def __init__(self, screen, bus, work):
        self.screen = screen
        # What the session manager starts, it starts with this environment.
        self.env = dict(screen.env, DBUS_SESSION_BUS_ADDRESS=bus.address, **{MARKER: work},
                        XDG_CONFIG_HOME=os.path.join(screen.env["HOME"], ".config"),
                        XDG_CACHE_HOME=os.path.join(screen.env["HOME"], ".cache"))
        for name in ("SESSION_MANAGER", "XDG_DATA_HOME", "XDG_STATE_HOME", "AT_SPI_BUS_ADDRESS"):
            self.env.pop(name, None)
        self.address_file = os.path.join(work, "session-manager")
        with contextlib.suppress(FileNotFoundError):
            os.remove(self.address_file)
        self.connection = Gio.DBusConnection.new_for_address_sync(
            bus.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        started = time.monotonic()
        self.process = subprocess.Popen([require("xfce4-session", "xfce4-session")], env=self.env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        # While it restores the saved session, it refuses to log out.
        wait_until(lambda: self.state() == IDLE, "the session to be idle", timeout=3 * DEADLINE)
        self.time_to_idle = time.monotonic() - started
        self.address = wait_until(self.announced_address, "the autostart to hand on the session manager's address")

    def state(self):
        """The session manager's state, None before it is on the bus."""
        if self.process.poll() is not None:
            raise AssertionError(f"xfce4-session ended with status {self.process.returncode} at its start")
        try:
            reply = self.connection.call_sync("org.xfce.SessionManager", "/org/xfce/SessionManager",
                                              "org.xfce.Session.Manager", "GetState", None, None,
                                              Gio.DBusCallFlags.NO_AUTO_START, 5000, None)
            return reply.unpack()[0]
        except GLib.Error:
            return None

    def announced_address(self):
        try:
            with open(self.address_file) as announced:
                return announced.read().strip()
        except FileNotFoundError:
            return None

    def start_program(self, path):
        """The program as a launcher of the session starts it."""
        program = Program(self.screen, path, dict(self.env, SESSION_MANAGER=self.address))
        return program, program.wait_window(MAIN_TITLE)

    def log_out(self):
        """The log out of the session's menu, which saves the session."""
        subprocess.run([require("xfce4-session-logout", "xfce4-session"), "--logout"], env=self.env,
                       check=True, timeout=DEADLINE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            return self.process.wait(DEADLINE)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"xfce4-session still runs {DEADLINE:g} s after the log out") from None

    def close(self):
        end(self.process)
        self.connection.close_sync(None)
        # libICE never removes the socket that the session manager listened
        # on, named by its process in the one folder that libICE uses.
        with contextlib.suppress(FileNotFoundError):
            os.remove(f"/tmp/.ICE-unix/{self.process.pid}")


def set_up_home(home, announce_to):
    """A new user's HOME with the session of one window manager, and an
    autostart entry that writes down the session manager's address."""
    channels = os.path.join(home, ".config", "xfce4", "xfconf", "xfce-perchannel-xml")
    os.makedirs(channels)
    with open(os.path.join(channels, "xfce4-session.xml"), "w") as settings:
        settings.write(SESSION_SETTINGS)
    script = os.path.join(home, "announce.sh")
    with open(script, "w") as announce:
        announce.write(f'#!/bin/sh\nprintf "%s\\n" "$SESSION_MANAGER" >"{announce_to}.new" && '
                       f'mv "{announce_to}.new" "{announce_to}"\n')
    os.chmod(script, 0o755)
    autostart = os.path.join(home, ".config", "autostart")
    os.makedirs(autostart)
    with open(os.path.join(autostart, "announce.desktop"), "w") as entry:
        entry.write(f"[Desktop Entry]\nType=Application\nName=Announce\nExec={script}\n")


def saved_sessions(home):
    """What the session manager saved at log out, file by file."""
    saved = {}
    for directory, _, names in os.walk(os.path.join(home, ".cache", "sessions")):
        for name in names:
            with open(os.path.join(directory, name), errors="replace") as session:
                saved[name] = session.read()
    return saved


class SessionManagerTest(unittest.TestCase):

    def setUp(self):
        self.path = program_path()
        self.work = tempfile.mkdtemp(prefix="ccv-xsmp-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.screen = PrivateDisplay(self.work)
        self.addCleanup(self.screen.close)
        self.bus = SessionBus(os.path.join(self.work, "bus"), self.screen.env)
        self.addCleanup(self.bus.stop)
        self.home = self.screen.env["HOME"]
        set_up_home(self.home, os.path.join(self.work, "session-manager"))

    def log_in(self):
        session = XfceSession(self.screen, self.bus, self.work)
        self.addCleanup(session.close)
        return session

    def programs(self):
        """The runs of the program in this session."""
        return [pid for pid in marked(self.work) if runs(pid, self.path)]

    def test_not_restarted_at_the_next_login(self):
        first = self.log_in()
        program, main = first.start_program(self.path)
        self.addCleanup(program.stop)
        # A message box up, as a user may leave it: the verdict on the empty box.
        self.screen.press(main, "validar")
        program.wait_new_window([main], "the message box")
        logged_out = time.monotonic()
        self.assertEqual(first.log_out(), 0, "xfce4-session did not end with success at the log out")
        try:
            status = program.process.wait(DEADLINE)
        except subprocess.TimeoutExpired:
            self.fail(f"the program still runs {DEADLINE:g} s after the log out")
        print(f"the program ended {time.monotonic() - logged_out:.2f} s after the log out began")
        self.assertEqual(status, 0, "the program did not end with success at the log out")

        # The session manager's own file, which says what the next login
        # starts. (xfwm4 keeps the places of the windows of every client
        # beside it, by a client id that no later start of the program has.)
        saved = {name: text for name, text in saved_sessions(self.home).items() if name.startswith("xfce4-session-")}
        self.assertTrue(any("xfwm4" in text for text in saved.values()),
                        f"xfce4-session saved no session with the window manager at the log out, but {saved}: "
                        "the test proves nothing")
        name = os.path.basename(self.path)
        self.assertEqual([line for text in saved.values() for line in text.splitlines() if name in line], [],
                         "the saved session names the program")

        second = self.log_in()
        print(f"time to idle: first login {first.time_to_idle:.2f} s, "
              f"second login {second.time_to_idle:.2f} s")
        self.assertEqual(self.programs(), [], "the session manager started the program again")
        self.assertEqual(second.log_out(), 0)


if __name__ == "__main__":
    unittest.main()
