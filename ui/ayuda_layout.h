// The help window's layout: its place and size in twips, its text box's,
// the box's font and the name that assistive tools read for it.
#pragma once

#include <string_view>

#include "help_text.h"
#include "layout.h"

namespace ui::ayuda_layout {

// The client area on the screen, then the text box in it.
inline constexpr WindowLayout kWindow{"What's this?", {1020, 1464, 7584, 4692}};
inline constexpr ControlRow kCaja{"caja", {0, 0, 7572, 4692}, kHelpText};
inline constexpr FontChoice kCajaFont{"Fixedsys", 10.8};
// What a screen reader says the box is, before it reads the text.
inline constexpr std::string_view kCajaName = "Help text";

}  // namespace ui::ayuda_layout
