// The fonts of the two windows, with their fallbacks where the named
// family is not installed.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include <QFont>
#include <QSize>

#include "layout.h"

namespace ui {

// Stand-ins for a Windows family that a Linux desktop seldom has, best
// first, and the style hint that is the last resort where none of them is
// present.
struct Fallback {
    std::string_view family;
    std::array<std::string_view, 2> substitutes;
    QFont::StyleHint hint;
};

// The layouts' families, each with its stand-ins: every family that
// ResolveFont may name.
std::span<const Fallback> LayoutFamilies();

// The named family at the given size, regular weight, or the fallback
// chosen for that family.
QFont ResolveFont(const FontChoice& wanted);

// How much to grow both windows' layouts by where the platform's font of
// `points` is larger than they hold as drawn (captions would overrun their
// buttons): as much larger, as a larger dpi would grow them, but no more
// than a monitor whose available area is `available` pixels holds the main
// window at its place and the help window; 1 where the font is no larger
// or the monitor holds no more.
double LayoutScale(double points, QSize available);

// The same for the platform's default font and the primary monitor, where
// both windows open.
double LayoutScale();

}  // namespace ui
