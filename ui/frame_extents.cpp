#include "frame_extents.h"

#include <QGuiApplication>
#include <QRect>
#include <QWidget>
#include <QWindow>

#if CCV_X11_FRAME_EXTENTS
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <thread>

#include <xcb/xcb.h>
#endif

namespace ui {
namespace {

#if CCV_X11_FRAME_EXTENTS

// How long the window manager may take to answer; it only runs out when a
// window manager claims support and then does not answer.
constexpr auto kAnswerDeadline = std::chrono::milliseconds(500);
constexpr auto kPollInterval = std::chrono::microseconds(200);

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of a property of the given type, up to `count` of them;
// none if the property is missing or the window is gone. The error is taken
// here, so it never reaches Qt's event queue.
template <typename T>
class Property {
public:
    Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
             std::uint32_t count) {
        xcb_generic_error_t* error = nullptr;
        reply_.reset(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, count), &error));
        std::free(error);
        if (reply_ && (reply_->type != type || reply_->format != 32)) reply_.reset();
    }

    std::span<const T> values() const {
        if (!reply_) return {};
        return {static_cast<const T*>(xcb_get_property_value(reply_.get())), reply_->value_len};
    }

private:
    Reply<xcb_get_property_reply_t> reply_;
};

// Whether a window manager runs and lists `atom` in _NET_SUPPORTED. A
// manager that has gone leaves its properties on the root window; one that
// runs has a check window that names itself.
bool Supported(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t atom) {
    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const Property<xcb_window_t> manager(connection, root, check, XCB_ATOM_WINDOW, 1);
    if (manager.values().size() != 1) return false;
    const Property<xcb_window_t> itself(connection, manager.values()[0], check, XCB_ATOM_WINDOW, 1);
    if (!std::ranges::equal(itself.values(), manager.values())) return false;

    const Property<xcb_atom_t> supported(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM,
                                         4096);
    return std::ranges::find(supported.values(), atom) != supported.values().end();
}

std::optional<QMargins> ReadFrameExtents(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents) {
    const Property<std::uint32_t> property(connection, window, extents, XCB_ATOM_CARDINAL, 4);
    const auto value = property.values();
    if (value.size() != 4) return std::nullopt;
    // left, right, top, bottom
    return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]), static_cast<int>(value[1]),
                    static_cast<int>(value[3]));
}

// EWMH: a client may ask the window manager for the frame that it would
// give an unmapped window; the answer arrives as _NET_FRAME_EXTENTS on the
// window. Qt reads the connection's events on a thread of its own, so this
// polls the property instead of waiting for its PropertyNotify.
std::optional<QMargins> AskWindowManager(QWidget& window, xcb_connection_t* connection) {
    const auto xwindow = static_cast<xcb_window_t>(window.winId());
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, xwindow), nullptr));
    if (!geometry) return std::nullopt;
    const xcb_window_t root = geometry->root;

    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (!Supported(connection, root, request)) return std::nullopt;
    if (const auto known = ReadFrameExtents(connection, xwindow, extents)) return known;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xwindow;
    message.type = request;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);

    const auto deadline = std::chrono::steady_clock::now() + kAnswerDeadline;
    do {
        if (const auto answer = ReadFrameExtents(connection, xwindow, extents)) return answer;
        std::this_thread::sleep_for(kPollInterval);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

#endif

// Qt places a top-level window by its client area.
void PlaceClientArea(QWidget& window, const QRect& client) {
    window.setGeometry(client);
    // Qt hands a hidden window's place on to its platform window only when
    // it shows it. FrameExtents created that platform window early, and
    // until the show the platform's events about it would carry the old
    // place back into the widget.
    if (QWindow* handle = window.windowHandle(); handle && !window.isVisible()) handle->setGeometry(client);
}

}  // namespace

void SetOuterTop(QWidget& window, const QMargins& frame, int edge) {
    QRect client = window.geometry();
    client.moveTop(edge + frame.top());
    PlaceClientArea(window, client);
}

void SetOuterLeft(QWidget& window, const QMargins& frame, int edge) {
    QRect client = window.geometry();
    client.moveLeft(edge + frame.left());
    PlaceClientArea(window, client);
}

QMargins FrameExtents(QWidget& window) {
    window.winId();
#if CCV_X11_FRAME_EXTENTS
    // The offscreen platform offers the X11 interface too, without a connection.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection()) return {};
        const QMargins device = AskWindowManager(window, x11->connection()).value_or(QMargins());
        // The window manager counts device pixels; Qt lays out in logical ones.
        return (QMarginsF(device) / window.windowHandle()->devicePixelRatio()).toMargins();
    }
#endif
    // Other platforms know the frame of a window as soon as it exists.
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

}  // namespace ui
