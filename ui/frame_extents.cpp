#include "frame_extents.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QRect>
#include <QWidget>
#include <QWindow>

#if CCV_X11_FRAME_EXTENTS
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QPointF>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#endif

namespace ui {

#if CCV_X11_FRAME_EXTENTS
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The window that the _NET_SUPPORTING_WM_CHECK of `window` names; none if
// it names none or `window` is gone. The error is taken here, so it never
// reaches Qt's event queue.
xcb_window_t CheckWindow(xcb_ewmh_connection_t& ewmh, xcb_window_t window) {
    xcb_window_t named = XCB_NONE;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_ewmh_get_supporting_wm_check_reply(&ewmh, xcb_ewmh_get_supporting_wm_check(&ewmh, window), &named,
                                                &error)) {
        named = XCB_NONE;
    }
    std::free(error);
    return named;
}

}  // namespace

// The running window manager's side of one window's frame: the question
// before the map, and the events that tell the frame. Qt reads the frame
// itself, from _NET_FRAME_EXTENTS or else from the window that the manager
// has put around the client; these events say when to ask it.
class FrameExtents::WindowManager : public QAbstractNativeEventFilter {
public:
    // None if the X server cannot say which screen the window is on.
    static std::unique_ptr<WindowManager> Ask(FrameExtents& owner, xcb_connection_t* connection,
                                              xcb_window_t window) {
        auto manager = std::unique_ptr<WindowManager>(new WindowManager(owner, connection, window));
        if (!manager->ask()) return nullptr;
        QCoreApplication::instance()->installNativeEventFilter(manager.get());
        return manager;
    }

    ~WindowManager() override { xcb_ewmh_connection_wipe(&ewmh_); }

    // Where the client area's top-left corner stands on the screen, once the
    // manager has shown the window; while it frames and places a window, the
    // window passes through places of the manager's own.
    std::optional<QPoint> clientPosition(qreal device_pixel_ratio) const {
        if (!mapped_) return std::nullopt;
        const xcb_translate_coordinates_cookie_t place = xcb_translate_coordinates(connection_, window_, root_, 0, 0);
        const xcb_query_tree_cookie_t tree = xcb_query_tree(connection_, window_);
        const xcb_get_geometry_cookie_t size = xcb_get_geometry(connection_, window_);
        const Reply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(connection_, place, nullptr));
        const Reply<xcb_query_tree_reply_t> parent(xcb_query_tree_reply(connection_, tree, nullptr));
        const Reply<xcb_get_geometry_reply_t> client(xcb_get_geometry_reply(connection_, size, nullptr));
        if (!reply || !parent || !client) return std::nullopt;
        // KWin shows a new frame as one pixel at the screen's corner and sets
        // _NET_FRAME_EXTENTS before it moves the frame to its place: a frame
        // smaller than the window that it holds has not been laid out yet.
        if (parent->parent != root_) {
            const Reply<xcb_get_geometry_reply_t> frame(
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, parent->parent), nullptr));
            if (!frame || frame->width < client->width || frame->height < client->height) return std::nullopt;
        }
        return (QPointF(reply->dst_x, reply->dst_y) / device_pixel_ratio).toPoint();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        switch (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
            if (notify->window != window_ || notify->atom != ewmh_._NET_FRAME_EXTENTS) break;
            // Once the manager has framed the window, what it sets is the frame it gave.
            if (framed_) told_ = true;
            owner_.lookLater(told_ && mapped_);
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto* notify = static_cast<const xcb_reparent_notify_event_t*>(message);
            if (notify->window == window_) framed_ = notify->parent != root_;
            break;
        }
        case XCB_MAP_NOTIFY:
            if (static_cast<const xcb_map_notify_event_t*>(message)->window != window_) break;
            mapped_ = true;
            // Without _NET_FRAME_EXTENTS, the frame window is complete once the client shows.
            if (told_ || !framesByProperty_) owner_.lookLater(true);
            break;
        case XCB_CONFIGURE_NOTIFY:
            // The manager moving its frame into place, after the map.
            if (static_cast<const xcb_configure_notify_event_t*>(message)->window != window_) break;
            if (mapped_ && (told_ || !framesByProperty_)) owner_.lookLater(true);
            break;
        }
        // Qt handles every event as well.
        return false;
    }

