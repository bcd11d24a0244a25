#include "window_builder.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <QApplication>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QWidget>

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

QWidget* CreateControl(const ControlSpec& spec, QWidget* parent) {
    const QString text = ToQString(spec.text);
    switch (spec.kind) {
    case ControlKind::Frame:
        return new QGroupBox(text, parent);
    case ControlKind::Label: {
        auto* label = new QLabel(text, parent);
        label->setAlignment(spec.alignment);
        label->setWordWrap(false);
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    case ControlKind::LineEdit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setAlignment(spec.alignment);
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

void ApplyLook(QWidget& control, const ControlSpec& spec) {
    if (spec.kind == ControlKind::Frame) {
        // The frame paints its own background; its caption takes the
        // foreground colour.
        if (spec.background) {
            SetColour(control, QPalette::Window, *spec.background);
            control.setAutoFillBackground(true);
        }
        if (spec.foreground) SetColour(control, QPalette::WindowText, *spec.foreground);
    } else if (spec.kind == ControlKind::Label) {
        KeepPlatformColours(control);
        if (spec.foreground) SetColour(control, QPalette::WindowText, *spec.foreground);
    } else {
        KeepPlatformColours(control);
    }
    if (spec.font) control.setFont(ResolveFont(*spec.font));
}

}  // namespace

void BuildWindow(QWidget& window, const WindowSpec& spec, std::span<const ControlSpec> controls) {
    window.setWindowTitle(ToQString(spec.title));
    // On a top-level widget, setGeometry places the client area, not the frame.
    window.setGeometry(twips::ToPixels(spec.client));
    if (spec.background) SetColour(window, QPalette::Window, *spec.background);

    struct Focusable {
        int tab_index;
        QWidget* widget;
    };
    std::vector<Focusable> focus_chain;

    for (const ControlSpec& control_spec : controls) {
        QWidget* parent = &window;
        if (!control_spec.parent.empty()) {
            parent = window.findChild<QWidget*>(ToQString(control_spec.parent));
            Q_ASSERT_X(parent, "BuildWindow", "a parent comes before its children in the table");
            if (!parent) parent = &window;
        }
        QWidget* control = CreateControl(control_spec, parent);
        control->setObjectName(ToQString(control_spec.name));
        control->setGeometry(twips::ToPixels(control_spec.rect));
        ApplyLook(*control, control_spec);
        if (TakesFocus(control_spec.kind)) {
            control->setFocusPolicy(Qt::StrongFocus);
            focus_chain.push_back({control_spec.tab_index, control});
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
