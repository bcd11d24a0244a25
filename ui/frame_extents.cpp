#include "frame_extents.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if CCV_X11_FRAME_EXTENTS
#include <algorithm>
#include <chrono>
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

// How long the window manager may take to answer; it only runs out when the
// window manager claims support and then does not answer.
constexpr auto kAnswerDeadline = std::chrono::milliseconds(500);
constexpr auto kPollInterval = std::chrono::milliseconds(1);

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

// Whether the running window manager lists `atom` in _NET_SUPPORTED.
bool Supported(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t atom) {
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
        nullptr));
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) return false;
    const std::span atoms(static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get())),
                          static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / sizeof(xcb_atom_t));
    return std::ranges::find(atoms, atom) != atoms.end();
}

std::optional<QMargins> ReadFrameExtents(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents) {
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 || reply->value_len != 4) {
        return std::nullopt;
    }
    // left, right, top, bottom
    const auto* value = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]), static_cast<int>(value[1]),
                    static_cast<int>(value[3]));
}

// EWMH: a client may ask the window manager for the frame that it would
// give an unmapped window; the answer arrives as _NET_FRAME_EXTENTS on the
// window. Qt reads its X connection's events on a thread of its own, so
// this waits for the property, not for its PropertyNotify.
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
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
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

}  // namespace

QMargins FrameExtents(QWidget& window) {
    window.winId();
#if CCV_X11_FRAME_EXTENTS
    // The offscreen platform offers the X11 interface too, without a connection.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->connection()) {
            return AskWindowManager(window, x11->connection()).value_or(QMargins());
        }
    }
#endif
    // Other platforms know the frame of a window as soon as it exists.
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

}  // namespace ui