private:
    WindowManager(FrameExtents& owner, xcb_connection_t* connection, xcb_window_t window)
        : owner_(owner), connection_(connection), window_(window) {}

    // EWMH: a client may ask the window manager for the frame that it would
    // give an unmapped window; the answer arrives as _NET_FRAME_EXTENTS on
    // the window. Asked only of a running manager that says it answers.
    bool ask() {
        xcb_intern_atom_cookie_t* atoms = xcb_ewmh_init_atoms(connection_, &ewmh_);
        const xcb_get_geometry_cookie_t geometry_cookie = xcb_get_geometry(connection_, window_);
        const bool named = xcb_ewmh_init_atoms_replies(&ewmh_, atoms, nullptr);
        const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection_, geometry_cookie, nullptr));
        if (!named || !geometry) return false;
        root_ = geometry->root;
        const auto screens = std::span(ewmh_.screens, static_cast<std::size_t>(ewmh_.nb_screens));
        const auto screen = std::ranges::find(screens, root_, &xcb_screen_t::root);
        if (screen == screens.end()) return false;
        const int screen_number = static_cast<int>(screen - screens.begin());

        const xcb_get_property_cookie_t supported_cookie = xcb_ewmh_get_supported(&ewmh_, screen_number);
        // A manager that has gone leaves its properties on the root window;
        // one that runs has a check window that names itself.
        const xcb_window_t check = CheckWindow(ewmh_, root_);
        const bool running = check != XCB_NONE && CheckWindow(ewmh_, check) == check;
        xcb_ewmh_get_atoms_reply_t supported;
        xcb_generic_error_t* error = nullptr;
        if (xcb_ewmh_get_supported_reply(&ewmh_, supported_cookie, &supported, &error)) {
            const std::span atoms_supported(supported.atoms, supported.atoms_len);
            const auto supports = [&](xcb_atom_t atom) {
                return running && std::ranges::find(atoms_supported, atom) != atoms_supported.end();
            };
            framesByProperty_ = supports(ewmh_._NET_FRAME_EXTENTS);
            if (supports(ewmh_._NET_REQUEST_FRAME_EXTENTS)) {
                xcb_ewmh_request_frame_extents(&ewmh_, screen_number, window_);
                xcb_flush(connection_);
            }
            xcb_ewmh_get_atoms_reply_wipe(&supported);
        }
        std::free(error);
        return true;
    }

    FrameExtents& owner_;
    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_window_t root_ = XCB_NONE;
    xcb_ewmh_connection_t ewmh_{};
    // The manager keeps _NET_FRAME_EXTENTS on the windows that it frames.
    bool framesByProperty_ = false;
    // The manager has put its frame around the window, has set
    // _NET_FRAME_EXTENTS since, and has shown the window.
    bool framed_ = false;
    bool told_ = false;
    bool mapped_ = false;
};
#else
class FrameExtents::WindowManager {};
#endif

#if CCV_X11_FRAME_EXTENTS
namespace {

// The program's connection to the X server; none on other platforms.
xcb_connection_t* X11Connection() {
    // The offscreen platform offers the X11 interface too, without a connection.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace
#endif

bool FrameExtents::KnownAtCreation() {
#if CCV_X11_FRAME_EXTENTS
    return X11Connection() == nullptr;
#else
    return true;
#endif
}

FrameExtents::FrameExtents(QWidget& window) : QObject(&window), window_(window) {
    window.winId();
    margins_ = window.windowHandle()->frameMargins();
#if CCV_X11_FRAME_EXTENTS
    if (xcb_connection_t* connection = X11Connection()) {
        manager_ = WindowManager::Ask(*this, connection, static_cast<xcb_window_t>(window.winId()));
    }
#endif
}

FrameExtents::~FrameExtents() = default;

void FrameExtents::lookLater(bool last) {
    QMetaObject::invokeMethod(this, [this, last] { look(last); }, Qt::QueuedConnection);
}

void FrameExtents::look([[maybe_unused]] bool last) {
#if CCV_X11_FRAME_EXTENTS
    if (!manager_) return;
    const QMargins frame = window_.windowHandle()->frameMargins();
    const std::optional<QPoint> position = manager_->clientPosition(window_.windowHandle()->devicePixelRatio());
    // Framed, shown and placed: the frame and the place are final.
    const bool settled = last && position;
    if (settled) manager_.reset();
    if (frame == margins_ && !settled) return;
    margins_ = frame;
    Q_EMIT changed(frame, position);
#endif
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
