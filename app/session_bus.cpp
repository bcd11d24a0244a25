#include "session_bus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "bus_address.h"
#include "x11/root_window.h"

// Much of what Qt loads while the QApplication is constructed asks for the
// session bus: the platform theme (GTK's and GNOME's portal), the input
// method's plugin (ibus, fcitx), and, once the first window shows, the
// screen-reader bridge. With no bus in the environment, libdbus and GLib
// "autolaunch" one: they run dbus-launch (Debian's dbus-x11), which leaves a
// dbus-daemon behind for every start of the program and writes its address
// into HOME. A desktop session always has a bus, and a screen reader that
// runs without one announces its own accessibility bus on the X root window,
// which Qt reaches without the session bus.
//
// Any client of the display can write that announcement, and Qt 6.4 takes
// it as it stands wherever it looks (with a session bus it reads it itself):
// libdbus would run the command of a "unixexec:" address, start a bus for
// "autolaunch:", and wait without end for a socket that never answers. So
// the program reads it itself, keeps it only as a local socket of this
// user's that answers at once, and hands Qt that or nothing. A Qt that
// checks the announcement itself would let this go.

namespace {

// An address of no transport that libdbus or GLib knows: connecting fails at
// once, and nothing is started.
constexpr char kNoBus[] = "disabled:";

// libdbus's own places for the session bus: the address in the environment,
// else the user bus that the session manager opens in the runtime directory.
bool SessionBusReachable() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return false;
    struct stat bus {};
    return ::stat((runtime + "/bus").constData(), &bus) == 0 && S_ISSOCK(bus.st_mode) && bus.st_uid == ::getuid();
}

// The text of the root window's AT_SPI_BUS, where at-spi-bus-launcher names
// its bus. Qt 6.4.2's AT-SPI bridge reads it only once it has the session
// bus, and then unchecked, and Qt's own connection to the display does not
// exist yet: the program reads it on a connection of its own.
std::optional<std::string> AnnouncedAccessibilityBus() { return x11::ReadDisplayBeforeQt().accessibility_bus; }

// The announced bus as an address to hand Qt, if it is one to trust.
std::optional<std::string> TrustedAccessibilityBus(std::string_view announced) {
    // The launcher's own bus answers in a millisecond; a start may wait this
    // long, and a server that has not answered by then counts as none.
    constexpr std::chrono::milliseconds kPatience{500};
    const std::optional<bus_address::LocalSocket> socket = bus_address::ParseLocalSocket(announced);
    if (!socket || !bus_address::AnswersAsThisUser(*socket, kPatience)) return std::nullopt;
    return bus_address::Format(*socket);
}

}  // namespace

void KeepFromAutolaunchingABus() {
    const bool session_bus = SessionBusReachable();
    // An address in the environment is the user's own choice, and Qt then
    // looks nowhere else.
    if (qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS")) {
        if (const std::optional<std::string> announced = AnnouncedAccessibilityBus()) {
            if (const std::optional<std::string> bus = TrustedAccessibilityBus(*announced)) {
                qputenv("AT_SPI_BUS_ADDRESS", QByteArray::fromStdString(*bus));
            } else if (session_bus) {
                // With a session bus Qt reads the announcement itself; an
                // address of its own is the one thing that stops it looking.
                qputenv("AT_SPI_BUS_ADDRESS", kNoBus);
            }
        }
    }
    if (!session_bus) qputenv("DBUS_SESSION_BUS_ADDRESS", kNoBus);
}
