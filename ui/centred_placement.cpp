#include "centred_placement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QMargins>
#include <QSize>
#include <QWidget>
#include <QWindow>

#include "frame_extents.h"

namespace ui {
namespace {

// The edge (left or top) that centres an extent of a window on the same
// extent of the screen. Nothing clamps it: a screen smaller than the window
// gives a negative edge, and the window overhangs it equally on both sides.
constexpr int CentredEdge(int screen, int window) noexcept { return qRound(screen / 2.0 - window / 2.0); }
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
    // it shows it. ask() makes that window before the show, as the window
    // manager answers only for a window that exists: until the show it would
    // stand, and tell the widget that it stands, where it was made.
    if (QWindow* handle = window.windowHandle(); handle && !window.isVisible()) handle->setGeometry(client);
}

}  // namespace

CentredPlacement::CentredPlacement(QWidget& window, const QWidget& anchor)
    : QObject(&window), window_(window), anchor_(anchor) {
    readScreen();
    centre(QMargins());
}

bool CentredPlacement::AskAtLoad() { return FrameExtents::KnownAtCreation(); }

void CentredPlacement::ask() {
    if (asked()) return;
    const auto* frame = new FrameExtents(window_);
    stage_ = Asked{frame};
    connect(frame, &FrameExtents::changed, this, &CentredPlacement::frameChanged);
    // Never shown yet, the window stands where the load put it.
    centre(frame->margins());
}

void CentredPlacement::aboutToShow() {
    // The place from the load is on monitors that are no more, or have
    // another size: the window would stand off-centre or off the screen.
    if (window_.isVisible() || MonitorGeometries() == screens_) return;
    readScreen();
    const auto* asked = std::get_if<Asked>(&stage_);
    centre(asked ? asked->frame->margins() : QMargins());
}

void CentredPlacement::readScreen() {
    monitor_ = anchor_.screen();
    screen_ = monitor_->geometry();
    screens_ = MonitorGeometries();
}

void CentredPlacement::centre(const QMargins& frame) {
    const QSize outer = window_.size().grownBy(frame);
    const QPoint client(screen_.left() + CentredEdge(screen_.width(), outer.width()) + frame.left(),
                        screen_.top() + CentredEdge(screen_.height(), outer.height()) + frame.top());
    PlaceClientArea(window_, QRect(client, window_.size()));
    remember(window_.geometry().topLeft());
    // Qt's whole logical pixels miss some device pixels at a fractional
    // scale, and each size and edge above is rounded: centred to the device
    // pixel, where the window system can place the window at any, once the
    // platform window exists.
    const auto* asked = std::get_if<Asked>(&stage_);
    if (!asked || !monitor_) return;
    if (const auto device = asked->frame->devicePixels(*monitor_)) {
        const QRect& monitor = device->monitor;
        const QSize outerPixels = device->client.grownBy(device->frame);
        remember(asked->frame->moveInDevicePixels(
            {monitor.left() + CentredEdge(monitor.width(), outerPixels.width()) + device->frame.left(),
             monitor.top() + CentredEdge(monitor.height(), outerPixels.height()) + device->frame.top()}));
    }
}

void CentredPlacement::remember(const QPoint& centred) {
    if (std::ranges::find(centred_, centred) == centred_.end()) centred_.push_back(centred);
}

void CentredPlacement::frameChanged(const QMargins& frame, const std::optional<QPoint>& clientPosition) {
    // A place that the program gave the window, by this frame or an earlier
    // guess, is none that the user chose.
    if (!clientPosition || std::ranges::find(centred_, *clientPosition) != centred_.end()) centre(frame);
}

}  // namespace ui
