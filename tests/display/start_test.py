"""What the program loads at start on a GTK desktop: GTK, through which Qt's
platform theme reads the desktop's font and colours, but not OpenGL's
driver, which GTK would load to ask about windows that it never makes."""

import os
import shutil
import tempfile
import unittest

from xdriver import ProgramTestCase, gtk_desktop


def mapped_libraries(pid):
    """The file names of the shared libraries that a process has mapped."""
    with open(f"/proc/{pid}/maps") as maps:
        return {os.path.basename(fields[5].strip()) for fields in (line.split(None, 5) for line in maps)
                if len(fields) == 6 and ".so" in fields[5]}


class StartTest(ProgramTestCase):
    def test_gtk_desktop_without_opengl(self):
        config = tempfile.mkdtemp(prefix="ccv-start-")
        self.addCleanup(shutil.rmtree, config, ignore_errors=True)
        environment = gtk_desktop(os.environ, config)
        environment.pop("GDK_GL", None)
        program, _main = self.start(environment)
        libraries = mapped_libraries(program.pid)
        self.assertTrue(any(name.startswith("libgtk-3.so") for name in libraries),
                        "the desktop's settings come through GTK")
        loaded = sorted(name for name in libraries if name.startswith(("libGLX_", "libLLVM", "libgallium", "libGL.so")))
        self.assertEqual(loaded, [], "OpenGL's driver, which nothing draws with")


if __name__ == "__main__":
    unittest.main()
