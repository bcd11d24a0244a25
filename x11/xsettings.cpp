#include "xsettings.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include <QGuiApplication>
#include <QLatin1StringView>

#include <xcb/xcb.h>

#include "xcb_reply.h"

namespace x11 {
namespace {

// The names of GDK 3.24's gdk_settings_map (gdk/x11/gdksettings.c), in its
// order: GDK drops every other name as it reads the property.
constexpr std::string_view kGdkSettingNames[] = {
    "Net/DoubleClickTime",
    "Net/DoubleClickDistance",
    "Net/DndDragThreshold",
    "Net/CursorBlink",
    "Net/CursorBlinkTime",
    "Net/ThemeName",
    "Net/IconThemeName",
    "Gtk/ColorPalette",
    "Gtk/FontName",
    "Gtk/KeyThemeName",
    "Gtk/Modules",
    "Gtk/ButtonImages",
    "Gtk/MenuImages",
    "Gtk/CursorThemeName",
    "Gtk/CursorThemeSize",
    "Gtk/ColorScheme",
    "Gtk/EnableAnimations",
    "Xft/Antialias",
    "Xft/Hinting",
    "Xft/HintStyle",
    "Xft/RGBA",
    "Xft/DPI",
    "Gtk/EnableAccels",
    "Gtk/ScrolledWindowPlacement",
    "Gtk/IMModule",
    "Fontconfig/Timestamp",
    "Net/SoundThemeName",
    "Net/EnableInputFeedbackSounds",
    "Net/EnableEventSounds",
    "Gtk/CursorBlinkTimeout",
    "Gtk/ShellShowsAppMenu",
    "Gtk/ShellShowsMenubar",
    "Gtk/ShellShowsDesktop",
    "Gtk/SessionBusId",
    "Gtk/DecorationLayout",
    "Gtk/TitlebarDoubleClick",
    "Gtk/TitlebarMiddleClick",
    "Gtk/TitlebarRightClick",
    "Gtk/DialogsUseHeader",
    "Gtk/EnablePrimaryPaste",
    "Gtk/PrimaryButtonWarpsSlider",
    "Gtk/RecentFilesMaxAge",
    "Gtk/RecentFilesEnabled",
    "Gtk/KeynavUseCaret",
    "Gtk/OverlayScrolling",
    "Gdk/WindowScalingFactor",
    "Gdk/UnscaledDPI",
};

bool KnownToGdk(std::string_view name) {
    return std::find(std::begin(kGdkSettingNames), std::end(kGdkSettingNames), name) != std::end(kGdkSettingNames);
}

// The byte order byte (X's LSBFirst and MSBFirst) and the setting types.
constexpr std::uint8_t kLeastSignificantFirst = 0;
constexpr std::uint8_t kMostSignificantFirst = 1;
constexpr std::uint8_t kTypeInteger = 0;
constexpr std::uint8_t kTypeString = 1;
constexpr std::uint8_t kTypeColour = 2;

// Reads the property's fields as GDK's fetch_* functions do: every read
// checks the bytes left, while the steps over unused bytes do not, so that
// the read after a step past the end fails.
class FieldReader {
public:
    explicit FieldReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    void setMostSignificantFirst(bool first) { mostSignificantFirst_ = first; }
    void skip(std::size_t count) { position_ += count; }

