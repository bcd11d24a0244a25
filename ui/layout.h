// The words of the two windows' layouts: places and sizes in twips, texts,
// colours and fonts. Fixed data only.
#pragma once

#include <optional>
#include <string_view>

#include "twips.h"

namespace ui {

struct Rgb {
    int red;
    int green;
    int blue;
};

// A font by family and size; every font of the windows has regular weight
// and no italic, underline or strike-through.
struct FontChoice {
    std::string_view family;
    double points;
};

// A top-level window: its title, the place of its client area on the
// screen and its size, and its background.
struct WindowLayout {
    std::string_view title;
    twips::Rect client;
    std::optional<Rgb> background = std::nullopt;  // none: the platform's
};

// One control: its object name, its place and size relative to its parent,
// and its caption or text (UTF-8).
struct ControlRow {
    std::string_view name;
    twips::Rect rect;
    std::string_view text;
};

}  // namespace ui
