#include "root_window.h"

#include <cstddef>
#include <memory>

#include <QtGlobal>

#include <xcb/xcb.h>

#include "xcb_reply.h"

namespace x11 {

std::optional<std::string> RootWindowText(std::string_view name, std::uint32_t longest) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return std::nullopt;
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };
    int screen_number = 0;
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, &screen_number));
    // No display: Qt says so itself in a moment.
    if (xcb_connection_has_error(connection.get())) return std::nullopt;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screen_number && screen.rem > 0; ++i) xcb_screen_next(&screen);
    if (screen.rem == 0) return std::nullopt;

    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection.get(), xcb_intern_atom(connection.get(), 1, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) return std::nullopt;
    // X counts the length in 32-bit units.
    const Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection.get(),
        xcb_get_property(connection.get(), 0, screen.data->root, atom->atom, XCB_ATOM_STRING, 0, (longest + 3) / 4),
        nullptr));
    if (!property || property->type == XCB_ATOM_NONE) return std::nullopt;
    if (property->type != XCB_ATOM_STRING || property->format != 8 || property->bytes_after != 0) return "";
    return std::string(static_cast<const char*>(xcb_get_property_value(property.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(property.get())));
}

}  // namespace x11
