// The desktop's settings that an XSETTINGS manager (gsd-xsettings,
// xfsettingsd, xsettingsd) publishes for a screen, as GTK 3 reads them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace x11 {

// A COLOR setting's four channels in the order that GDK reads them, which
// takes for green the one that managers write as blue. GDK itself keeps no
// colour: it gives GTK a string value that holds no string.
struct XSettingColour {
    std::uint16_t red;
    std::uint16_t green;
    std::uint16_t blue;
    std::uint16_t alpha;
    bool operator==(const XSettingColour&) const = default;
};

using XSettingValue = std::variant<std::int32_t, std::string, XSettingColour>;

// By their XSETTINGS names ("Gtk/FontName", "Net/ThemeName", ...).
using XSettings = std::map<std::string, XSettingValue, std::less<>>;

// The settings in the bytes of an _XSETTINGS_SETTINGS property, as GDK 3.24
// keeps them: none at all where GDK keeps none (a short or malformed
// property, an unknown byte order, a name known to GTK given twice), and no
// entry of a type that GDK does not know.
XSettings ParseXSettings(std::span<const std::uint8_t> property);

// The settings of the default screen of Qt's X display, read through Qt's
// connection: none where no manager owns the screen's _XSETTINGS_S<n>
// selection, or its property is not of type _XSETTINGS_SETTINGS in format 8;
// nullopt where the property is too large to be read here, and only GDK can
// tell what it would keep. Only once the QGuiApplication has opened the
// display on xcb.
std::optional<XSettings> ScreenXSettings();

}  // namespace x11
