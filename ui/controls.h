// The controls of the two windows, each made from its layout row and handed
// back as its own type. No layout manager: resizing a window moves and
// resizes nothing. Places, sizes and fixed fonts grow together by
// LayoutScale (fonts.h) where the platform's font is large. Controls without
// colours of their own keep the platform's, whatever their parents'.
#pragma once

#include <span>

#include <Qt>

#include "layout.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ui {

class ReadOnlyTextBox;

// The title of `window`, the place and size of its client area, and its
// background.
void SetUpWindow(QWidget& window, const WindowLayout& layout);

// A frame with its caption in `caption` on its own `background`.
QGroupBox* AddFrame(QWidget& parent, const ControlRow& row, const Rgb& caption, const Rgb& background);

// Text only, in `colour` on the parent's background; never takes the focus.
QLabel* AddLabel(QWidget& parent, const ControlRow& row, const FontChoice& font, const Rgb& colour,
                 Qt::Alignment alignment);

// A single-line text box with no length limit of its own, which keeps the
// first line of text that arrives in it.
QLineEdit* AddLineEdit(QWidget& parent, const ControlRow& row, const FontChoice& font);

// A push button. Outside a dialog Qt makes no button the default one, so
// Enter in another control presses none.
QPushButton* AddButton(QWidget& parent, const ControlRow& row);

// A read-only multi-line text box; `row.text` breaks its lines with CR LF.
ReadOnlyTextBox* AddTextBox(QWidget& parent, const ControlRow& row, const FontChoice& font);

// Tab goes from each of the controls that `window` has made from `order`'s
// rows to the next, and from the last to the first.
void SetTabOrder(QWidget& window, std::span<const ControlRow* const> order);

}  // namespace ui
