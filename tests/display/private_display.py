"""A private X display of its own for a test or a benchmark: Xvfb at
1280 x 1024 or another size, and a window manager on it or none, started
as WINDOW_MANAGERS starts each; read and driven as xdriver.Display drives
any display.
"""

import collections
import contextlib
import fcntl
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from Xlib import X

from program_texts import MAIN_TITLE
from xdriver import Display, Program, end, program_path, wait_until

SCREEN = (1280, 1024)
# X servers of different kinds can take one display number when they start
# at the same moment: xsession.sh starts its servers under this lock, and so
# does this. It is the folder where every X server takes its number.
DISPLAYS_LOCK = "/tmp"

# A window manager as a private display starts it: its name, its command,
# the Debian package of the command, its environment, whether it keeps EWMH
# properties, whose check window then tells that it has taken over, and the
# program that the package installs where the command is a script of the tests.
WindowManager = collections.namedtuple("WindowManager", "name command package env ewmh program",
                                       defaults=(None, {}, False, None))
HERE = os.path.dirname(os.path.abspath(__file__))

# The managers of the tests and the benchmarks; KWin and mutter as
# compositors without compositing, for which Xvfb has no GL.
WINDOW_MANAGERS = {manager.name: manager for manager in (
    WindowManager("openbox", ["openbox", "--sm-disable"], "openbox", ewmh=True),
    WindowManager("mutter", ["mutter", "--x11", "--replace", "--sm-disable"], "mutter", ewmh=True),
    WindowManager("kwin_x11", ["kwin_x11", "--replace"], "kwin-x11", {"KWIN_COMPOSE": "N"}, ewmh=True),
    WindowManager("xfwm4", ["xfwm4", "--replace", "--compositor=off", "--sm-client-disable"], "xfwm4", ewmh=True),
    # Tells the frame only once it has mapped the window, and never answers
    # _NET_REQUEST_FRAME_EXTENTS, which it lists.
    WindowManager("fluxbox", ["fluxbox"], "fluxbox", ewmh=True),
    # Frames a window with a window of its own and keeps no EWMH property.
    WindowManager("twm", ["twm"], "twm"),
    # Frames a window with nothing but an X border.
    WindowManager("cwm", ["cwm"], "cwm", ewmh=True),
    # Puts a new window's frame corner, not its client's, at the place asked.
    # On Xvfb it shows a dialog of its own ("ACPI Error"), which takes the focus.
    WindowManager("enlightenment", [os.path.join(HERE, "enlightenment.sh")], "enlightenment", ewmh=True,
                  program="enlightenment_start"),
)}


@contextlib.contextmanager
def displays_locked():
    # Xvfb inherits no descriptor of it.
    lock = os.open(DISPLAYS_LOCK, os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield
    finally:
        os.close(lock)


class PrivateDisplay(Display):
    """Xvfb of `size` with the WindowManager `manager` on it (none if None),
    and the connection to both; `screens` X screens of that size, the first
    the default. Xvfb never resets: a reset when its last client leaves
    refuses whoever connects meanwhile, the window manager too. `env` is the
    environment of a program on it."""

    def __init__(self, work, manager=None, size=SCREEN, screens=1):
        self.work = work
        self.size = size
        read, write = os.pipe()
        layout = [part for number in range(screens) for part in ("-screen", str(number), f"{size[0]}x{size[1]}x24")]
        with displays_locked():
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write), *layout, "-dpi", "96",
                 "-nolisten", "tcp", "-noreset"], pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write)
            with os.fdopen(read) as numbers:
                name = ":" + numbers.readline().strip()
        super().__init__(name)
        home = os.path.join(work, "home")
        os.makedirs(home, exist_ok=True)
        self.env = dict(os.environ, DISPLAY=name, HOME=home, XDG_RUNTIME_DIR=self.runtime_dir())
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = None
        if manager:
            if manager.package and not shutil.which(manager.program or manager.command[0]):
                self.close()
                raise AssertionError(f"{manager.name} is not installed: install the package {manager.package} "
                                     "(./test.sh does)")
            # Its settings and logs in the display's HOME, not the caller's; a
            # group of its own: the helpers that it starts end with it.
            own = {name: os.path.join(home, folder) for name, folder in (
                ("XDG_CONFIG_HOME", ".config"), ("XDG_CACHE_HOME", ".cache"), ("XDG_DATA_HOME", ".local/share"))}
            self.wm = subprocess.Popen(manager.command, env=dict(self.env, **own, **manager.env),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
            wait_until(lambda: self.managed(manager.ewmh), f"{manager.name} to manage the screen", poll=0.05)
        # The pointer out of the way of both windows, so that no manager
        # focuses a window because the pointer happens to be over it.
        self.move_pointer(size[0] - 2, size[1] - 2)

    def runtime_dir(self):
        path = os.path.join(self.work, "runtime")
        os.makedirs(path, mode=0o700, exist_ok=True)
        return path

    @contextlib.contextmanager
    def serving_xsettings(self, configuration, folder):
        """Debian's xsettingsd publishing `configuration` (in its own file
        format, written into folder) as screen 0's XSETTINGS until the block
        ends, once its property is there; yields its process."""
        if not shutil.which("xsettingsd"):
            raise AssertionError("xsettingsd is not installed: install the package xsettingsd (./test.sh does)")
        path = os.path.join(folder, "xsettingsd.conf")
        with open(path, "w") as written:
            written.write(configuration)
        selection = self.atom("_XSETTINGS_S0")
        manager = subprocess.Popen(["xsettingsd", "-c", path], env={"DISPLAY": self.name}, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            owner = wait_until(lambda: self.d.get_selection_owner(selection) != X.NONE
                               and self.d.get_selection_owner(selection), "xsettingsd to own the selection")
            window = self.d.create_resource_object("window", owner)
            wait_until(lambda: self.prop(window, "_XSETTINGS_SETTINGS"), "xsettingsd's settings")
            yield manager
        finally:
            end(manager)
            wait_until(lambda: self.d.get_selection_owner(selection) == X.NONE, "xsettingsd to let go")

    def close(self):
        if self.wm:
            self.end_group(signal.SIGTERM)
            end(self.wm)
            self.end_group(signal.SIGKILL)
        super().close()
        end(self.xvfb)

    def end_group(self, how):
        try:
            os.killpg(self.wm.pid, how)
        except ProcessLookupError:
            pass

    def managed(self, ewmh):
        """Some client has taken the root window's redirection, and an EWMH
        manager has a check window that names itself."""
        if not self.root.get_attributes().all_event_masks & X.SubstructureRedirectMask:
            return False
        if not ewmh:
            return True
        check = self.prop(self.root, "_NET_SUPPORTING_WM_CHECK")
        if not check:
            return False
        window = self.d.create_resource_object("window", check[0])
        return list(self.prop(window, "_NET_SUPPORTING_WM_CHECK") or []) == [check[0]]


class PrivateDisplayTestCase(unittest.TestCase):
    """Tests whose every case has an X display of its own, ended with it."""

    @classmethod
    def setUpClass(cls):
        cls.path = program_path()

    def session(self, manager=None, size=SCREEN):
        """A display of its own of `size`, under the WindowManager `manager`, or none."""
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        screen = PrivateDisplay(work.name, manager, size)
        self.addCleanup(screen.close)
        return screen

    def start(self, screen, environment=None):
        """Starts the program on `screen`; returns it and its main window, shown."""
        program = Program(screen, self.path, environment or screen.env)
        self.addCleanup(program.stop)
        return program, program.wait_window(MAIN_TITLE)
