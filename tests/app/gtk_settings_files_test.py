"""The settings.ini parsing against GLib's own GKeyFile: thousands of texts
made of the lines that trip key-file parsers (whitespace of every kind, groups
given twice or malformed, locales, escapes, bytes that are not UTF-8, numbers
at and past their ranges), each read by the installed GLib (through ctypes,
and GTK's conversion of each value to its property, written here again) and
by gtk_settings_files, which must give the same eleven values, or refuse."""

import ctypes
import os
import random
import subprocess
import tempfile
import unittest

GLIB = ctypes.CDLL("libglib-2.0.so.0")
GLIB.g_key_file_new.restype = ctypes.c_void_p
GLIB.g_key_file_free.argtypes = [ctypes.c_void_p]
GLIB.g_key_file_load_from_data.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int,
                                           ctypes.c_void_p]
GLIB.g_key_file_get_keys.restype = ctypes.POINTER(ctypes.c_char_p)
GLIB.g_key_file_get_keys.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p, ctypes.c_void_p]
GLIB.g_key_file_get_string.restype = ctypes.c_void_p
for _getter in ("g_key_file_get_string", "g_key_file_get_boolean", "g_key_file_get_integer"):
    getattr(GLIB, _getter).argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_void_p]
GLIB.g_strfreev.argtypes = [ctypes.c_void_p]
GLIB.g_free.argtypes = [ctypes.c_void_p]
GLIB.g_error_free.argtypes = [ctypes.c_void_p]

INT_MAX = 2**31 - 1
# GtkSettings' properties in the order of the tool's line: name, type, range, default.
PROPERTIES = (
    ("gtk-font-name", "string", None, b"Sans 10"),
    ("gtk-icon-theme-name", "string", None, b"Adwaita"),
    ("gtk-fallback-icon-theme", "string", None, b""),
    ("gtk-theme-name", "string", None, b"Adwaita"),
    ("gtk-application-prefer-dark-theme", "boolean", None, 0),
    ("gtk-cursor-blink-time", "int", (100, INT_MAX), 1200),
    ("gtk-double-click-distance", "int", (0, INT_MAX), 5),
    ("gtk-double-click-time", "int", (0, INT_MAX), 400),
    ("gtk-dnd-drag-threshold", "int", (1, INT_MAX), 8),
    ("gtk-long-press-time", "uint", (0, INT_MAX), 500),
    ("gtk-entry-password-hint-timeout", "uint", (0, 2**32 - 1), 0),
)

SPACES = [b"", b"", b"", b" ", b"\t", b"  ", b"\r", b"\v", b"\f"]
KEYS = [name.encode() for name, *_ in PROPERTIES] + [
    b"gtk_font_name", b"gtk_theme-name", b"gtk font name", b"Gtk-Font-Name", b"Encoding", b"gtk-font-name[de]",
    b"gtk-font-name[]", b"gtk-font-name[de_DE.UTF-8@euro]", b"gtk-font-name [de]", b"gtk-font-name[d e]",
    b"gtk-font-name]", b"k\x01ey", b"caf\xc3\xa9", b"\x80", b"[x"]
VALUES = [b"Sans 12", b"Cantarell 11", b"true", b"false", b"True", b"1", b"0", b"2", b"-1", b"99", b"100",
          b"2147483647", b"2147483648", b"-2147483648", b"4294967295", b"+5", b"5 x", b"5x", b"0x10", b"1.5",
          b"UTF-8", b"utf-8", b"latin1", b"\\s", b"a\\sb\\tc\\nd\\re\\\\", b"a\\x", b"b\\", b"\xc3\xa9", b"\xe9",
          b"\xed\xa0\x80", b"\xc0\xaf", b"\xf4\x90\x80\x80", b"\xf0\x9f\x98\x80", b"", b"=", b"a=b", b"#", b"[x]"]
GROUPS = [b"[Settings]", b"[Settings]", b"[Settings]", b"[Other]", b"[Settings] \t", b"[Settings]\x80",
          b"[Settings]x", b"[a[b]", b"[]", b"[S\x01]", b"[Settings", b"[Caf\xc3\xa9]", b"[Settings]]"]
JUNK = [b"junk", b"=value", b"]", b"[", b"\xef\xbb\xbf", b"\x7f"]


