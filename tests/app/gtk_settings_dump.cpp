// Prints what FromDesktop finds for this process's environment and the X
// display's XSETTINGS, in the form of tests/display/gtk_settings_print.py:
// one "name=value" line for each property, or "refused".
#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <string_view>

#include "escaped.h"
#include "gtk_settings.h"
#include "x11/xsettings.h"

namespace {

void Print(const char* name, std::string_view value) { std::printf("%s=%s\n", name, Escaped(value).c_str()); }
void Print(const char* name, bool value) { std::printf("%s=%s\n", name, value ? "true" : "false"); }
void Print(const char* name, long long value) { std::printf("%s=%lld\n", name, value); }

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    // XSETTINGS too large for the reader leave GTK's values unknown.
    const auto xsettings = x11::ScreenXSettings();
    const auto values = xsettings ? gtk_settings::FromDesktop(*xsettings) : std::nullopt;
    if (!values) {
        std::puts("refused");
        return 0;
    }
    Print("gtk-font-name", values->fontName);
    Print("gtk-icon-theme-name", values->iconThemeName);
    Print("gtk-fallback-icon-theme", values->fallbackIconTheme);
    Print("gtk-theme-name", values->themeName);
    Print("gtk-application-prefer-dark-theme", values->applicationPreferDarkTheme);
    Print("gtk-cursor-blink-time", static_cast<long long>(values->cursorBlinkTime));
    Print("gtk-double-click-distance", static_cast<long long>(values->doubleClickDistance));
    Print("gtk-double-click-time", static_cast<long long>(values->doubleClickTime));
    Print("gtk-dnd-drag-threshold", static_cast<long long>(values->dndDragThreshold));
    Print("gtk-long-press-time", static_cast<long long>(values->longPressTime));
    Print("gtk-entry-password-hint-timeout", static_cast<long long>(values->entryPasswordHintTimeout));
    return 0;
}
