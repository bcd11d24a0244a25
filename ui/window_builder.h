// Builds a window from its layout table; serves both windows.
#pragma once

#include <span>

#include "window_spec.h"

class QWidget;

namespace ui {

// Gives `window` its title, the place and size of its client area and its
// background, then creates the table's controls in table order, each with
// its object name, parent, place, size, text, colours and font, and chains
// the focus by tab index. Frames and labels never take the focus. Controls
// without colours of their own keep the platform's, whatever their parents'.
// No layout manager: resizing the window moves and resizes nothing.
void BuildWindow(QWidget& window, const WindowSpec& layout, std::span<const ControlSpec> controls);

}  // namespace ui
