"""GTK's settings as the program finds them without GTK, against GTK itself:
for each desktop of a table (its files under a folder of the test's own, its
environment, the XSETTINGS of an xsettingsd), the installed GTK 3 (gtk_settings_print.py) and
gtk_settings_dump print the eleven properties that Qt's gtk3 platform theme
reads, on an X display of the test's own, and the two must agree, but where
the table says that the program refuses the desktop, and only there."""

import collections
import contextlib
import os
import subprocess
import sys
import tempfile
import unittest

from private_display import PrivateDisplay

HERE = os.path.dirname(os.path.abspath(__file__))
USER = "home/.config/gtk-3.0/settings.ini"
THEME_SETTINGS = "[Settings]\ngtk-font-name=Theme Font 7\ngtk-icon-theme-name=ThemeIcons\n"

# files: paths under the desktop's folder and their texts (bytes as they
# are, a str as UTF-8, None for a folder); environment: variables over the
# desktop's own, "{root}" standing for its folder, None for unset;
# xsettings: the configuration of an xsettingsd that publishes the display's
# XSETTINGS, or None for no XSETTINGS manager.
Desktop = collections.namedtuple("Desktop", "label files environment refused xsettings",
                                 defaults=({}, False, None))


def settings(*lines):
    return "[Settings]\n" + "".join(line + "\n" for line in lines)


SETTINGS_FILES = [
    Desktop("no settings.ini", {}),
    Desktop("a desktop's usual keys", {USER: settings(
        "gtk-theme-name=Adwaita", "gtk-icon-theme-name=Papirus", "gtk-font-name=Cantarell 11",
        "gtk-application-prefer-dark-theme=1")}),
    Desktop("every key", {USER: settings(
        "gtk-font-name=DejaVu Serif 13", "gtk-icon-theme-name=gnome", "gtk-fallback-icon-theme=hicolor",
        "gtk-theme-name=HighContrast", "gtk-application-prefer-dark-theme=false", "gtk-cursor-blink-time=900",
        "gtk-double-click-distance=9", "gtk-double-click-time=333", "gtk-dnd-drag-threshold=3",
        "gtk-long-press-time=444", "gtk-entry-password-hint-timeout=555")}),
    Desktop("a byte order mark fails the file", {USER: "\ufeff" + settings("gtk-font-name=Bom 1")}),
    Desktop("odd syntax", {USER: "# comment\n  \n  [Settings]  \r\n\tgtk-font-name \t=  Sans\\s12\\t  \r\n"
                                 "[Settings] \x80\ngtk_icon_theme_name=under_score\n[Other]\ngtk-theme-name=Nope\n"}),
    Desktop("a carriage return on the last line", {USER: "[Settings]\ngtk-font-name=Serif 8\r"}),
    Desktop("escapes", {USER: settings("gtk-font-name=\\sA\\tB\\\\C\\nD\\r", "gtk-theme-name=T\\x")}),
    Desktop("a group and keys given twice", {USER: settings("gtk-font-name=A 1", "gtk-font-name=B 2")
                                             + "[Other]\n" + settings("gtk_font_name=C 3", "gtk-font-name=D 4")}),
    Desktop("a line that is nothing fails the file", {USER: settings("gtk-font-name=A 1", "nothing")}),
    Desktop("a key before the group fails the file", {USER: "gtk-font-name=A\n" + settings("gtk-font-name=B")}),
    Desktop("an unsupported encoding fails the file", {USER: settings("Encoding=ISO-8859-1", "gtk-font-name=A")}),
    Desktop("an invalid locale fails the file", {USER: settings("gtk-font-name[x y]=A", "gtk-theme-name=B")}),
    Desktop("a locale key", {USER: settings("gtk-font-name[de_DE@euro]=A", "gtk-font-name=B 5")}),
    Desktop("not UTF-8", {USER: settings("gtk-icon-theme-name=Ok").encode() + b"gtk-font-name=Caf\xe9 10\n"}),
    Desktop("UTF-8", {USER: settings("gtk-font-name=Noto Sans CJK JP 日本 10")}),
    Desktop("a NUL byte", {USER: b"[Settings]\ngtk-font-name=A\0B\n"}, refused=True),
    Desktop("numbers out of range", {USER: settings(
        "gtk-cursor-blink-time=99", "gtk-dnd-drag-threshold=0", "gtk-double-click-distance=-1",
        "gtk-double-click-time=2147483648", "gtk-long-press-time=-1", "gtk-entry-password-hint-timeout=-1")}),
    Desktop("numbers at the ends of the range", {USER: settings(
        "gtk-cursor-blink-time=100", "gtk-dnd-drag-threshold=1", "gtk-double-click-distance=0",
        "gtk-double-click-time=2147483647", "gtk-long-press-time=2147483647")}),
    Desktop("numbers with a sign and words after them", {USER: settings(
        "gtk-cursor-blink-time=+700 ms", "gtk-double-click-time= 250\t", "gtk-long-press-time=0x10")}),
    Desktop("wrong types", {USER: settings(
        "gtk-application-prefer-dark-theme=yes", "gtk-cursor-blink-time=fast", "gtk-double-click-time=1.5",
        "gtk-font-name=12", "gtk-theme-name=true")}),
    Desktop("booleans", {USER: settings("gtk-application-prefer-dark-theme=true  ")}),
    Desktop("several files in GTK's order", {
        "xdg/gtk-3.0/settings.ini": settings("gtk-font-name=Xdg 1", "gtk-theme-name=XdgTheme", "gtk-icon-theme-name=XdgIcons"),
        "xdg2/gtk-3.0/settings.ini": settings("gtk-font-name=Xdg2 2", "gtk-theme-name=Xdg2Theme"),
        USER: settings("gtk-font-name=User 3")}, {"XDG_CONFIG_DIRS": "{root}/xdg:{root}/xdg2"}),
    Desktop("XDG_CONFIG_HOME", {"config/gtk-3.0/settings.ini": settings("gtk-font-name=Config 4"),
                                USER: settings("gtk-font-name=Home 5")}, {"XDG_CONFIG_HOME": "{root}/config"}),
    Desktop("a settings.ini that is a folder", {USER: None,
                                                "xdg/gtk-3.0/settings.ini": settings("gtk-font-name=Xdg 6")}),
    Desktop("GTK_DATA_PREFIX holds no settings.ini for GTK",
            {"prefix/share/gtk-3.0/settings.ini": settings("gtk-font-name=Prefix 7")},
            {"GTK_DATA_PREFIX": "{root}/prefix"}),
]

