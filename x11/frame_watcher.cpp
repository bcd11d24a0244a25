#include "frame_watcher.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLatin1StringView>
#include <QMetaObject>
#include <QPointF>
#include <QRectF>
#include <QWindow>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "xcb_reply.h"

namespace x11 {
namespace {

xcb_connection_t* Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t WindowId(const QWindow& window) { return static_cast<xcb_window_t>(window.winId()); }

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

// The rectangle of the RandR monitor named `name`, as Qt names its screens.
std::optional<QRect> MonitorRect(xcb_connection_t* connection, xcb_window_t root, const QString& name) {
    const Reply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
    if (!monitors) return std::nullopt;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const Reply<xcb_get_atom_name_reply_t> atom(
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, it.data->name), nullptr));
        if (atom && name == QLatin1StringView(xcb_get_atom_name_name(atom.get()),
                                              xcb_get_atom_name_name_length(atom.get()))) {
            return QRect(it.data->x, it.data->y, it.data->width, it.data->height);
        }
    }
    return std::nullopt;
}

// The frame of `window` as the window manager states it in
// _NET_FRAME_EXTENTS, or else as the window that it has put around the
// client stands, or else the window's own border.
std::optional<QMargins> FrameOf(xcb_connection_t* connection, xcb_atom_t extents_atom, xcb_window_t window,
                                const xcb_get_geometry_reply_t& client) {
    const Reply<xcb_get_property_reply_t> extents(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extents_atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) == 16) {
        const auto* value = static_cast<const std::uint32_t*>(xcb_get_property_value(extents.get()));
        return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]), static_cast<int>(value[1]),
                        static_cast<int>(value[3]));
    }
    // The child of the root window that holds the client.
    xcb_window_t frame = window;
    for (;;) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr));
        if (!tree) return std::nullopt;
        if (tree->parent == tree->root || tree->parent == XCB_NONE) break;
        frame = tree->parent;
    }
    if (frame == window) {
        // X draws the window's own border outside the place that it has.
        const int border = client.border_width;
        return QMargins(0, 0, 2 * border, 2 * border);
    }
    const Reply<xcb_get_geometry_reply_t> outer(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr));
    const Reply<xcb_translate_coordinates_reply_t> offset(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, frame, 0, 0), nullptr));
    if (!outer || !offset) return std::nullopt;
    const int left = offset->dst_x + outer->border_width;
    const int top = offset->dst_y + outer->border_width;
    const QMargins margins(left, top, outer->width + 2 * outer->border_width - left - client.width,
                           outer->height + 2 * outer->border_width - top - client.height);
    // A frame smaller than the client (KWin's first) is not laid out yet.
    if (margins.right() < 0 || margins.bottom() < 0) return std::nullopt;
    return margins;
}

}  // namespace

bool Active() { return Connection() != nullptr; }

// The window manager's events about one window, seen before Qt handles
// them, and what they have shown so far: whether the manager has framed the
// window, and whether it has given the frame since. Qt reads the frame
// itself, from _NET_FRAME_EXTENTS or else from the manager's window around
// the client; these events say when to ask it.
class FrameWatcher::Events : public QAbstractNativeEventFilter {
public:
    Events(FrameWatcher& owner, xcb_connection_t* connection, xcb_window_t window)
        : owner_(owner), connection_(connection), window_(window) {}
    ~Events() override { xcb_ewmh_connection_wipe(&ewmh_); }

