"""The platform theme that the program gives Qt on a GTK desktop in place of
Qt's GTK 3 theme: under the same desktop it gives Qt everything that Qt's
own gives (hints, fonts, palettes, the icon theme, the buttons' texts),
without starting GTK; and it stands in for nothing else."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from private_display import PrivateDisplay
from program_texts import MAIN_CLIENT
from xdriver import ProgramTestCase, gtk_desktop, px, wait_until

DUMP = os.environ.get("CCV_THEME_DUMP", "")
OURS = "GtkSettingsTheme"
QT_GTK = "QGtk3Theme"

# name, the user's settings.ini (None: none), more of the environment, and
# whether the program's theme stands in there.
DESKTOPS = [
    ("GNOME, GTK's defaults", None, {}, True),
    ("Xfce, GTK's defaults", None, {"XDG_CURRENT_DESKTOP": "XFCE"}, True),
    ("a large font", "gtk-font-name=DejaVu Sans 16\n", {}, True),
    ("a font of a fractional size", "gtk-font-name=Sans 10.5\n", {}, True),
    ("the dark variant preferred", "gtk-application-prefer-dark-theme=true\n", {}, True),
    ("the dark theme by GTK_THEME", None, {"GTK_THEME": "Adwaita:dark"}, True),
    ("an icon theme and the timings",
     "gtk-icon-theme-name=HighContrast\ngtk-cursor-blink-time=800\ngtk-double-click-time=250\n"
     "gtk-dnd-drag-threshold=12\n", {}, True),
]


def dump(environment, *arguments):
    """The lines that the dump prints under the environment."""
    done = subprocess.run([DUMP, *arguments], env=environment, capture_output=True, text=True, timeout=30)
    if done.returncode != 0:
        raise AssertionError(f"the dump ended with {done.returncode}: {done.stderr}")
    return done.stdout.splitlines()


class DesktopThemeTest(unittest.TestCase):
    def setUp(self):
        if not os.access(DUMP, os.X_OK):
            self.fail(f"CCV_THEME_DUMP must name the built theme_dump, not {DUMP!r}")
        self.home = tempfile.mkdtemp(prefix="ccv-theme-")
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)

    def desktop(self, settings=None, **more):
        """The environment that a GTK desktop gives a program, with the
        user's settings in a home of the test's own."""
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("QT_QPA_PLATFORMTHEME", "GTK_THEME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS")}
        config = os.path.join(self.home, ".config")
        os.makedirs(os.path.join(config, "gtk-3.0"), exist_ok=True)
        settings_file = os.path.join(config, "gtk-3.0", "settings.ini")
        if settings is None:
            if os.path.exists(settings_file):
                os.remove(settings_file)
        else:
            with open(settings_file, "w") as written:
                written.write("[Settings]\n" + settings)
        environment.update(HOME=self.home, XDG_CONFIG_HOME=config, XDG_CURRENT_DESKTOP="GNOME",
                           # GTK's accessibility bridge would announce a bus
                           # on the root window, and GTK 3.24 loads OpenGL's
                           # driver as it starts, as the program keeps it from.
                           NO_AT_BRIDGE="1", GDK_GL="disable")
        environment.update(more)
        return environment

    def test_gives_what_qts_gtk_theme_gives(self):
        for name, settings, more, stands_in in DESKTOPS:
            with self.subTest(name):
                environment = self.desktop(settings, **more)
                qt = dump(dict(environment, QT_QPA_PLATFORMTHEME="gtk3"))
                ours = dump(environment)
                self.assertIn(QT_GTK, qt[0], "Qt's GTK theme, named by the user")
                self.assertIn(OURS if stands_in else QT_GTK, ours[0])
                differing = [(q, o) for q, o in zip(qt[1:], ours[1:]) if q != o]
                self.assertEqual(differing, [], "the lines of Qt's GTK theme and of the program's")
                self.assertEqual(len(qt), len(ours))

    def test_gives_what_qts_gtk_theme_gives_from_xsettings(self):
        # A desktop's settings daemon (gsd-xsettings, xfsettingsd) publishes
        # them on the display, over the user's settings.ini; a display of the
        # test's own, whose manager no other test sees.
        screen = PrivateDisplay(self.home)
        self.addCleanup(screen.close)
        environment = dict(self.desktop("gtk-font-name=Sans 20\ngtk-double-click-distance=9\n"),
                           DISPLAY=screen.name, XDG_RUNTIME_DIR=screen.env["XDG_RUNTIME_DIR"])
        with screen.serving_xsettings('Gtk/FontName "DejaVu Serif 13"\n'
                                      'Net/ThemeName "Adwaita-dark"\n'
                                      'Net/IconThemeName "HighContrast"\n'
                                      'Net/CursorBlinkTime 700\n'
                                      'Net/DoubleClickTime 321\n'
                                      'Net/DndDragThreshold 11\n', self.home):
            qt = dump(dict(environment, QT_QPA_PLATFORMTHEME="gtk3"))
            ours = dump(environment)
            self.assertIn(OURS, ours[0])
            self.assertIn("DejaVu Serif,13", "\n".join(qt), "Qt's GTK theme reads the daemon's font")
            self.assertEqual([(q, o) for q, o in zip(qt[1:], ours[1:]) if q != o], [])

    def test_stands_in_for_nothing_else(self):
        cases = [
            ("a theme that the user names", {"QT_QPA_PLATFORMTHEME": "gtk3"}),
            ("Plasma", {"XDG_CURRENT_DESKTOP": "KDE"}),
            ("a desktop that Qt does not know", {"XDG_CURRENT_DESKTOP": "openbox"}),
            ("Snap, where Qt asks the desktop's portal first", {"SNAP": "/snap/ccvalidator/1"}),
            ("a window system other than X11", {"QT_QPA_PLATFORM": "offscreen"}),
        ]
        for name, more in cases:
            with self.subTest(name):
                environment = self.desktop(**more)
                shown = dump(environment)
                self.assertNotIn(OURS, shown[0])
                self.assertEqual(shown, dump(environment, "--as-qt"), "the same as Qt alone")


class LookTest(ProgramTestCase):
    """The windows as the screen shows them, under the program's theme and
    under Qt's GTK theme, the same to the pixel."""

    BLINK = 1.3  # seconds: more than GTK's caret cycle of 1.2 s

    def pictures(self, environment):
        """The pictures of the main window and of a verdict box, each over a
        caret's cycle, once it has drawn the same twice in a row."""
        # Away from where the last test pressed: a button under the pointer
        # is drawn lit.
        self.desktop.move_pointer(0, 0)
        program, main = self.start(environment)
        shown = {}
        box = None
        for name in ("main", "box"):
            window = main if name == "main" else box
            seen, last = set(), [None]

            def probe():
                picture = self.desktop.pixels(self.desktop.client_rect(window))
                settled = picture == last[0]
                last[0] = picture
                if settled:
                    seen.add(picture)
                return settled
            wait_until(probe, f"the {name} window to settle")
            end = time.monotonic() + self.BLINK
            while time.monotonic() < end:
                time.sleep(0.05)  # between two pictures, not instead of a wait
                probe()
            shown[name] = seen
            if name == "main":
                # A large font scales the layout.
                scale = self.desktop.client_rect(main).width / px(MAIN_CLIENT[2])
                known = program.windows()
                self.desktop.press(main, "validar", scale)
                box = self.wait_box(program, known, "the verdict box")
        self.dismiss(program, box)
        program.stop()
        return shown

    def test_looks_as_under_qts_gtk_theme(self):
        for name, font, theme in (("GTK's defaults", None, None), ("a large font", "DejaVu Sans 16", None),
                                  ("Adwaita's dark variant", None, "Adwaita:dark")):
            with self.subTest(name):
                config = tempfile.mkdtemp(prefix="ccv-theme-")
                self.addCleanup(shutil.rmtree, config, ignore_errors=True)
                ours = self.pictures(gtk_desktop(os.environ, os.path.join(config, "ours"), font, theme))
                qt = self.pictures(gtk_desktop(os.environ, os.path.join(config, "qt"), font, theme,
                                               qt_gtk_theme=True))
                for window in ("main", "box"):
                    # The caret may blink in one and stand in the other.
                    self.assertTrue(ours[window] & qt[window], f"the {window} window drawn alike")


if __name__ == "__main__":
    unittest.main()
