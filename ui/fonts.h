// The fonts of the two windows, with their fallbacks where the named
// family is not installed.
#pragma once

#include <QFont>
#include <QSize>

#include "layout.h"

namespace ui {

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
