#include "root_window.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <QtGlobal>

#include <xcb/xcb.h>

#include "xcb_reply.h"

namespace x11 {
namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// 1 KiB holds any address of a socket many times over.
constexpr std::uint32_t kLongestBusAddress = 1024;

// Only a name that some client has made: the program makes none on the display.
xcb_intern_atom_cookie_t AskForExistingAtom(xcb_connection_t* connection, std::string_view name) {
    return xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data());
}

xcb_atom_t ExistingAtom(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection, cookie, nullptr));
    return atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<std::string> Text(const xcb_get_property_reply_t* property) {
    if (!property || property->type == XCB_ATOM_NONE) return std::nullopt;
    if (property->type != XCB_ATOM_STRING || property->format != 8 || property->bytes_after != 0) return "";
    return std::string(static_cast<const char*>(xcb_get_property_value(property)),
                       static_cast<std::size_t>(xcb_get_property_value_length(property)));
}

// Every question of a round trip goes out before the first answer is read.
DisplayBeforeQt Read() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return {};
    int default_screen = 0;
    const std::unique_ptr<xcb_connection_t, Disconnect> owned(xcb_connect(nullptr, &default_screen));
    xcb_connection_t* connection = owned.get();
    // No display: Qt says so itself in a moment.
    if (xcb_connection_has_error(connection)) return {};
    std::vector<xcb_window_t> roots;
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem > 0;
         xcb_screen_next(&screen)) {
        roots.push_back(screen.data->root);
    }

    // The names. A settings selection for each screen: Qt reads them all.
    const xcb_intern_atom_cookie_t bus_cookie = AskForExistingAtom(connection, "AT_SPI_BUS");
    const xcb_intern_atom_cookie_t settings_cookie = AskForExistingAtom(connection, "_XSETTINGS_SETTINGS");
    std::vector<xcb_intern_atom_cookie_t> selection_cookies;
    for (std::size_t screen = 0; screen < roots.size(); ++screen) {
        selection_cookies.push_back(AskForExistingAtom(connection, "_XSETTINGS_S" + std::to_string(screen)));
    }
    const xcb_atom_t bus = ExistingAtom(connection, bus_cookie);
    const xcb_atom_t settings = ExistingAtom(connection, settings_cookie);
    std::vector<xcb_atom_t> selections;
    for (const xcb_intern_atom_cookie_t cookie : selection_cookies) {
        selections.push_back(ExistingAtom(connection, cookie));
    }

    // The bus's text, and the selections' owners. A property name that
    // nobody made is on no manager's window.
    const bool bus_readable =
        bus != XCB_ATOM_NONE && default_screen >= 0 && static_cast<std::size_t>(default_screen) < roots.size();
    xcb_get_property_cookie_t text_cookie{};
    if (bus_readable) {
        // X counts the length in 32-bit units.
        text_cookie = xcb_get_property(connection, 0, roots[static_cast<std::size_t>(default_screen)], bus,
                                       XCB_ATOM_STRING, 0, kLongestBusAddress / 4);
    }
    std::vector<std::pair<int, xcb_get_selection_owner_cookie_t>> owner_cookies;
    for (std::size_t screen = 0; screen < selections.size(); ++screen) {
        if (settings == XCB_ATOM_NONE || selections[screen] == XCB_ATOM_NONE) continue;
        owner_cookies.emplace_back(static_cast<int>(screen), xcb_get_selection_owner(connection, selections[screen]));
    }
    DisplayBeforeQt display;
    if (bus_readable) {
        display.accessibility_bus =
            Text(Reply<xcb_get_property_reply_t>(xcb_get_property_reply(connection, text_cookie, nullptr)).get());
    }
    std::vector<XSettingsManager> managers;
    for (const auto& [screen, cookie] : owner_cookies) {
        const Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(connection, cookie, nullptr));
        if (owner && owner->owner != XCB_NONE) managers.push_back({screen, owner->owner});
    }

    // Each manager's property: its type and how long it is, none of its
    // bytes. A window gone meanwhile answers with an error, on which Qt
    // gives up too.
    std::vector<xcb_get_property_cookie_t> property_cookies;
    for (const XSettingsManager& manager : managers) {
        property_cookies.push_back(
            xcb_get_property(connection, 0, manager.window, settings, XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
    }
    for (std::size_t i = 0; i < managers.size(); ++i) {
        const Reply<xcb_get_property_reply_t> property(
            xcb_get_property_reply(connection, property_cookies[i], nullptr));
        const bool endless = property && property->type != XCB_ATOM_NONE && property->type != settings &&
                             property->bytes_after > 0;
        if (endless && !display.endless_xsettings) display.endless_xsettings = managers[i];
    }
    return display;
}

}  // namespace

const DisplayBeforeQt& ReadDisplayBeforeQt() {
    static const DisplayBeforeQt display = Read();
    return display;
}

}  // namespace x11
