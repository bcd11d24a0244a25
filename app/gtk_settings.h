// What Qt's GTK 3 platform theme reads of GTK's settings, found as GTK 3.24
// finds them, without starting GTK: GTK's defaults, its settings.ini files,
// and the display's XSETTINGS.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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

// A settings.ini file as GLib's g_key_file_load_from_file finds it.
struct SettingsFile {
    enum class State {
        kAbsent,      // no such file: GTK does not try it
        kText,        // a regular file, read whole
        kUnloadable,  // there, but GLib cannot load it (a folder, no permission): GTK skips it
        kUnknown,     // too large, or a read error: what GLib makes of it is not known here
    };
    State state = State::kAbsent;
    std::string text;
};

// What GTK and GLib read of the process's environment and file system, given
// so that the resolution can be tested without either.
struct Desktop {
    // The variables by name; an unset one is absent, an empty one empty.
    std::map<std::string, std::string, std::less<>> environment;
    // The home folder of the user's entry in the password database, which
    // GLib takes where HOME is unset.
    std::string userDatabaseHome = "/";
    // g_file_test's G_FILE_TEST_EXISTS.
    std::function<bool(const std::string& path)> exists;
    std::function<SettingsFile(const std::string& path)> read;
};

// The values that GTK 3.24 would give a program started on `desktop` on a
// display that publishes `xsettings`; nullopt where something there is not
// modelled here.
std::optional<Values> Resolve(const Desktop& desktop, const x11::XSettings& xsettings);

// The environment variables that Resolve reads.
inline constexpr std::string_view kEnvironmentVariables[] = {
    "HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "GTK_DATA_PREFIX", "GTK_THEME",
    "G_RESOURCE_OVERLAYS",
};

// The values that GTK 3.24 would give a program started in this process's
// environment on a display that publishes `xsettings`; nullopt where the
// settings hold something whose effect on them is not modelled here, and
// only GTK itself can tell.
std::optional<Values> FromDesktop(const x11::XSettings& xsettings);

}  // namespace gtk_settings
