#include "session_bus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>
#include <memory>
#include <string_view>

#include <xcb/xcb.h>

// Much of what Qt loads while the QApplication is constructed asks for the
// session bus: the platform theme (GTK's and GNOME's portal), the input
// method's plugin (ibus, fcitx), and, once the first window shows, the
// screen-reader bridge. With no bus in the environment, libdbus and GLib
// "autolaunch" one: they run dbus-launch (Debian's dbus-x11), which leaves a
// dbus-daemon behind for every start of the program and writes its address
// into HOME. A desktop session always has a bus, and a screen reader that
// runs without one announces its own accessibility bus on the X root window,
// which Qt reaches without the session bus.

namespace {

// libdbus's own places for the session bus: the address in the environment,
// else the user bus that the session manager opens in the runtime directory.
bool SessionBusReachable() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return false;
    struct stat bus {};
    return ::stat((runtime + "/bus").constData(), &bus) == 0 && S_ISSOCK(bus.st_mode) && bus.st_uid == ::getuid();
}

// The accessibility bus that at-spi-bus-launcher names on the X root window.
// Qt 6.4.2's AT-SPI bridge reads it only once it has the session bus, and
// Qt's own connection to the display does not exist yet: a connection of
// its own, for one question. It can go when Qt reads it without that bus.
QByteArray AnnouncedAccessibilityBus() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return {};
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };
    struct FreeReply {
        void operator()(void* reply) const { std::free(reply); }
    };

    int screen_number = 0;
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, &screen_number));
    // No display: Qt says so itself in a moment.
    if (xcb_connection_has_error(connection.get())) return {};
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screen_number && screen.rem > 0; ++i) xcb_screen_next(&screen);
    if (screen.rem == 0) return {};

    constexpr std::string_view kName = "AT_SPI_BUS";
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
        connection.get(), xcb_intern_atom(connection.get(), 1, kName.size(), kName.data()), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) return {};
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> property(
        xcb_get_property_reply(connection.get(),
                               xcb_get_property(connection.get(), 0, screen.data->root, atom->atom,
                                                XCB_ATOM_STRING, 0, 1024),
                               nullptr));
    if (!property || property->format != 8) return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(property.get())),
                      xcb_get_property_value_length(property.get()));
}

}  // namespace

void KeepFromAutolaunchingABus() {
    if (SessionBusReachable()) return;
    if (qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS")) {
        if (const QByteArray bus = AnnouncedAccessibilityBus(); !bus.isEmpty()) qputenv("AT_SPI_BUS_ADDRESS", bus);
    }
    // An address of no transport that libdbus or GLib knows: connecting
    // fails at once, and nothing is started.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}
