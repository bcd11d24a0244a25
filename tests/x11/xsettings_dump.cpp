// Prints what ScreenXSettings() reads on the X display that DISPLAY names,
// for the display tests: each read as "name=int:N", "name=string:TEXT" (a
// byte outside printable ASCII, and the backslash, as \xNN) or
// "name=colour:R,G,B,A" lines in the order of the names, then "unreadable"
// where it read nothing it could vouch for, and "--" at the end of the read.
// It says "ready" once Qt has opened the display, then reads once for each
// line on stdin, so that a test can change the display between reads: Qt
// 6.4's own XSETTINGS reader, which runs while Qt opens the display, never
// ends on a property of the wrong type.
#include <cstdio>
#include <iostream>
#include <string>
#include <variant>

#include <QCoreApplication>
#include <QGuiApplication>

#include "tests/support/escaped.h"
#include "x11/xsettings.h"

namespace {

void Print(const x11::XSettings& settings) {
    for (const auto& [name, value] : settings) {
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            std::printf("%s=int:%d\n", Escaped(name).c_str(), *number);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            std::printf("%s=string:%s\n", Escaped(name).c_str(), Escaped(*text).c_str());
        } else {
            const auto& c = std::get<x11::XSettingColour>(value);
            std::printf("%s=colour:%u,%u,%u,%u\n", Escaped(name).c_str(), c.red, c.green, c.blue, c.alpha);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    std::puts("ready");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        if (const std::optional<x11::XSettings> settings = x11::ScreenXSettings()) {
            Print(*settings);
        } else {
            std::puts("unreadable");
        }
        std::puts("--");
        std::fflush(stdout);
    }
    // An X error that a read left in the event queue would be printed here.
    QCoreApplication::processEvents();
    return 0;
}
