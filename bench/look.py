"""Pictures of ccvalidator's windows under the desktops of the display tests,
for comparing two builds pixel for pixel, and a number box with pasted
Arabic and CJK text, to look at.

    look.py shoot --program PATH --into DIR     the pictures of one build
    look.py compare DIR DIR                     how many pixels differ

Run on an X display with a window manager (bench/look.sh sets one up). Each
desktop is started fresh: no platform theme, GTK's at its default font and
at 16 pt, GTK's Adwaita dark, and at Qt's scale 2. Each picture is taken
once the window has drawn the same twice in a row.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "display"))
import xdriver  # noqa: E402
from program_texts import HELP_TITLE, MAIN_CLIENT, MAIN_TITLE  # noqa: E402
from xdriver import ClipboardOwner, Desktop, Program, px, wait_until, write_png  # noqa: E402

# Text that no font of the layouts draws: Arabic and CJK, pasted into the
# number box.
PASTED = "\u0628\u0637\u0627\u0642\u0629 \u0661\u0662\u0663 \u5361\u53f7 \u30ab\u30fc\u30c9 \uce74\ub4dc"


def desktops(config):
    """name -> the environment of a program started by that desktop; GTK's
    settings in a folder of their own under config."""
    plain = dict(os.environ)
    for name in ("QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "GTK_THEME"):
        plain.pop(name, None)

    def gtk(name, font=None, theme=None):
        return xdriver.gtk_desktop(plain, os.path.join(config, name), font=font, theme=theme)

    return {"plain": plain, "gtk3": gtk("gtk3"), "gtk3_16pt": gtk("gtk3_16pt", font="Sans 16"),
            "adwaita_dark": gtk("adwaita_dark", theme="Adwaita:dark"), "scale2": dict(plain, QT_SCALE_FACTOR="2")}


class Utf8ClipboardOwner(ClipboardOwner):
    """The tests' CLIPBOARD owner, giving any text as UTF-8."""

    def __init__(self, text):
        super().__init__("x")
        self.data = text.encode("utf-8")


def settled(desktop, window, what, cycle=1.2):
    """The window's picture once it has stopped changing but for a blinking
    caret: of the pictures that it shows twice in a row over a caret's blink
    cycle, the same one whatever the phase of the blink."""
    seen, last = [], [None]

    def probe():
        shown = desktop.pixels(desktop.client_rect(window))
        if shown == last[0]:
            seen.append(shown)
        last[0] = shown
        return len(seen) > 0
    wait_until(probe, what)
    end = time.monotonic() + cycle
    while time.monotonic() < end:
        time.sleep(0.05)  # between two pictures, not instead of a wait
        probe()
    return min(seen, key=lambda shown: shown[1])


def save(path, shown):
    rect, rgb = shown
    write_png(path, rect.width, rect.height, rgb)


def shoot(program_path, into):
    os.makedirs(into, exist_ok=True)
    desktop = Desktop()
    config = tempfile.mkdtemp()
    try:
        for name, environment in desktops(config).items():
            program = Program(desktop, program_path, environment)
            try:
                main = program.wait_window(MAIN_TITLE)
                save(os.path.join(into, name + "_main.png"), settled(desktop, main, "the main window"))
                scale = desktop.client_rect(main).width / px(MAIN_CLIENT[2])
                desktop.activate(main)
                program.wait_focus(main, "the main window's focus")
                desktop.press(main, "validar", scale)
                box = program.wait_new_window([main], "the verdict box")
                save(os.path.join(into, name + "_box.png"), settled(desktop, box, "the verdict box"))
                desktop.key("Return")
                program.wait_gone(box, "the verdict box to close")
                desktop.activate(main)
                program.wait_focus(main, "the main window's focus")
                desktop.press(main, "quesesto", scale)
                help_window = program.wait_window(HELP_TITLE)
                save(os.path.join(into, name + "_help.png"), settled(desktop, help_window, "the help window"))
                desktop.wm_close(help_window)
                program.wait_gone(help_window, "the help window to close")
                desktop.activate(main)
                program.wait_focus(main, "the main window's focus")
                desktop.press(main, "cajadetexto", scale)
                owner = Utf8ClipboardOwner(PASTED)
                try:
                    desktop.key("v", "Control_L")
                    before = desktop.pixels(desktop.client_rect(main))
                    wait_until(lambda: desktop.pixels(desktop.client_rect(main)) != before, "the pasted text")
                    save(os.path.join(into, name + "_pasted.png"), settled(desktop, main, "the pasted text"))
                finally:
                    owner.stop()
            finally:
                program.stop()
            print("%-13s main, box, help and pasted text" % name)
    finally:
        shutil.rmtree(config)
        desktop.close()


def read_png(path):
    """width, height and RGB bytes of a PNG that write_png wrote."""
    import struct
    import zlib
    with open(path, "rb") as f:
        data = f.read()
    offset, idat, width, height = 8, b"", 0, 0
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        offset += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    rows = [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]  # filter 0 throughout
    return width, height, b"".join(rows)


def compare(first, second):
    names = sorted(set(os.listdir(first)) | set(os.listdir(second)))
    differing = 0
    for name in names:
        a, b = os.path.join(first, name), os.path.join(second, name)
        if not (os.path.exists(a) and os.path.exists(b)):
            print("%-26s only in %s" % (name, first if os.path.exists(a) else second))
            differing += 1
            continue
        (wa, ha, pa), (wb, hb, pb) = read_png(a), read_png(b)
        if (wa, ha) != (wb, hb):
            print("%-26s %dx%d against %dx%d" % (name, wa, ha, wb, hb))
            differing += 1
            continue
        pixels = sum(1 for i in range(0, len(pa), 3) if pa[i:i + 3] != pb[i:i + 3])
        print("%-26s %dx%d  %s" % (name, wa, ha, "identical" if not pixels else "%d pixels differ" % pixels))
        differing += bool(pixels)
    return 1 if differing else 0


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    shot = commands.add_parser("shoot")
    shot.add_argument("--program", required=True)
    shot.add_argument("--into", required=True)
    both = commands.add_parser("compare")
    both.add_argument("first")
    both.add_argument("second")
    args = parser.parse_args()
    if args.command == "shoot":
        shoot(args.program, args.into)
        return 0
    return compare(args.first, args.second)


if __name__ == "__main__":
    sys.exit(main())
