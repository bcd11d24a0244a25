#include "frame_extents.h"

#include <QGuiApplication>
#include <QMarginsF>
#include <QRect>
#include <QWidget>
#include <QWindow>

#if CCV_X11_FRAME_EXTENTS
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <thread>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xcb.h>
#endif

namespace ui {

#if CCV_X11_FRAME_EXTENTS
namespace {

// How long a first show waits for an answer that has not come yet; it only
// runs out when a window manager claims support and then does not answer.
constexpr auto kAnswerDeadline = std::chrono::milliseconds(500);
constexpr auto kPollInterval = std::chrono::microseconds(200);

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Every request below goes out when it is made and its reply is read when
// it is needed, so that requests that do not wait for each other share one
// round trip to the X server.

enum Atom : std::size_t { kFrameExtents, kRequestFrameExtents, kSupportingWmCheck, kSupported, kAtomCount };
constexpr std::array<std::string_view, kAtomCount> kAtomNames = {
    "_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS", "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"};
using Atoms = std::array<xcb_atom_t, kAtomCount>;

class AtomsRequest {
public:
    explicit AtomsRequest(xcb_connection_t* connection) : connection_(connection) {
        for (std::size_t i = 0; i < kAtomCount; ++i) {
            cookies_[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(kAtomNames[i].size()),
                                          kAtomNames[i].data());
        }
    }

    Atoms reply() const {
        Atoms atoms{};
        for (std::size_t i = 0; i < kAtomCount; ++i) {
            const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookies_[i], nullptr));
            atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
        return atoms;
    }

private:
    xcb_connection_t* connection_;
    std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies_;
};

// The 32-bit values of a property of the given type, up to `count` of them;
// none if the property is missing or the window is gone. The error is taken
// here, so it never reaches Qt's event queue.
template <typename T>
class Property {
public:
    Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
             std::uint32_t count)
        : connection_(connection), type_(type),
          cookie_(xcb_get_property(connection, 0, window, property, type, 0, count)) {}
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    ~Property() {
        if (!read_) xcb_discard_reply(connection_, cookie_.sequence);
    }

    std::span<const T> values() {
        if (!read_) {
            read_ = true;
            xcb_generic_error_t* error = nullptr;
            reply_.reset(xcb_get_property_reply(connection_, cookie_, &error));
            std::free(error);
            if (reply_ && (reply_->type != type_ || reply_->format != 32)) reply_.reset();
        }
        if (!reply_) return {};
        return {static_cast<const T*>(xcb_get_property_value(reply_.get())), reply_->value_len};
    }

private:
    xcb_connection_t* connection_;
    xcb_atom_t type_;
    xcb_get_property_cookie_t cookie_;
    bool read_ = false;
    Reply<xcb_get_property_reply_t> reply_;
};

std::optional<QMargins> FrameOf(Property<std::uint32_t>& extents) {
    const auto value = extents.values();
    if (value.size() != 4) return std::nullopt;
    // left, right, top, bottom
    return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]), static_cast<int>(value[1]),
                    static_cast<int>(value[3]));
}

// EWMH: a client may ask the window manager for the frame that it would
// give an unmapped window; the answer arrives as the property
// _NET_FRAME_EXTENTS on the window.
struct FirstAnswer {
    std::optional<QMargins> frame;  // known already, in device pixels
    xcb_atom_t pending = XCB_ATOM_NONE;  // asked: the property that will hold the answer
};

// Neither a frame nor a question where no running window manager supports
// the request.
FirstAnswer AskWindowManager(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_get_geometry_cookie_t geometry_cookie = xcb_get_geometry(connection, window);
    const Atoms atoms = AtomsRequest(connection).reply();
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometry_cookie, nullptr));
    if (!geometry) return {};
    const xcb_window_t root = geometry->root;

    Property<std::uint32_t> known(connection, window, atoms[kFrameExtents], XCB_ATOM_CARDINAL, 4);
    Property<xcb_window_t> manager(connection, root, atoms[kSupportingWmCheck], XCB_ATOM_WINDOW, 1);
    Property<xcb_atom_t> supported(connection, root, atoms[kSupported], XCB_ATOM_ATOM, 4096);
    if (const auto frame = FrameOf(known)) return {.frame = frame};
    // A manager that has gone leaves its properties on the root window; one
    // that runs has a check window that names itself.
    if (manager.values().size() != 1) return {};
    Property<xcb_window_t> itself(connection, manager.values()[0], atoms[kSupportingWmCheck], XCB_ATOM_WINDOW, 1);
    if (!std::ranges::equal(itself.values(), manager.values())) return {};
    if (std::ranges::find(supported.values(), atoms[kRequestFrameExtents]) == supported.values().end()) return {};

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atoms[kRequestFrameExtents];
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return {.frame = std::nullopt, .pending = atoms[kFrameExtents]};
}

}  // namespace

// Waits for the answer: the PropertyNotify that announces it passes through
// this filter before Qt handles it. Qt dispatches X events only from its
// event loop, so the filter set up after the question misses none.
class FrameExtents::WindowManager : public QAbstractNativeEventFilter {
public:
    WindowManager(FrameExtents& owner, xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents)
        : owner_(owner), connection_(connection), window_(window), extents_(extents) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    std::optional<QMargins> read() const {
        Property<std::uint32_t> extents(connection_, window_, extents_, XCB_ATOM_CARDINAL, 4);
        return FrameOf(extents);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if (notify->window != window_ || notify->atom != extents_ || notify->state != XCB_PROPERTY_NEW_VALUE) {
            return false;
        }
        // The owner deletes this filter as it takes the answer; nothing of
        // it is touched after. Qt handles the event as well.
        if (const auto frame = read()) owner_.answered(*frame);
        return false;
    }

private:
    FrameExtents& owner_;
    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_atom_t extents_;
};
#else
class FrameExtents::WindowManager {};
#endif

FrameExtents::FrameExtents(QWidget& window) : QObject(&window), window_(window) {
    window.winId();
#if CCV_X11_FRAME_EXTENTS
    // The offscreen platform offers the X11 interface too, without a connection.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection()) return;
        const auto xwindow = static_cast<xcb_window_t>(window.winId());
        const FirstAnswer answer = AskWindowManager(x11->connection(), xwindow);
        if (answer.frame) margins_ = ToLogical(*answer.frame);
        if (answer.pending) {
            asked_ = std::make_unique<WindowManager>(*this, x11->connection(), xwindow, answer.pending);
        }
        return;
    }
#endif
    // Other platforms know the frame of a window as soon as it exists.
    if (window.windowHandle()) margins_ = window.windowHandle()->frameMargins();
}

FrameExtents::~FrameExtents() = default;

void FrameExtents::wait() {
#if CCV_X11_FRAME_EXTENTS
    if (!asked_) return;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerDeadline;
    do {
        if (const auto frame = asked_->read()) {
            answered(*frame);
            return;
        }
        std::this_thread::sleep_for(kPollInterval);
    } while (std::chrono::steady_clock::now() < deadline);
    asked_.reset();
#endif
}

QMargins FrameExtents::ToLogical(const QMargins& device) const {
    // The window manager counts device pixels; Qt lays out in logical ones.
    return (QMarginsF(device) / window_.windowHandle()->devicePixelRatio()).toMargins();
}

void FrameExtents::answered(const QMargins& device) {
    asked_.reset();
    margins_ = ToLogical(device);
    // A window on the screen has been placed already.
    if (!window_.isVisible()) Q_EMIT known(margins_);
}

namespace {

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

}  // namespace ui
