#include "window_builder.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "accessibility.h"
#include "etched_group_box.h"
#include "fonts.h"
#include "qstring_view.h"
#include "read_only_text_box.h"

namespace ui {
namespace {

QColor ToQColor(const Rgb& rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

// The roles that a window or frame of these layouts colours. Qt passes a
// parent's palette on to its children, so a child that should look as the
// platform draws it gets these roles back from the platform explicitly.
constexpr QPalette::ColorRole kColouredRoles[] = {QPalette::Window, QPalette::WindowText};

void KeepPlatformColours(QWidget& control) {
    const QPalette platform = QApplication::palette(&control);
    QPalette palette = control.palette();
    for (const QPalette::ColorRole role : kColouredRoles) {
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setBrush(group, role, platform.brush(group, role));
        }
    }
    control.setPalette(palette);
}

void SetColour(QWidget& widget, QPalette::ColorRole role, const Rgb& rgb) {
    QPalette palette = widget.palette();
    palette.setColor(role, ToQColor(rgb));
    widget.setPalette(palette);
}

QWidget* CreateControl(const ControlSpec& row, QWidget* parent) {
    const QString text = ToQString(row.text);
    switch (row.kind) {
    case ControlKind::Frame:
        return new EtchedGroupBox(text, parent);
    case ControlKind::Label: {
        auto* label = new QLabel(text, parent);
        label->setAlignment(row.alignment);
        label->setWordWrap(false);
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    case ControlKind::LineEdit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setAlignment(row.alignment);
        // A text box has no length limit of its own; Qt's default would cut
        // a long paste short without a word.
        edit->setMaxLength(std::numeric_limits<int>::max());
        return edit;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton(text, parent);
        // Enter in another control must press nothing.
        button->setAutoDefault(false);
        button->setDefault(false);
        return button;
    }
    case ControlKind::TextBox:
        return new ReadOnlyTextBox(text, parent);
    }
    return nullptr;
}

constexpr bool TakesFocus(ControlKind kind) {
    return kind == ControlKind::LineEdit || kind == ControlKind::Button ||
           kind == ControlKind::TextBox;
}

// The table's colours where it gives them; elsewhere the platform's. Only
// frames have a background of their own, which they paint themselves.
void ApplyLook(QWidget& control, const ControlSpec& row) {
    if (row.kind != ControlKind::Frame) KeepPlatformColours(control);
    if (row.background) {
        SetColour(control, QPalette::Window, *row.background);
        control.setAutoFillBackground(true);
    }
    // Label text and frame caption alike.
    if (row.foreground) SetColour(control, QPalette::WindowText, *row.foreground);
    if (row.font) control.setFont(ResolveFont(*row.font));
}

}  // namespace

void BuildWindow(QWidget& window, const WindowSpec& layout, std::span<const ControlSpec> controls) {
    // First: Qt makes a widget's accessible interface at the first event or
    // question about it, and keeps it for the widget's life.
    InstallAccessibility();
    window.setWindowTitle(ToQString(layout.title));
    // On a top-level widget, setGeometry places the client area, not the frame.
    window.setGeometry(twips::ToPixels(layout.client));
    if (layout.background) SetColour(window, QPalette::Window, *layout.background);

    struct Focusable {
        int tab_index;
        QWidget* widget;
    };
    std::vector<Focusable> focus_chain;

    for (const ControlSpec& row : controls) {
        QWidget* parent = &window;
        if (!row.parent.empty()) {
            parent = window.findChild<QWidget*>(ToQString(row.parent));
            Q_ASSERT_X(parent, "BuildWindow", "a parent comes before its children in the table");
            if (!parent) parent = &window;
        }
        QWidget* control = CreateControl(row, parent);
        control->setObjectName(ToQString(row.name));
        control->setGeometry(twips::ToPixels(row.rect));
        ApplyLook(*control, row);
        if (TakesFocus(row.kind)) {
            control->setFocusPolicy(Qt::StrongFocus);
            focus_chain.push_back({row.tab_index, control});
        } else {
            control->setFocusPolicy(Qt::NoFocus);
        }
    }

    std::ranges::sort(focus_chain, {}, &Focusable::tab_index);
    for (std::size_t i = 1; i < focus_chain.size(); ++i) {
        QWidget::setTabOrder(focus_chain[i - 1].widget, focus_chain[i].widget);
    }
}

}  // namespace ui
