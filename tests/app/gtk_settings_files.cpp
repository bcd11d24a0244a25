// Prints what Resolve makes of each file named on the command line as the
// user's settings.ini, alone on a desktop: one line of the eleven values,
// separated by '|' in the order of Values, or "refused". Bytes outside
// printable ASCII, and the backslash, are written as \xHH.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "escaped.h"
#include "gtk_settings.h"

namespace {

constexpr char kUserFile[] = "/home/user/.config/gtk-3.0/settings.ini";

}  // namespace

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        gtk_settings::Desktop desktop;
        desktop.environment = {{"HOME", "/home/user"}};
        desktop.exists = [](const std::string&) { return false; };
        desktop.read = [&text](const std::string& path) {
            if (path != kUserFile) return gtk_settings::SettingsFile{};
            return gtk_settings::SettingsFile{gtk_settings::SettingsFile::State::kText, text};
        };
        const auto v = gtk_settings::Resolve(desktop, {});
        if (!v) {
            std::puts("refused");
            continue;
        }
        std::printf("%s|%s|%s|%s|%d|%d|%d|%d|%d|%u|%u\n", Escaped(v->fontName).c_str(), Escaped(v->iconThemeName).c_str(),
                    Escaped(v->fallbackIconTheme).c_str(), Escaped(v->themeName).c_str(),
                    v->applicationPreferDarkTheme ? 1 : 0, v->cursorBlinkTime, v->doubleClickDistance, v->doubleClickTime,
                    v->dndDragThreshold, v->longPressTime, v->entryPasswordHintTimeout);
    }
    return 0;
}
