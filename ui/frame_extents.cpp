#include "frame_extents.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPointF>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QLatin1StringView>
#include <QScreen>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace ui {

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

// The X connection, where Qt runs on X11; the offscreen platform offers the
// X11 interface too, without one.
xcb_connection_t* X11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The rectangle of the RandR monitor that Qt names as `screen`.
std::optional<QRect> MonitorRect(xcb_connection_t* connection, xcb_window_t root, const QScreen& screen) {
    const Reply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
    if (!monitors) return std::nullopt;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const Reply<xcb_get_atom_name_reply_t> name(
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, it.data->name), nullptr));
        if (name && screen.name() == QLatin1StringView(xcb_get_atom_name_name(name.get()),
                                                       xcb_get_atom_name_name_length(name.get()))) {
            return QRect(it.data->x, it.data->y, it.data->width, it.data->height);
        }
    }
    return std::nullopt;
}

// The frame of `window` as the window manager states it in
// _NET_FRAME_EXTENTS, or else as the window that it has put around the
// client stands, or else the window's own border.
std::optional<QMargins> FrameOf(xcb_connection_t* connection, xcb_window_t window,
                                const xcb_get_geometry_reply_t& client) {
    constexpr std::string_view kExtents = "_NET_FRAME_EXTENTS";
    const xcb_intern_atom_cookie_t atom_cookie =
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(kExtents.size()), kExtents.data());
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection, atom_cookie, nullptr));
    if (atom && atom->atom != XCB_ATOM_NONE) {
        const Reply<xcb_get_property_reply_t> extents(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) == 16) {
            const auto* value = static_cast<const std::uint32_t*>(xcb_get_property_value(extents.get()));
            return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]), static_cast<int>(value[1]),
                            static_cast<int>(value[3]));
        }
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

    // Whether the frame that Qt reads is the one that the manager gave: final
    // once the window is shown and placed.
    bool told() const { return stage_ == Stage::Told; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        switch (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
            if (notify->window != window_ || notify->atom != ewmh_._NET_FRAME_EXTENTS) break;
            if (stage_ == Stage::Framed) stage_ = Stage::Told;
            owner_.lookLater();
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto* notify = static_cast<const xcb_reparent_notify_event_t*>(message);
            if (notify->window == window_ && stage_ != Stage::Told) {
                stage_ = notify->parent != root_ ? Stage::Framed : Stage::Asked;
            }
            break;
        }
        case XCB_MAP_NOTIFY:
            if (static_cast<const xcb_map_notify_event_t*>(message)->window != window_) break;
            if (stage_ == Stage::Told) owner_.lookLater();
            break;
        case XCB_CONFIGURE_NOTIFY:
            // The manager moving its frame into place, after the map.
            if (static_cast<const xcb_configure_notify_event_t*>(message)->window != window_) break;
            if (stage_ == Stage::Told) owner_.lookLater();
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
            if (supports(ewmh_._NET_FRAME_EXTENTS)) stage_ = Stage::Asked;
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
    // How far the manager has come in telling the frame that it gave the
    // window, in the order of its events.
    enum class Stage {
        // The window is in no frame of the manager's: what it sets now is
        // its answer to the question, a guess.
        Asked,
        // The manager has put its frame around the window: what it sets
        // next is the frame that it gave.
        Framed,
        // It has set that frame since, or it keeps no _NET_FRAME_EXTENTS:
        // then the window that it puts around the client is complete once
        // the client shows.
        Told,
    };
    Stage stage_ = Stage::Told;
};

bool FrameExtents::KnownAtCreation() { return X11Connection() == nullptr; }

FrameExtents::FrameExtents(QWidget& window) : QObject(&window), window_(window) {
    window.winId();
    margins_ = window.windowHandle()->frameMargins();
    if (xcb_connection_t* connection = X11Connection()) {
        manager_ = WindowManager::Ask(*this, connection, static_cast<xcb_window_t>(window.winId()));
    }
}

FrameExtents::~FrameExtents() = default;

std::optional<FrameExtents::DevicePixels> FrameExtents::devicePixels(const QScreen& screen) const {
    // At 1 Qt's pixels are the window system's.
    xcb_connection_t* connection = X11Connection();
    if (!connection || window_.windowHandle()->devicePixelRatio() == 1.0) return std::nullopt;
    const auto window = static_cast<xcb_window_t>(window_.winId());
    const Reply<xcb_get_geometry_reply_t> client(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!client) return std::nullopt;
    const std::optional<QRect> monitor = MonitorRect(connection, client->root, screen);
    const std::optional<QMargins> frame = FrameOf(connection, window, *client);
    if (!monitor || !frame) return std::nullopt;
    return DevicePixels{*monitor, QSize(client->width, client->height), *frame};
}

QPoint FrameExtents::moveInDevicePixels(const QPoint& place) const {
    if (xcb_connection_t* connection = X11Connection()) {
        // X takes the 32-bit values as signed 16-bit coordinates.
        const std::uint32_t values[] = {static_cast<std::uint32_t>(place.x()), static_cast<std::uint32_t>(place.y())};
        xcb_configure_window(connection, static_cast<xcb_window_t>(window_.winId()),
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        xcb_flush(connection);
    }
    return (QPointF(place) / window_.windowHandle()->devicePixelRatio()).toPoint();
}

void FrameExtents::lookLater() {
    QMetaObject::invokeMethod(this, &FrameExtents::look, Qt::QueuedConnection);
}

void FrameExtents::look() {
    if (!manager_) return;
    const qreal ratio = window_.windowHandle()->devicePixelRatio();
    QMargins frame = window_.windowHandle()->frameMargins();
    const auto placed = manager_->placed();
    std::optional<QPoint> position;
    if (placed) {
        position = (QPointF(placed->position) / ratio).toPoint();
        // Qt counts the window's own border into the frame, around the client
        // area; from the place that the program gives, it lies right and below.
        const int border = qRound(placed->border / ratio);
        frame += QMargins(-border, -border, border, border);
    }
    // Told, shown and placed: the frame and the place are final, unless the
    // manager moves its frame into place after it has told the frame
    // (fluxbox does), which the next look tells again.
    const bool settled = manager_->told() && position;
    if (frame == margins_ && !settled) return;
    margins_ = frame;
    Q_EMIT changed(frame, position);
}

}  // namespace ui
