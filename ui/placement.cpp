#include "placement.h"

#include <QGuiApplication>
#include <QPointF>
#include <QWidget>
#include <QWindow>

#include "x11/frame_watcher.h"

namespace ui {
namespace {

static_assert(CentredEdge(1024, 510) == 257 && CentredEdge(1023, 509) == 257);
static_assert(CentredEdge(300, 508) == -104 && CentredEdge(0, 336) == -168);

QList<QRect> MonitorGeometries() {
    QList<QRect> geometries;
    for (const QScreen* screen : QGuiApplication::screens()) geometries.append(screen->geometry());
    return geometries;
}

// Qt places a top-level window by its client area.
void PlaceClientArea(QWidget& window, const QRect& client) {
    window.setGeometry(client);
    // Qt hands a hidden widget's place on to its platform window only when
    // it shows it. follow() makes that window before the show, as the window
    // manager answers only for a window that exists: until the show it would
    // stand, and tell the widget that it stands, where it was made.
    if (QWindow* handle = window.windowHandle(); handle && !window.isVisible()) handle->setGeometry(client);
}

}  // namespace

Placement* Placement::centred(QWidget& window, const QWidget& anchor) {
    auto* placement = new Placement(window, &anchor, QRect());
    placement->readMonitor();
    placement->place(std::nullopt);
    return placement;
}

Placement* Placement::fixed(QWidget& window, const QRect& client) {
    auto* placement = new Placement(window, nullptr, client);
    placement->asked_.append(client.topLeft());
    return placement;
}

Placement::Placement(QWidget& window, const QWidget* anchor, const QRect& client)
    : QObject(&window), window_(window), anchor_(anchor), fixed_(client) {}

bool Placement::frameKnownAtCreation() { return !x11::Active(); }

void Placement::follow() {
    if (state_ != State::NotAsked) return;
    state_ = State::Following;
    window_.winId();
    watcher_ = x11::FrameWatcher::watch(*window_.windowHandle());
    if (watcher_) {
        connect(watcher_, &x11::FrameWatcher::changed, this, &Placement::frameChanged);
        frameChanged(watcher_->frame(), watcher_->clientPosition());
    } else if (anchor_) {
        // The platform knows the frame from the platform window's start.
        frameChanged(window_.windowHandle()->frameMargins(), std::nullopt);
    }
}

void Placement::aboutToShow() {
    // The place from the load is on monitors that are no more, or have
    // another size, or the anchor has gone to another monitor since (the
    // main window, taken onto the screen): the window would stand off-centre
    // or off the screen.
    if (!anchor_ || window_.isVisible() || (MonitorGeometries() == monitors_ && anchor_->screen() == monitor_)) return;
    readMonitor();
    place(std::nullopt);
}

void Placement::frameChanged(const QMargins& frame, const std::optional<QPoint>& clientPosition) {
    if (state_ != State::Following) return;
    frame_ = frame;
    if (clientPosition) {
        constexpr int kAnswersToOnePlace = 3;
        toldAgain_ = lastTold_ == std::pair(frame, *clientPosition) ? toldAgain_ + 1 : 0;
        if (toldAgain_ >= kAnswersToOnePlace) return;
        lastTold_ = std::pair(frame, *clientPosition);
        // A place that the program asked for, by this frame or an earlier
        // guess, is none that the user chose; nor is one a frame's corner
        // away from it, where a manager put the frame's corner, not the
        // client's, at the place asked (enlightenment does at the map).
        if (!asked(*clientPosition) && !asked(*clientPosition - QPoint(frame.left(), frame.top()))) {
            // A manager tells the client each place that it gives it
            // (ICCCM), a user's move among them, and Qt takes it. One that
            // it has not told is a place in passing while it frames the
            // window (fluxbox tells its frame before it has put it in place):
            // its next word tells more.
            if (*clientPosition != window_.geometry().topLeft()) return;
            state_ = State::LeftToUser;
            if (watcher_) watcher_->deleteLater();
            return;
        }
    }
    place(clientPosition);
}

void Placement::readMonitor() {
    monitor_ = anchor_->screen();
    monitorRect_ = monitor_->geometry();
    monitors_ = MonitorGeometries();
}

QRect Placement::screen() const {
    if (watcher_) return watcher_->screen();
    const QScreen* screen = window_.screen();
    return screen ? screen->virtualGeometry() : QRect();
}

void Placement::place(const std::optional<QPoint>& standing) {
    const QSize size = window_.size();
    const QPoint wanted = anchor_ ? CentredClientPlace(monitorRect_, size, frame_) : fixed_.topLeft();
    const QPoint client = ReachableClientPlace(QRect(wanted, size), frame_, screen());
    if (!asked(client)) asked_.append(client);
    if (!window_.isVisible() && window_.geometry().topLeft() != client) PlaceClientArea(window_, QRect(client, size));
    // Qt's whole logical pixels miss some device pixels at a fractional
    // scale, and each size and edge above is rounded: centred to the device
    // pixel, where the window system can place the window at any.
    const bool centredAsWanted = anchor_ && client == wanted && monitor_;
    if (const auto device = centredAsWanted && watcher_ ? watcher_->devicePixels(monitor_->name()) : std::nullopt) {
        const QPoint moved =
            watcher_->moveInDevicePixels(CentredClientPlace(device->monitor, device->client, device->frame));
        if (!asked(moved)) asked_.append(moved);
        return;
    }
    if (!window_.isVisible() || standing == client) return;
    if (window_.geometry().topLeft() != client) {
        PlaceClientArea(window_, QRect(client, size));
    } else if (watcher_) {
        // Qt takes the window to stand where it was asked, but the manager
        // put it elsewhere: asked again past Qt.
        watcher_->moveInDevicePixels((QPointF(client) * window_.devicePixelRatio()).toPoint());
    }
}

}  // namespace ui