    // EWMH: a client may ask the window manager for the frame that it would
    // give an unmapped window; the answer arrives as _NET_FRAME_EXTENTS on
    // the window. Asked only of a running manager that says it answers.
    // False if the X server cannot say which screen the window is on.
    bool ask() {
        xcb_intern_atom_cookie_t* atoms = xcb_ewmh_init_atoms(connection_, &ewmh_);
        const xcb_get_geometry_cookie_t geometry_cookie = xcb_get_geometry(connection_, window_);
        const xcb_query_tree_cookie_t tree_cookie = xcb_query_tree(connection_, window_);
        const bool named = xcb_ewmh_init_atoms_replies(&ewmh_, atoms, nullptr);
        const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection_, geometry_cookie, nullptr));
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, tree_cookie, nullptr));
        if (!named || !geometry || !tree) return false;
        root_ = geometry->root;
        const auto screens = std::span(ewmh_.screens, static_cast<std::size_t>(ewmh_.nb_screens));
        const auto screen = std::ranges::find(screens, root_, &xcb_screen_t::root);
        if (screen == screens.end()) return false;
        const int screen_number = static_cast<int>(screen - screens.begin());
        // A window watched once it is shown (the main window) may be framed
        // and told already.
        framed_ = tree->parent != root_;

        const xcb_get_property_cookie_t supported_cookie = xcb_ewmh_get_supported(&ewmh_, screen_number);
        const xcb_get_property_cookie_t extents_cookie =
            xcb_get_property(connection_, 0, window_, ewmh_._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 0, 4);
        // A manager that has gone leaves its properties on the root window;
        // one that runs has a check window that names itself.
        const xcb_window_t check = CheckWindow(ewmh_, root_);
        const bool running = check != XCB_NONE && CheckWindow(ewmh_, check) == check;
        const Reply<xcb_get_property_reply_t> extents(xcb_get_property_reply(connection_, extents_cookie, nullptr));
        const bool set = extents && extents->format == 32;
        xcb_ewmh_get_atoms_reply_t supported;
        xcb_generic_error_t* error = nullptr;
        if (xcb_ewmh_get_supported_reply(&ewmh_, supported_cookie, &supported, &error)) {
            const std::span atoms_supported(supported.atoms, supported.atoms_len);
            const auto supports = [&](xcb_atom_t atom) {
                return running && std::ranges::find(atoms_supported, atom) != atoms_supported.end();
            };
            if (supports(ewmh_._NET_FRAME_EXTENTS)) given_ = framed_ && set;
            if (supports(ewmh_._NET_REQUEST_FRAME_EXTENTS) && !framed_) {
                xcb_ewmh_request_frame_extents(&ewmh_, screen_number, window_);
                xcb_flush(connection_);
            }
            xcb_ewmh_get_atoms_reply_wipe(&supported);
        }
        std::free(error);
        return true;
    }

    // Whether the frame that Qt reads is the one that the manager gave: it
    // has set _NET_FRAME_EXTENTS since it framed the window, or it keeps no
    // such property, and then its window around the client is the frame.
    bool given() const { return given_; }

    xcb_window_t root() const { return root_; }
    xcb_atom_t extentsAtom() const { return ewmh_._NET_FRAME_EXTENTS; }

    // Where the window stands on the screen, once the manager has shown it,
    // and its own border's width; while it frames and places a window, the
    // window passes through places of the manager's own.
    struct Placed {
        QPoint position;
        int border;
    };
    std::optional<Placed> placed() const {
        const xcb_get_window_attributes_cookie_t attributes = xcb_get_window_attributes(connection_, window_);
        const xcb_translate_coordinates_cookie_t place = xcb_translate_coordinates(connection_, window_, root_, 0, 0);
        const xcb_query_tree_cookie_t tree = xcb_query_tree(connection_, window_);
        const xcb_get_geometry_cookie_t size = xcb_get_geometry(connection_, window_);
        const Reply<xcb_get_window_attributes_reply_t> map(
            xcb_get_window_attributes_reply(connection_, attributes, nullptr));
        const Reply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(connection_, place, nullptr));
        const Reply<xcb_query_tree_reply_t> parent(xcb_query_tree_reply(connection_, tree, nullptr));
        const Reply<xcb_get_geometry_reply_t> client(xcb_get_geometry_reply(connection_, size, nullptr));
        // Not mapped, the window stands nowhere yet.
        if (!map || map->map_state == XCB_MAP_STATE_UNMAPPED || !reply || !parent || !client) return std::nullopt;
        // KWin shows a new frame as one pixel at the screen's corner and sets
        // _NET_FRAME_EXTENTS before it moves the frame to its place: a frame
        // smaller than the window that it holds has not been laid out yet.
        if (parent->parent != root_) {
            const Reply<xcb_get_geometry_reply_t> frame(
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, parent->parent), nullptr));
            if (!frame || frame->width < client->width || frame->height < client->height) return std::nullopt;
            return Placed{{reply->dst_x, reply->dst_y}, 0};
        }
        // A manager that frames a window with nothing but a border (cwm) sets
        // the window's own, which X draws outside the place that the program
        // gave: the client area lies a border right of and below that place.
        const int border = client->border_width;
        return Placed{{reply->dst_x - border, reply->dst_y - border}, border};
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        switch (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
            if (notify->window != window_ || notify->atom != ewmh_._NET_FRAME_EXTENTS) break;
            // Set before the frame: the answer to the question, a guess.
            if (framed_) given_ = true;
            owner_.lookLater();
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto* notify = static_cast<const xcb_reparent_notify_event_t*>(message);
            if (notify->window == window_ && !given_) framed_ = notify->parent != root_;
            break;
        }
        case XCB_MAP_NOTIFY:
            if (static_cast<const xcb_map_notify_event_t*>(message)->window == window_ && given_) owner_.lookLater();
            break;
        case XCB_CONFIGURE_NOTIFY:
            // The manager placing the window, also after it has told the
            // frame: fluxbox moves its frame into place only then.
            if (static_cast<const xcb_configure_notify_event_t*>(message)->window == window_ && given_) {
                owner_.lookLater();
            }
            break;
        }
        // Qt handles every event as well.
        return false;
    }

