// What Qt's GTK 3 platform theme reads of GTK's settings, found as GTK 3.24
// finds them, without starting GTK: GTK's defaults, its settings.ini files,
// and the display's XSETTINGS.
#pragma once

#include <optional>
#include <string>

#include "x11/xsettings.h"

namespace gtk_settings {

// GtkSettings' properties of these names; the defaults are GTK's own.
struct Values {
    std::string fontName = "Sans 10";            // gtk-font-name
    std::string iconThemeName = "Adwaita";       // gtk-icon-theme-name
    std::string fallbackIconTheme;               // gtk-fallback-icon-theme (GTK's NULL)
    std::string themeName = "Adwaita";           // gtk-theme-name
    bool applicationPreferDarkTheme = false;     // gtk-application-prefer-dark-theme
    int cursorBlinkTime = 1200;                  // gtk-cursor-blink-time
    int doubleClickDistance = 5;                 // gtk-double-click-distance
    int doubleClickTime = 400;                   // gtk-double-click-time
    int dndDragThreshold = 8;                    // gtk-dnd-drag-threshold
    unsigned longPressTime = 500;                // gtk-long-press-time
    unsigned entryPasswordHintTimeout = 0;       // gtk-entry-password-hint-timeout
    bool operator==(const Values&) const = default;
};

// The values that GTK 3.24 would give a program started in this process's
// environment on a display that publishes `xsettings`; nullopt where the
// settings hold something whose effect on them is not modelled here, and
// only GTK itself can tell.
std::optional<Values> FromDesktop(const x11::XSettings& xsettings);

}  // namespace gtk_settings
