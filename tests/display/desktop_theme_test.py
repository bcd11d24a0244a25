"""The platform theme that the program gives Qt on a GTK desktop in place of
Qt's GTK 3 theme: under the same desktop it gives Qt everything that Qt's
own gives (hints, fonts, palettes, the icon theme, the buttons' texts),
without starting GTK; and it stands in for nothing else."""

import os
import shutil
import subprocess
import tempfile
import unittest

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


if __name__ == "__main__":
    unittest.main()
