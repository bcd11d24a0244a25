// The vocabulary of the two windows' layout tables: fixed data only.
#pragma once

#include <optional>
#include <string_view>

#include <Qt>

#include "twips.h"

namespace ui {

struct Rgb {
    int red;
    int green;
    int blue;
};

// A font by name and size; every font of the windows has regular weight
// and no italic, underline or strike-through.
struct FontSpec {
    std::string_view family;
    double points;
};

enum class ControlKind {
    Frame,     // group box with a caption; holds later controls of the table
    Label,     // text only; transparent; never takes the focus
    LineEdit,  // single-line text box
    Button,    // push button
    TextBox,   // multi-line text box
};

struct ControlSpec {
    ControlKind kind;
    std::string_view name;    // object name
    std::string_view parent;  // a Frame earlier in the table; empty: the window
    twips::Rect rect;         // relative to the parent
    std::string_view text;    // caption or text, UTF-8
    int tab_index;            // focus order among the window's controls
    std::optional<Rgb> foreground = std::nullopt;  // label text, frame caption
    std::optional<Rgb> background = std::nullopt;  // frame background
    std::optional<FontSpec> font = std::nullopt;   // none: the platform's
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

struct WindowSpec {
    std::string_view title;
    twips::Rect client;  // the client area's place on the screen and its size
    std::optional<Rgb> background = std::nullopt;  // none: the platform's
};

}  // namespace ui
