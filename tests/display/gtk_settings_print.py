"""Prints the GtkSettings properties that Qt's gtk3 platform theme reads, as
the installed GTK 3 gives them to a program started in this environment on
$DISPLAY: one "name=value" line each, in the order of gtk_settings_dump. Bytes
outside printable ASCII, and the backslash, are written as \\xHH."""

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

NAMES = (
    "gtk-font-name",
    "gtk-icon-theme-name",
    "gtk-fallback-icon-theme",
    "gtk-theme-name",
    "gtk-application-prefer-dark-theme",
    "gtk-cursor-blink-time",
    "gtk-double-click-distance",
    "gtk-double-click-time",
    "gtk-dnd-drag-threshold",
    "gtk-long-press-time",
    "gtk-entry-password-hint-timeout",
)


def text(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    raw = (value or "").encode("utf-8", "surrogateescape")
    return "".join(chr(c) if 0x20 <= c < 0x7F and c != 0x5C else f"\\x{c:02x}" for c in raw)


def main():
    if not Gtk.init_check([])[0]:
        raise SystemExit("GTK cannot open the display")
    settings = Gtk.Settings.get_default()
    for name in NAMES:
        print(f"{name}={text(settings.get_property(name))}")


if __name__ == "__main__":
    main()