private:
    FrameWatcher& owner_;
    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_window_t root_ = XCB_NONE;
    xcb_ewmh_connection_t ewmh_{};
    bool framed_ = false;
    bool given_ = true;
};

FrameWatcher* FrameWatcher::watch(QWindow& window) {
    xcb_connection_t* connection = Connection();
    if (!connection) return nullptr;
    window.create();
    auto* watcher = new FrameWatcher(window);
    watcher->events_ = std::make_unique<Events>(*watcher, connection, WindowId(window));
    if (!watcher->events_->ask()) {
        delete watcher;
        return nullptr;
    }
    QCoreApplication::instance()->installNativeEventFilter(watcher->events_.get());
    watcher->look();
    return watcher;
}

FrameWatcher::FrameWatcher(QWindow& window) : QObject(&window), window_(window) {}

FrameWatcher::~FrameWatcher() = default;

QRect FrameWatcher::screen() const {
    xcb_connection_t* connection = Connection();
    const Reply<xcb_get_geometry_reply_t> root(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, events_->root()), nullptr));
    if (!root) return {};
    return QRectF(0, 0, root->width / window_.devicePixelRatio(), root->height / window_.devicePixelRatio())
        .toAlignedRect();
}

std::optional<FrameWatcher::DevicePixels> FrameWatcher::devicePixels(const QString& monitorName) const {
    // At 1 Qt's pixels are the window system's.
    if (window_.devicePixelRatio() == 1.0) return std::nullopt;
    xcb_connection_t* connection = Connection();
    const xcb_window_t window = WindowId(window_);
    const Reply<xcb_get_geometry_reply_t> client(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!client) return std::nullopt;
    const std::optional<QRect> monitor = MonitorRect(connection, client->root, monitorName);
    const std::optional<QMargins> frame = FrameOf(connection, events_->extentsAtom(), window, *client);
    if (!monitor || !frame) return std::nullopt;
    return DevicePixels{*monitor, QSize(client->width, client->height), *frame};
}

QPoint FrameWatcher::moveInDevicePixels(const QPoint& place) const {
    xcb_connection_t* connection = Connection();
    // X takes the 32-bit values as signed 16-bit coordinates.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(place.x()), static_cast<std::uint32_t>(place.y())};
    xcb_configure_window(connection, WindowId(window_), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(connection);
    return (QPointF(place) / window_.devicePixelRatio()).toPoint();
}

void FrameWatcher::lookLater() {
    // One look for all the events before it: it reads where things stand
    // then. A look for each would tell the same frame and place once per
    // event (fluxbox tells a frame in three), which the placement would
    // count as the manager telling it again and again.
    if (lookPending_) return;
    lookPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            lookPending_ = false;
            look();
        },
        Qt::QueuedConnection);
}

void FrameWatcher::look() {
    const qreal ratio = window_.devicePixelRatio();
    QMargins frame = window_.frameMargins();
    std::optional<QPoint> position;
    if (const auto placed = events_->placed()) {
        // Qt counts the window's own border into the frame, around the client
        // area; from the place that the program gives, it lies right and below.
        const int border = qRound(placed->border / ratio);
        frame += QMargins(-border, -border, border, border);
        if (events_->given()) position = (QPointF(placed->position) / ratio).toPoint();
    }
    // Once the frame is given, each look tells the place, even where the
    // frame is the same: the manager may have moved the window.
    const bool same = frame == frame_;
    frame_ = frame;
    position_ = position;
    if (same && !position) return;
    Q_EMIT changed(frame, position);
}

}  // namespace x11
