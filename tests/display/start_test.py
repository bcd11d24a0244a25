"""What the program loads at start on a GTK desktop: not GTK, whose settings
it reads itself; and where the user names Qt's GTK 3 theme, which reads
them through GTK, not OpenGL's driver, which GTK would load to ask about
windows that it never makes."""

import os
import shutil
import tempfile
import unittest

from Xlib import X, display

from xdriver import ProgramTestCase, gtk_desktop, wait_until


def mapped_libraries(pid):
    """The file names of the shared libraries that a process has mapped."""
    with open(f"/proc/{pid}/maps") as maps:
        return {os.path.basename(fields[5].strip()) for fields in (line.split(None, 5) for line in maps)
                if len(fields) == 6 and ".so" in fields[5]}


class StartTest(ProgramTestCase):
    def libraries_on(self, environment):
        config = tempfile.mkdtemp(prefix="ccv-start-")
        self.addCleanup(shutil.rmtree, config, ignore_errors=True)
        environment = dict(environment(config))
        environment.pop("GDK_GL", None)
        program, _main = self.start(environment)
        return mapped_libraries(program.pid)

    def test_gtk_desktop_without_gtk(self):
        libraries = self.libraries_on(lambda config: gtk_desktop(os.environ, config))
        self.assertEqual(sorted(name for name in libraries if name.startswith(("libgtk-3.so", "libqgtk3.so"))), [],
                         "the desktop's settings read without GTK")

    def test_startup_notification_completes(self):
        # A launcher's id, which the program takes out of its environment
        # before Qt starts and hands to Qt's X11 plugin: the launcher hears
        # that the start is complete once the main window shows.
        identifier = "ccv-launcher-1234_TIME5678"
        listener = display.Display()
        self.addCleanup(listener.close)
        root = listener.screen().root
        root.change_attributes(event_mask=X.PropertyChangeMask)
        begin, more = listener.intern_atom("_NET_STARTUP_INFO_BEGIN"), listener.intern_atom("_NET_STARTUP_INFO")
        listener.sync()
        self.start(dict(os.environ, DESKTOP_STARTUP_ID=identifier))
        message = b""

        def heard():
            nonlocal message
            while listener.pending_events():
                event = listener.next_event()
                if event.type == X.ClientMessage and event.client_type in (begin, more):
                    message = (b"" if event.client_type == begin else message) + bytes(event.data[1])
            return b"\0" in message
        wait_until(heard, "the launcher's message")
        self.assertEqual(message.split(b"\0")[0].decode(), "remove: ID=" + identifier)

    def test_qts_gtk_theme_without_opengl(self):
        libraries = self.libraries_on(lambda config: gtk_desktop(os.environ, config, qt_gtk_theme=True))
        self.assertTrue(any(name.startswith("libgtk-3.so") for name in libraries),
                        "Qt's GTK theme reads the desktop's settings through GTK")
        loaded = sorted(name for name in libraries if name.startswith(("libGLX_", "libLLVM", "libgallium", "libGL.so")))
        self.assertEqual(loaded, [], "OpenGL's driver, which nothing draws with")


if __name__ == "__main__":
    unittest.main()