    std::optional<std::uint8_t> card8() {
        if (!has(1)) return std::nullopt;
        return bytes_[position_++];
    }
    std::optional<std::uint16_t> card16() {
        if (!has(2)) return std::nullopt;
        return static_cast<std::uint16_t>(number(2));
    }
    std::optional<std::uint32_t> card32() {
        if (!has(4)) return std::nullopt;
        return static_cast<std::uint32_t>(number(4));
    }
    // `length` bytes padded to a multiple of four, kept up to the first NUL
    // as GDK's g_strndup keeps them.
    std::optional<std::string> string(std::uint32_t length) {
        const std::uint32_t padded = (length + 3u) & ~3u;
        if (padded < length || !has(padded)) return std::nullopt;
        const auto* first = reinterpret_cast<const char*>(bytes_.data() + position_);
        position_ += padded;
        return std::string(first, std::find(first, first + length, '\0'));
    }

private:
    bool has(std::size_t count) const { return position_ <= bytes_.size() && bytes_.size() - position_ >= count; }
    std::uint32_t number(std::size_t count) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t byte = bytes_[position_ + i];
            value |= mostSignificantFirst_ ? byte << (8 * (count - 1 - i)) : byte << (8 * i);
        }
        position_ += count;
        return value;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool mostSignificantFirst_ = false;
};

// An entry's value, or none for a type that GDK skips.
using EntryValue = std::optional<XSettingValue>;

// The value of an entry of `type`; nothing where the property ends first.
std::optional<EntryValue> ReadValue(FieldReader& in, std::uint8_t type) {
    switch (type) {
    case kTypeInteger:
        if (const auto value = in.card32()) return XSettingValue(std::bit_cast<std::int32_t>(*value));
        return std::nullopt;
    case kTypeString:
        if (const auto length = in.card32()) {
            if (auto text = in.string(*length)) return XSettingValue(std::move(*text));
        }
        return std::nullopt;
    case kTypeColour: {
        // In GDK's order, which takes for green the channel that the
        // XSETTINGS format, and the managers after it, write as blue.
        const auto red = in.card16();
        const auto green = in.card16();
        const auto blue = in.card16();
        const auto alpha = in.card16();
        if (!red || !green || !blue || !alpha) return std::nullopt;
        return XSettingValue(XSettingColour{*red, *green, *blue, *alpha});
    }
    default:
        // GDK cannot tell how long such a value is: it reads the next entry
        // right after this one's serial.
        return EntryValue();
    }
}

xcb_connection_t* QtConnection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1StringView("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The property is read whole or not at all; no manager writes near this.
constexpr std::uint32_t kLongestProperty = 4 * 1024 * 1024;

}  // namespace

XSettings ParseXSettings(std::span<const std::uint8_t> property) {
    FieldReader in(property);
    const std::optional<std::uint8_t> order = in.card8();
    if (!order || (*order != kLeastSignificantFirst && *order != kMostSignificantFirst)) return {};
    in.setMostSignificantFirst(*order == kMostSignificantFirst);
    in.skip(3);
    const std::optional<std::uint32_t> serial = in.card32();
    const std::optional<std::uint32_t> count = in.card32();
    if (!serial || !count) return {};

    XSettings settings;
    // Each entry takes at least eight bytes, so a false count soon runs out.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::optional<std::uint8_t> type = in.card8();
        if (!type) return {};
        in.skip(1);
        const std::optional<std::uint16_t> name_length = in.card16();
        if (!name_length) return {};
        std::optional<std::string> name = in.string(*name_length);
        const std::optional<std::uint32_t> last_change = in.card32();
        if (!name || !last_change) return {};
        std::optional<EntryValue> value = ReadValue(in, *type);
        if (!value) return {};
        if (!KnownToGdk(*name)) continue;
        // GDK refuses a known name given twice whatever this entry's type,
        // but keeps nothing for a type it skips, so that a later entry of
        // the name is no duplicate of it.
        if (settings.contains(*name)) return {};
        if (*value) settings.emplace(std::move(*name), std::move(**value));
    }
    return settings;
}

std::optional<XSettings> ScreenXSettings() {
    xcb_connection_t* connection = QtConnection();
    if (!connection) return std::nullopt;
    // The screen that Xlib and xcb_connect take from DISPLAY, and GDK with them.
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen)) return std::nullopt;
    std::free(host);

    // Three round trips: both names, the owner, its property. Every error is
    // taken here, so none reaches Qt's event queue.
    const std::string selection_name = "_XSETTINGS_S" + std::to_string(screen);
    constexpr std::string_view kSettingsName = "_XSETTINGS_SETTINGS";
    const xcb_intern_atom_cookie_t selection_cookie =
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(selection_name.size()), selection_name.data());
    const xcb_intern_atom_cookie_t settings_cookie =
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(kSettingsName.size()), kSettingsName.data());
    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_intern_atom_reply_t> selection(xcb_intern_atom_reply(connection, selection_cookie, &error));
    const Reply<xcb_generic_error_t> selection_error(error);
    error = nullptr;
    const Reply<xcb_intern_atom_reply_t> settings(xcb_intern_atom_reply(connection, settings_cookie, &error));
    const Reply<xcb_generic_error_t> settings_error(error);
    if (!selection || !settings) return std::nullopt;
    // A name that nobody interned: no manager has ever owned the selection
    // or written the property.
    if (selection->atom == XCB_ATOM_NONE || settings->atom == XCB_ATOM_NONE) return XSettings{};

    error = nullptr;
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection->atom), &error));
    const Reply<xcb_generic_error_t> owner_error(error);
    if (!owner) return std::nullopt;
    if (owner->owner == XCB_NONE) return XSettings{};

    error = nullptr;
    const Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, owner->owner, settings->atom, settings->atom, 0, kLongestProperty / 4),
        &error));
    const Reply<xcb_generic_error_t> property_error(error);
    // The manager's window went away since it was named: GDK ignores the
    // error and keeps no settings.
    if (property_error) return XSettings{};
    if (!property) return std::nullopt;
    if (property->type != settings->atom || property->format != 8) return XSettings{};
    if (property->bytes_after != 0) return std::nullopt;
    return ParseXSettings({static_cast<const std::uint8_t*>(xcb_get_property_value(property.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(property.get()))});
}

}  // namespace x11
