// What the program reads of the X display before Qt opens it: the root
// window's properties, and the screens' XSETTINGS managers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace x11 {

// A screen's XSETTINGS manager: the owner of its _XSETTINGS_S<n> selection.
struct XSettingsManager {
    int screen;
    std::uint32_t window;
};

// The X display that DISPLAY names, as it is before Qt opens it.
struct DisplayBeforeQt {
    // The text of the root window's AT_SPI_BUS, where at-spi-bus-launcher
    // names its bus: none where the root window has none, empty where it is
    // not text (8-bit STRING) or longer than any address of a local socket.
    std::optional<std::string> accessibility_bus;
    // The first manager whose _XSETTINGS_SETTINGS is of another type than
    // _XSETTINGS_SETTINGS, and not empty. Qt 6.4.2's xcb plugin reads every
    // screen's settings while it opens the display, under a grab of the
    // whole server, asking for the property in its own type: the server
    // then gives no byte of it, only how many are left, and Qt asks again
    // from the same place for ever. A Qt that gave up on a reply of another
    // type would let this go.
    std::optional<XSettingsManager> endless_xsettings;
};

// The display read at the first call, on a connection of its own that ends
// there, in three round trips at most; the same at every later call. All
// empty where there is no display.
const DisplayBeforeQt& ReadDisplayBeforeQt();

}  // namespace x11