FOO = settings("gtk-theme-name=Foo", "gtk-font-name=User 9")
FOO_DARK = FOO + "gtk-application-prefer-dark-theme=true\n"

THEMES = [
    Desktop("a theme that is nowhere", {USER: FOO}),
    Desktop("a theme folder without settings.ini", {USER: FOO, "home/.themes/Foo/gtk-3.0/gtk.css": ""}),
    Desktop("a theme folder with settings.ini", {USER: FOO, "home/.themes/Foo/gtk-3.0/gtk.css": "",
                                                 "home/.themes/Foo/gtk-3.0/settings.ini": THEME_SETTINGS}, refused=True),
    Desktop("a theme in XDG_DATA_DIRS", {USER: FOO, "data/themes/Foo/gtk-3.20/gtk.css": "",
                                         "data/themes/Foo/gtk-3.20/settings.ini": THEME_SETTINGS}, refused=True),
    Desktop("a theme in XDG_DATA_HOME", {USER: FOO, "share/themes/Foo/gtk-3.22/gtk.css": "",
                                         "share/themes/Foo/gtk-3.22/settings.ini": THEME_SETTINGS},
            {"XDG_DATA_HOME": "{root}/share"}, refused=True),
    Desktop("a theme under GTK_DATA_PREFIX", {USER: FOO, "prefix/share/themes/Foo/gtk-3.0/gtk.css": "",
                                              "prefix/share/themes/Foo/gtk-3.0/settings.ini": THEME_SETTINGS},
            {"GTK_DATA_PREFIX": "{root}/prefix"}, refused=True),
    Desktop("an empty theme name is Adwaita", {USER: settings("gtk-theme-name="),
                                               "home/.themes/Adwaita/gtk-3.0/gtk.css": "",
                                               "home/.themes/Adwaita/gtk-3.0/settings.ini": THEME_SETTINGS}),
    Desktop("a dark variant that GTK's own HighContrast lacks", {
        USER: settings("gtk-theme-name=HighContrast", "gtk-application-prefer-dark-theme=true"),
        "home/.themes/HighContrast/gtk-3.0/gtk-dark.css": "",
        "home/.themes/HighContrast/gtk-3.0/settings.ini": THEME_SETTINGS}, refused=True),
    Desktop("a newer version folder without settings.ini first", {
        USER: FOO, "home/.themes/Foo/gtk-3.24/gtk.css": "", "home/.themes/Foo/gtk-3.0/gtk.css": "",
        "home/.themes/Foo/gtk-3.0/settings.ini": THEME_SETTINGS}),
    Desktop("the dark variant", {USER: FOO_DARK, "home/.themes/Foo/gtk-3.0/gtk-dark.css": "",
                                 "home/.themes/Foo/gtk-3.0/settings.ini": THEME_SETTINGS}, refused=True),
    Desktop("Adwaita dark is GTK's own", {
        USER: settings("gtk-theme-name=Adwaita", "gtk-application-prefer-dark-theme=true"),
        "home/.themes/Adwaita/gtk-3.0/gtk-dark.css": "", "home/.themes/Adwaita/gtk-3.0/settings.ini": THEME_SETTINGS}),
    Desktop("GTK_THEME without a variant", {
        USER: FOO_DARK, "home/.themes/Bar/gtk-3.0/gtk.css": "", "home/.themes/Bar/gtk-3.0/gtk-dark.css": ""},
        {"GTK_THEME": "Bar"}),
    Desktop("GTK_THEME with a variant", {USER: FOO, "home/.themes/Bar/gtk-3.0/gtk-hc.css": ""}, {"GTK_THEME": "Bar:hc"}),
    Desktop("GTK_THEME of GTK's own theme and variant", {
        USER: FOO, "home/.themes/Foo/gtk-3.0/gtk.css": "", "home/.themes/Foo/gtk-3.0/settings.ini": THEME_SETTINGS},
        {"GTK_THEME": "Adwaita:dark"}),
    Desktop("GTK_THEME of a theme with settings.ini", {
        USER: FOO, "home/.themes/Bar/gtk-3.0/gtk-hc.css": "", "home/.themes/Bar/gtk-3.0/settings.ini": THEME_SETTINGS},
        {"GTK_THEME": "Bar:hc"}, refused=True),
    Desktop("GTK_THEME of a variant that is not there", {
        USER: FOO, "home/.themes/Bar/gtk-3.0/gtk.css": "", "home/.themes/Bar/gtk-3.0/settings.ini": THEME_SETTINGS},
        {"GTK_THEME": "Bar:none"}, refused=True),
]

