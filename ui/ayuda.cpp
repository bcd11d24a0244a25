#include "ayuda.h"

#include <algorithm>

#include <QGuiApplication>
#include <QRect>
#include <QResizeEvent>
#include <QScreen>

#include "ayuda_layout.h"
#include "controls.h"
#include "frame_extents.h"
#include "icons.h"
#include "read_only_text_box.h"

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

}  // namespace

Ayuda::Ayuda(const QWidget& mainWindow) : mainWindow_(mainWindow) {
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpWindow(*this, ayuda_layout::kWindow);
    caja_ = AddTextBox(*this, ayuda_layout::kCaja, ayuda_layout::kCajaFont);
    caja_->setAccessibleName(QString::fromUtf8(ayuda_layout::kCajaName));
    // The only control holds the focus whenever the window is active.
    caja_->setFocus();
}

Ayuda* Ayuda::LoadHidden(const QWidget& mainWindow) {
    auto* ayuda = new Ayuda(mainWindow);
    ayuda->load();
    return ayuda;
}

void Ayuda::ShowInFront() {
    Prepare();
    // The place from the load is on monitors that are no more, or have
    // another size: the window would stand off-centre or off the screen.
    if (!isVisible() && MonitorGeometries() != screens_) {
        readScreen();
        centre(frame_->margins());
    }
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void Ayuda::Prepare() {
    if (frame_) return;
    // Before the platform window: one made with the program's icon would
    // carry that first.
    setWindowIcon(HelpIcon());
    frame_ = new FrameExtents(*this);
    connect(frame_, &FrameExtents::changed, this, &Ayuda::frameChanged);
    // Never shown yet, the window stands where the load put it.
    centre(frame_->margins());
}

void Ayuda::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    caja_->resize(width(), height());
}

void Ayuda::load() {
    caja_->move(0, 0);

    readScreen();
    if (FrameExtents::KnownAtCreation()) {
        Prepare();
    } else {
        // By the frame as far as it is known before the window manager is asked.
        centre(QMargins());
    }
}

void Ayuda::readScreen() {
    monitor_ = mainWindow_.screen();
    screen_ = monitor_->geometry();
    screens_ = MonitorGeometries();
}

void Ayuda::centre(const QMargins& frame) {
    const QSize outer = size().grownBy(frame);
    SetOuterTop(*this, frame, screen_.top() + CentredEdge(screen_.height(), outer.height()));
    SetOuterLeft(*this, frame, screen_.left() + CentredEdge(screen_.width(), outer.width()));
    remember(geometry().topLeft());
    // Qt's whole logical pixels miss some device pixels at a fractional
    // scale, and each size and edge above is rounded: centred to the device
    // pixel, where the window system can place the window at any, once the
    // platform window exists.
    if (const auto device = monitor_ && frame_ ? frame_->devicePixels(*monitor_) : std::nullopt) {
        const QRect& monitor = device->monitor;
        const QSize outerPixels = device->client.grownBy(device->frame);
        remember(frame_->moveInDevicePixels(
            {monitor.left() + CentredEdge(monitor.width(), outerPixels.width()) + device->frame.left(),
             monitor.top() + CentredEdge(monitor.height(), outerPixels.height()) + device->frame.top()}));
    }
}

void Ayuda::remember(const QPoint& centred) {
    if (std::ranges::find(centred_, centred) == centred_.end()) centred_.push_back(centred);
}

void Ayuda::frameChanged(const QMargins& frame, const std::optional<QPoint>& clientPosition) {
    // A place that the program gave the window, by this frame or an earlier
    // guess, is none that the user chose.
    if (!clientPosition || std::ranges::find(centred_, *clientPosition) != centred_.end()) centre(frame);
}

}  // namespace ui
