"""The main window as users' themes and desktop fonts draw it, measured from
the screen: the frame's line and the boundary of each button and of the
number box stand out from the black background by at least 3 : 1, and each
button's caption clears the button's edges."""

import os
import shutil
import tempfile
import unittest

from program_texts import BUTTONS, MAIN_CLIENT, MAIN_CONTROLS, TWIPS_PER_PIXEL
from xdriver import (VISIBLE_CONTRAST, ProgramTestCase, contrast_with_black, gtk_desktop, px, screenshot_path,
                     wait_until)

# The frame's place in twips of the client area; the buttons and the number
# box lie inside it.
FRAME = MAIN_CONTROLS["marco"].rect

# The least run of a button's face, in pixels, between its caption's ink
# and its boundary: with one, the ink touches the edge to the eye.
CLEAR = 2
# Rows and columns this far from a control's corner lie past the rounding
# of any style's corners.
PAST_CORNER = 4
# How far apart two colours must be, summed over the channels, to be told
# apart: more than a face's shading, less than any caption's ink.
DISTINCT = 60


def distinct(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) > DISTINCT


def mode(colours):
    return max(set(colours), key=colours.count)


class Look:
    """One settled picture of the main window's client area, and the places
    of its controls at the scale that the window was drawn at."""

    def __init__(self, shown, rgb):
        self.width, self.height, self.rgb = shown.width, shown.height, rgb
        # The scale that gives the client area's size, in the middle of the
        # range that rounds to it.
        per_pixel = TWIPS_PER_PIXEL
        low, high = (max((self.width - 0.5) * per_pixel / MAIN_CLIENT[2], (self.height - 0.5) * per_pixel / MAIN_CLIENT[3]),
                     min((self.width + 0.5) * per_pixel / MAIN_CLIENT[2], (self.height + 0.5) * per_pixel / MAIN_CLIENT[3]))
        self.scale = (low + high) / 2

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def pixels(self, twips):
        return px(twips * self.scale)

    def place(self, twips, corner=(0, 0)):
        """A rectangle in twips relative to corner (in twips of the client
        area), as left, top, width and height in pixels of the client area;
        as for the program, the corner and the place in it each rounded."""
        return (self.pixels(corner[0]) + self.pixels(twips[0]), self.pixels(corner[1]) + self.pixels(twips[1]),
                self.pixels(twips[2]), self.pixels(twips[3]))

    def region(self, rect):
        x, y, w, h = rect
        return [self.at(x + i, y + j) for j in range(h) for i in range(w)]

    def strongest(self, points):
        return round(max(contrast_with_black(self.at(x, y)) for x, y in points), 2)

    def across_edges(self, rect, depth, top_depth=None):
        """The strongest contrast with black from each edge inwards, at the edge's middle."""
        x, y, w, h = rect
        mx, my = x + w // 2, y + h // 2
        return {
            "left": self.strongest((x + i, my) for i in range(depth)),
            "right": self.strongest((x + w - 1 - i, my) for i in range(depth)),
            "top": self.strongest((mx, y + i) for i in range(top_depth or depth)),
            "bottom": self.strongest((mx, y + h - 1 - i) for i in range(depth)),
        }

    def frame(self):
        # From a pixel outside, as the scale read from the window's size may
        # put an edge a pixel off. The top line lies below the caption.
        x, y, w, h = self.place(FRAME)
        return self.across_edges((x - 1, y - 1, w + 2, h + 2), 5, top_depth=round(40 * self.scale))

    def boundary(self, rect):
        # From just outside the control, where an outline may lie, to a
        # little inside, as a style may draw it a pixel or two inside.
        x, y, w, h = rect
        return self.across_edges((x - 2, y - 2, w + 4, h + 4), 6)

    def face(self, rect):
        x, y, w, h = rect
        return mode([self.at(x + i, y + j) for i in range(PAST_CORNER, w - PAST_CORNER)
                     for j in range(PAST_CORNER, h - PAST_CORNER)])

    def clearance(self, rect):
        """The least run of face between the boundary and the caption's ink
        on each side, in pixels. A style shades a face from top to bottom,
        never across, so each row's commonest colour is its face; a row
        whose face is not the middle row's is the boundary's. The boundary
        is as wide as its narrowest run across the lines where ink touches
        it nowhere."""
        x, y, w, h = rect
        pixels = [[self.at(x + i, y + j) for i in range(w)] for j in range(h)]
        faces = [mode(row) for row in pixels]
        marks = [[distinct(faces[j], faces[h // 2]) or distinct(c, faces[j]) for c in row]
                 for j, row in enumerate(pixels)]
        rows = marks[PAST_CORNER:h - PAST_CORNER]
        columns = [[row[i] for row in marks] for i in range(PAST_CORNER, w - PAST_CORNER)]

        def side(lines):
            runs = []
            for line in lines:
                edge = next((i for i, m in enumerate(line) if not m), len(line))
                runs.append((edge, next((i for i in range(edge, len(line)) if line[i]), None)))
            boundary = min(edge for edge, _ in runs)
            # Ink that runs into the boundary makes that line's edge run longer.
            return min(ink for _, ink in runs if ink is not None) - boundary

        return {
            "left": side(rows), "right": side([r[::-1] for r in rows]),
            "top": side(columns), "bottom": side([c[::-1] for c in columns]),
        }


class LookTest(ProgramTestCase):

    def settings(self, font=None, gtk_theme=None, style=None):
        """The environment of a program started by a desktop whose theme or
        font is set: a GTK desktop's through Qt's gtk3 platform theme, with
        settings of its own, or a Qt style."""
        config = tempfile.mkdtemp(prefix="ccv-look-")
        self.addCleanup(shutil.rmtree, config, ignore_errors=True)
        if style:
            return dict(os.environ, XDG_CONFIG_HOME=config, QT_STYLE_OVERRIDE=style)
        return gtk_desktop(os.environ, config, font=f"Sans {font}" if font else None, theme=gtk_theme)

    def look(self, main):
        """The client area once two looks in a row agree."""
        previous = [None]

        def settled():
            now = self.desktop.pixels(self.desktop.client_rect(main))
            same, previous[0] = now == previous[0], now
            return now if same else None
        return Look(*wait_until(settled, "the main window to be drawn"))

    def check(self, environment, shot):
        """Starts the program in environment and measures its main window;
        returns the look."""
        # No button is drawn as under the pointer.
        self.desktop.move_pointer(0, 0)
        program, main = self.start(environment)
        look = self.look(main)
        self.desktop.screenshot(screenshot_path(shot), self.desktop.outer_rect(main))
        problems = []
        frame = look.frame()
        if min(frame.values()) < VISIBLE_CONTRAST:
            problems.append(f"the frame's line, contrast with black per edge {frame}")
        for name in BUTTONS:
            rect = look.place(MAIN_CONTROLS[name].rect, FRAME[:2])
            boundary = look.boundary(rect)
            if min(boundary.values()) < VISIBLE_CONTRAST:
                problems.append(f"{name}'s boundary, contrast with black per edge {boundary}")
            clearance = look.clearance(rect)
            if min(clearance.values()) < CLEAR:
                problems.append(f"{name}'s caption, pixels of face beside its ink {clearance}")
        # The focus leaves the number box, and its caret and focus frame with
        # it, for "Validate", which shows that it has it.
        self.desktop.key("Tab")
        box = look.place(MAIN_CONTROLS["cajadetexto"].rect, FRAME[:2])
        validar = look.place(MAIN_CONTROLS["validar"].rect, FRAME[:2])
        unfocused = wait_until(lambda: (lambda now: now if now.region(validar) != look.region(validar) else None)(
            self.look(main)), "the focus to move to Validate")
        boundary = unfocused.boundary(box)
        if min(boundary.values()) < VISIBLE_CONTRAST:
            problems.append(f"the number box's boundary, contrast with black per edge {boundary}")
        self.assertEqual(problems, [], f"hard to see on the black window (see {shot}.png)")
        return look

    def test_default_theme(self):
        self.check(None, "look_default")

    def test_dark_themes(self):
        for what, environment in (("GTK's Adwaita dark", self.settings(gtk_theme="Adwaita:dark")),
                                  ("adwaita-qt's Adwaita-Dark", self.settings(style="Adwaita-Dark")),
                                  ("adwaita-qt's Adwaita-HighContrastInverse",
                                   self.settings(style="Adwaita-HighContrastInverse"))):
            with self.subTest(theme=what):
                look = self.check(environment, "look_" + what.split()[-1].replace(" ", "_"))
                # Else the theme did not take, and the test proved nothing.
                face = look.face(look.place(MAIN_CONTROLS["salir"].rect, FRAME[:2]))
                self.assertLess(contrast_with_black(face), 7, f"{what}: a light button face {face}")

    def test_larger_desktop_font(self):
        look = self.check(self.settings(font=16), "look_16pt")
        # Else the font did not take, and the test proved nothing.
        self.assertGreater(look.scale, 1.2, "the window did not grow with a 16 pt desktop font")


if __name__ == "__main__":
    unittest.main()