EVERY_KEY = settings(
    "gtk-font-name=File 1", "gtk-icon-theme-name=FileIcons", "gtk-fallback-icon-theme=FileFallback",
    "gtk-theme-name=FileTheme", "gtk-application-prefer-dark-theme=true", "gtk-cursor-blink-time=1001",
    "gtk-double-click-distance=11", "gtk-double-click-time=401", "gtk-dnd-drag-threshold=9",
    "gtk-long-press-time=501", "gtk-entry-password-hint-timeout=601")

XSETTINGS = [
    Desktop("a GNOME desktop's XSETTINGS over every key of a file", {USER: EVERY_KEY}, xsettings=(
        'Gtk/FontName "Cantarell 11"\nNet/ThemeName "Adwaita"\nNet/IconThemeName "Adwaita"\n'
        'Net/CursorBlinkTime 1200\nNet/CursorBlink 1\nNet/DoubleClickTime 400\nNet/DoubleClickDistance 5\n'
        'Net/DndDragThreshold 8\nGtk/CursorThemeName "Adwaita"\nGtk/CursorThemeSize 24\nXft/DPI 98304\n'
        'Xft/Antialias 1\nXft/Hinting 1\nXft/HintStyle "hintslight"\nXft/RGBA "rgb"\n'
        'Gtk/DecorationLayout "appmenu:close"\nGtk/EnableAnimations 1\n')),
    Desktop("an Xfce desktop's", {USER: EVERY_KEY}, xsettings=(
        'Net/ThemeName "Greybird"\nNet/IconThemeName "elementary-xfce-dark"\nGtk/FontName "Sans 10"\n'
        'Gtk/MonospaceFontName "Monospace 10"\nNet/DoubleClickTime 400\nNet/DoubleClickDistance 5\n'
        'Net/DndDragThreshold 8\nNet/CursorBlinkTime 1200\nXft/DPI -1\nGtk/CursorThemeSize 0\n'
        'Gtk/ToolbarStyle "icons"\nGtk/ButtonImages 1\nNet/EnableEventSounds 0\n')),
    Desktop("numbers out of range are clamped", {USER: EVERY_KEY}, xsettings=(
        "Net/CursorBlinkTime 50\nNet/DndDragThreshold -3\nNet/DoubleClickDistance -1\n"
        "Net/DoubleClickTime 2147483647\n")),
    Desktop("a number for a name", {USER: EVERY_KEY}, xsettings="Net/IconThemeName 42\nGtk/FontName -7\n"),
    Desktop("a name for a number", {USER: EVERY_KEY}, xsettings='Net/DoubleClickTime "300"\n'),
    Desktop("UTF-8 and an empty name", {}, xsettings='Gtk/FontName "Noto Sans CJK JP 日本 11"\nNet/IconThemeName ""\n'),
    Desktop("a colour for the font", {USER: EVERY_KEY}, xsettings="Gtk/FontName (1, 2, 3, 4)\n", refused=True),
    Desktop("a colour for another setting", {USER: EVERY_KEY}, xsettings="Gtk/ColorScheme (1, 2, 3, 4)\n"),
    Desktop("the display's theme has a settings.ini", {
        USER: FOO, "home/.themes/Bar/gtk-3.0/gtk.css": "", "home/.themes/Bar/gtk-3.0/settings.ini": THEME_SETTINGS},
        xsettings='Net/ThemeName "Bar"\n', refused=True),
    Desktop("the display's theme over a file's theme that has one", {
        USER: FOO, "home/.themes/Foo/gtk-3.0/gtk.css": "", "home/.themes/Foo/gtk-3.0/settings.ini": THEME_SETTINGS},
        xsettings='Net/ThemeName "Adwaita"\n'),
]


class GtkSettingsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dump = os.environ.get("CCV_GTK_SETTINGS_DUMP")
        if not cls.dump or not os.access(cls.dump, os.X_OK):
            raise RuntimeError(f"CCV_GTK_SETTINGS_DUMP must name the built gtk_settings_dump, not {cls.dump!r}")
        cls.work = tempfile.TemporaryDirectory()
        cls.screen = PrivateDisplay(cls.work.name)

    @classmethod
    def tearDownClass(cls):
        cls.screen.close()
        cls.work.cleanup()

    @contextlib.contextmanager
    def xsettings_manager(self, configuration, folder):
        """xsettingsd publishing `configuration` on the display, if given,
        until the block ends."""
        if configuration is None:
            yield
            return
        with self.screen.serving_xsettings(configuration, folder):
            yield

    def printed(self, command, environment, folder):
        run = subprocess.run(command, env=environment, cwd=folder, capture_output=True, timeout=60)
        self.assertEqual(run.returncode, 0, f"{command[-1]} failed: {run.stderr.decode(errors='replace')}")
        return run.stdout.decode().splitlines()

    def compare(self, desktops):
        for desktop in desktops:
            with self.subTest(desktop.label), tempfile.TemporaryDirectory(dir=self.work.name) as root:
                for path, text in desktop.files.items():
                    full = os.path.join(root, path)
                    if text is None:
                        os.makedirs(full)
                        continue
                    os.makedirs(os.path.dirname(full), exist_ok=True)
                    with open(full, "wb") as file:
                        file.write(text.encode() if isinstance(text, str) else text)
                environment = {
                    "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                    "DISPLAY": self.screen.name,
                    "XDG_RUNTIME_DIR": self.screen.runtime_dir(),
                    "HOME": f"{root}/home",
                    "XDG_CONFIG_DIRS": f"{root}/xdg",
                    "XDG_DATA_DIRS": f"{root}/data",
                    # GTK's accessibility bridge would start a bus of its own.
                    "NO_AT_BRIDGE": "1",
                }
                for name, value in desktop.environment.items():
                    if value is None:
                        environment.pop(name, None)
                    else:
                        environment[name] = value.replace("{root}", root)
                with self.xsettings_manager(desktop.xsettings, root):
                    gtk = self.printed([sys.executable, os.path.join(HERE, "gtk_settings_print.py")], environment,
                                       root)
                    ours = self.printed([self.dump], dict(environment, QT_QPA_PLATFORM="xcb",
                                                          QT_QPA_PLATFORMTHEME="generic"), root)
                if desktop.refused:
                    self.assertEqual(ours, ["refused"], f"GTK gives {gtk}")
                else:
                    self.assertEqual(ours, gtk)

    def test_settings_files(self):
        self.compare(SETTINGS_FILES)

    def test_themes(self):
        self.compare(THEMES)

    def test_xsettings(self):
        self.compare(XSETTINGS)


if __name__ == "__main__":
    unittest.main()
