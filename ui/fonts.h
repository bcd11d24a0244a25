// The fonts of the two windows, with their fallbacks where the named
// family is not installed.
#pragma once

#include <QFont>

#include "layout.h"

namespace ui {

// The named family at the given size, regular weight, or the fallback
// chosen for that family.
QFont ResolveFont(const FontChoice& wanted);

// The platform's default font is larger than the layouts hold as drawn
// (captions would overrun their buttons): how much larger, to grow the
// layouts by, as a larger dpi would grow them; 1 where it is no larger.
double LayoutScale();

}  // namespace ui