def random_line(rng):
    r = rng.random()
    if r < 0.12:
        return rng.choice(SPACES) + rng.choice(GROUPS) + rng.choice(SPACES[:5])
    if r < 0.17:
        return rng.choice(SPACES) + b"#" + rng.choice(VALUES)
    if r < 0.19:
        return rng.choice(JUNK)
    return (rng.choice(SPACES) + rng.choice(KEYS) + rng.choice(SPACES) + b"=" + rng.choice(SPACES)
            + rng.choice(VALUES) + rng.choice(SPACES))


def random_text(rng):
    text = b"\n".join(random_line(rng) for _ in range(rng.randint(1, 12)))
    if rng.random() < 0.5:
        text += rng.choice([b"\n", b"\r\n"])
    if rng.random() < 0.7:
        text = b"[Settings]\n" + text
    return text


def printed(value):
    if isinstance(value, int):
        return str(value)
    return "".join(chr(c) if 0x20 <= c < 0x7F and c != 0x5C else f"\\x{c:02x}" for c in value)


def gtk_values(text):
    """The values as GTK's gtk_settings_load_from_key_file makes them of `text`."""
    values = {name: default for name, _, _, default in PROPERTIES}
    types = {name: (kind, bounds) for name, kind, bounds, _ in PROPERTIES}
    key_file = GLIB.g_key_file_new()
    error = ctypes.c_void_p()
    keys = []
    if GLIB.g_key_file_load_from_data(key_file, text, len(text), 0, ctypes.byref(error)):
        found = GLIB.g_key_file_get_keys(key_file, b"Settings", None, None)
        if found:
            i = 0
            while found[i] is not None:
                keys.append(found[i])
                i += 1
            GLIB.g_strfreev(found)
    elif error.value:
        GLIB.g_error_free(error)
    for key in keys:
        # g_object_class_find_property takes '_' for '-'.
        name = key.replace(b"_", b"-").decode("latin-1")
        if name not in types:
            continue
        kind, bounds = types[name]
        error = ctypes.c_void_p()
        if kind == "string":
            pointer = GLIB.g_key_file_get_string(key_file, b"Settings", key, ctypes.byref(error))
            if not error.value:
                values[name] = ctypes.string_at(pointer)
            GLIB.g_free(pointer)
        elif kind == "boolean":
            flag = GLIB.g_key_file_get_boolean(key_file, b"Settings", key, ctypes.byref(error))
            if not error.value:
                values[name] = 1 if flag else 0
        else:
            number = GLIB.g_key_file_get_integer(key_file, b"Settings", key, ctypes.byref(error))
            if not error.value:
                # A glong cast to the property's type, then validated strictly:
                # out of the range is dropped.
                if kind == "uint":
                    number &= 0xFFFFFFFF
                if bounds[0] <= number <= bounds[1]:
                    values[name] = number
        if error.value:
            GLIB.g_error_free(error)
    GLIB.g_key_file_free(key_file)
    return "|".join(printed(values[name]) for name, *_ in PROPERTIES)


class SettingsFilesTest(unittest.TestCase):
    def test_as_glib_and_gtk_read_them(self):
        tool = os.environ.get("CCV_GTK_SETTINGS_FILES")
        if not tool or not os.access(tool, os.X_OK):
            raise RuntimeError(f"CCV_GTK_SETTINGS_FILES must name the built gtk_settings_files, not {tool!r}")
        rng = random.Random(20240103)
        texts = [random_text(rng) for _ in range(4000)]
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for number, text in enumerate(texts):
                paths.append(os.path.join(folder, str(number)))
                with open(paths[-1], "wb") as file:
                    file.write(text)
            lines = subprocess.run([tool, *paths], capture_output=True, check=True, timeout=60).stdout
        ours = lines.decode().splitlines()
        self.assertEqual(len(ours), len(texts))
        defaults = gtk_values(b"")
        changed = 0
        for text, line in zip(texts, ours):
            # Nothing in these texts is beyond the model.
            expected = gtk_values(text)
            self.assertEqual(line, expected, f"for {text!r}")
            changed += expected != defaults
        # The texts must reach the values, not only fail to load.
        self.assertGreater(changed, len(texts) // 20)


if __name__ == "__main__":
    unittest.main()
