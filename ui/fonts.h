// The fonts of the two windows, with their fallbacks where the named
// family is not installed.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include <QFont>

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

// The platform's default font is larger than the layouts hold as drawn
// (captions would overrun their buttons): how much larger, to grow the
// layouts by, as a larger dpi would grow them; 1 where it is no larger.
double LayoutScale();

}  // namespace ui
