"""The window system that the real program opens its windows on: X11 wherever
an X display is there, in a Wayland session too, and a clean end, with one
line and status 1, where no window system can be opened."""

import os
import socket
import subprocess
import tempfile
import unittest

from program_texts import MAIN_CLIENT
from xdriver import DEADLINE, ProgramTestCase, Rect, px

# The platform variable is the user's; each test sets it or removes it.
PLATFORM = "QT_QPA_PLATFORM"


def environment(runtime_dir, **changes):
    """This environment without a platform of the user's, with a private
    runtime directory and the changes; a value of None removes the variable."""
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime_dir)
    env.pop(PLATFORM, None)
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


class PlatformTest(ProgramTestCase):

    def setUp(self):
        runtime = tempfile.TemporaryDirectory()
        self.addCleanup(runtime.cleanup)
        os.chmod(runtime.name, 0o700)
        self.runtime_dir = runtime.name

    def silent_wayland_display(self):
        """A Wayland socket that takes connections and never answers: a
        program that went to it would wait there for ever."""
        name = "wayland-silent"
        listener = socket.socket(socket.AF_UNIX)
        self.addCleanup(listener.close)
        listener.bind(os.path.join(self.runtime_dir, name))
        listener.listen(8)
        return name

    def test_x11_in_a_wayland_session(self):
        # As a desktop launcher starts it in a GNOME or Plasma Wayland
        # session, which provides DISPLAY through XWayland.
        env = environment(self.runtime_dir, XDG_SESSION_TYPE="wayland",
                          WAYLAND_DISPLAY=self.silent_wayland_display())
        _program, main = self.start(env)
        self.assertEqual(self.desktop.client_rect(main), Rect(*(px(v) for v in MAIN_CLIENT)),
                         "the main window is not at its fixed place")

    def test_no_window_system_ends_with_one_line(self):
        missing_x = environment(self.runtime_dir, DISPLAY=":65000", WAYLAND_DISPLAY=None)
        cases = [
            # what there is, the environment, what the line says
            ("no display at all", environment(self.runtime_dir, DISPLAY=None, WAYLAND_DISPLAY=None),
             "neither an X11 display (DISPLAY) nor a Wayland compositor (WAYLAND_DISPLAY) could be reached"),
            ("an X display that is not there", missing_x,
             "neither an X11 display (DISPLAY) nor a Wayland compositor (WAYLAND_DISPLAY) could be reached"),
            ("Wayland chosen, no compositor",
             environment(self.runtime_dir, QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY="wayland-absent"),
             'the platform "wayland" that QT_QPA_PLATFORM names did not start'),
            ("a platform that Qt does not have", dict(missing_x, QT_QPA_PLATFORM="nonesuch"),
             'the platform "nonesuch" that QT_QPA_PLATFORM names did not start'),
        ]
        for what, env, says in cases:
            with self.subTest(what=what):
                run = subprocess.run([self.path], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                     text=True, timeout=DEADLINE)
                self.assertEqual(run.returncode, 1, f"stderr: {run.stderr!r}")
                self.assertEqual(run.stderr, f"ccvalidator: cannot open a window: {says}\n")
                self.assertEqual(run.stdout, "")


if __name__ == "__main__":
    unittest.main()
