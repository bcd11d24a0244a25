#include "session_bus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QtGlobal>

#include <cstdlib>
#include <memory>
#include <string_view>

#include <xcb/xcb.h>

// Qt's screen-reader bridge asks for the session bus when the first window
// shows. With no bus in the environment, libdbus "autolaunches" one: it runs
// dbus-launch (Debian's dbus-x11), which leaves a dbus-daemon behind for
// every start of the program. A desktop session always has a bus, and a
// screen reader that runs without one announces its own accessibility bus,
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
// Qt reads it only once it has the session bus.
QByteArray AnnouncedAccessibilityBus() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return {};
    xcb_connection_t* connection = x11->connection();
    struct FreeReply {
        void operator()(void* reply) const { std::free(reply); }
    };

    constexpr std::string_view kName = "AT_SPI_BUS";
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, kName.size(), kName.data()), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> property(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_STRING, 0, 1024), nullptr));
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
    // An address of no transport that libdbus knows: connecting fails at
    // once, and nothing is started.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}
