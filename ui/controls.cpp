#include "controls.h"

#include <limits>

#include <QApplication>
#include <QColor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <QWidget>

#include "etched_group_box.h"
#include "first_line.h"
#include "fonts.h"
#include "read_only_text_box.h"

namespace ui {
namespace {

void SetColour(QWidget& widget, QPalette::ColorRole role, const Rgb& rgb) {
    QPalette palette = widget.palette();
    palette.setColor(role, QColor(rgb.red, rgb.green, rgb.blue));
    widget.setPalette(palette);
}

// Qt passes a parent's palette on to its children, so a control that should
// look as the platform draws it gets back from the platform the roles that
// a window or frame of these layouts colours.
void KeepPlatformColours(QWidget& control) {
    const QPalette platform = QApplication::palette(&control);
    QPalette palette = control.palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText}) {
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setBrush(group, role, platform.brush(group, role));
        }
    }
    control.setPalette(palette);
}

// A fixed font grows with the layout, so that its text keeps its room.
QFont Scaled(const FontChoice& font) { return ResolveFont({font.family, font.points * LayoutScale()}); }

// The object name and the place of a new control; `focus` says whether Tab
// and clicks give it the keyboard focus.
template <typename Control>
Control* Placed(Control* control, const ControlRow& row, Qt::FocusPolicy focus) {
    control->setObjectName(QString::fromUtf8(row.name));
    control->setGeometry(twips::ToPixels(row.rect, LayoutScale()));
    control->setFocusPolicy(focus);
    return control;
}

}  // namespace

void SetUpWindow(QWidget& window, const WindowLayout& layout) {
    window.setWindowTitle(QString::fromUtf8(layout.title));
    // On a top-level widget, setGeometry places the client area, not the
    // frame. The place is counted from the primary monitor's top-left corner.
    const QScreen* primary = QGuiApplication::primaryScreen();
    window.setGeometry(twips::ToPixels(layout.client, LayoutScale())
                           .translated(primary ? primary->geometry().topLeft() : QPoint()));
    if (layout.background) SetColour(window, QPalette::Window, *layout.background);
}

QGroupBox* AddFrame(QWidget& parent, const ControlRow& row, const Rgb& caption, const Rgb& background) {
    auto* frame = Placed(new EtchedGroupBox(QString::fromUtf8(row.text), &parent), row, Qt::NoFocus);
    SetColour(*frame, QPalette::Window, background);
    frame->setAutoFillBackground(true);
    SetColour(*frame, QPalette::WindowText, caption);
    return frame;
}

QLabel* AddLabel(QWidget& parent, const ControlRow& row, const FontChoice& font, const Rgb& colour,
                 Qt::Alignment alignment) {
    auto* label = Placed(new QLabel(QString::fromUtf8(row.text), &parent), row, Qt::NoFocus);
    label->setAlignment(alignment);
    label->setTextFormat(Qt::PlainText);
    KeepPlatformColours(*label);
    SetColour(*label, QPalette::WindowText, colour);
    label->setFont(Scaled(font));
    return label;
}

QLineEdit* AddLineEdit(QWidget& parent, const ControlRow& row, const FontChoice& font) {
    // A pasted line often ends in a line break, which the box would hold
    // unseen.
    auto* edit = Placed(new FirstLineEdit(QString::fromUtf8(row.text), &parent), row, Qt::StrongFocus);
    // A text box has no length limit of its own; Qt's default would cut a
    // long paste short without a word.
    edit->setMaxLength(std::numeric_limits<int>::max());
    KeepPlatformColours(*edit);
    edit->setFont(Scaled(font));
    return edit;
}

QPushButton* AddButton(QWidget& parent, const ControlRow& row) {
    auto* button = Placed(new QPushButton(QString::fromUtf8(row.text), &parent), row, Qt::StrongFocus);
    KeepPlatformColours(*button);
    return button;
}

ReadOnlyTextBox* AddTextBox(QWidget& parent, const ControlRow& row, const FontChoice& font) {
    auto* box = Placed(new ReadOnlyTextBox(QString::fromUtf8(row.text), &parent), row, Qt::StrongFocus);
    KeepPlatformColours(*box);
    box->setFont(Scaled(font));
    return box;
}

void SetTabOrder(QWidget& window, std::span<const ControlRow* const> order) {
    // Qt's focus chain is a ring through all of the window's widgets: Tab
    // comes round from the last of these to the first past widgets that
    // take no focus.
    QWidget* previous = nullptr;
    for (const ControlRow* row : order) {
        QWidget* control = window.findChild<QWidget*>(QString::fromUtf8(row->name));
        if (previous) QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

}  // namespace ui
