// The fonts of the two windows, with their fallbacks where the named
// family is not installed.
#pragma once

#include <QFont>

#include "layout.h"

namespace ui {

// The named family at the given size, regular weight, or the fallback
// chosen for that family.
QFont ResolveFont(const FontChoice& wanted);

}  // namespace ui
