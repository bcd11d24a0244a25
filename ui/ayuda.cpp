#include "ayuda.h"

#include <algorithm>

#include <QRect>
#include <QResizeEvent>
#include <QScreen>

#include "centring.h"
#include "controls.h"
#include "frame_extents.h"
#include "help_text.h"
#include "icons.h"
#include "read_only_text_box.h"

namespace ui {
namespace {

// The layout in twips: the client area on the screen, then the text box in it.
constexpr WindowLayout kWindow{"What's this?", {1020, 1464, 7584, 4692}};
constexpr ControlRow kCaja{"caja", {0, 0, 7572, 4692}, kHelpText};
constexpr FontChoice kCajaFont{"Fixedsys", 10.8};

}  // namespace

Ayuda::Ayuda() {
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpWindow(*this, kWindow);
    caja_ = AddTextBox(*this, kCaja, kCajaFont);
    // What a screen reader says the box is, before it reads the text.
    caja_->setAccessibleName(QStringLiteral("Help text"));
    // The only control holds the focus whenever the window is active.
    caja_->setFocus();
}

Ayuda* Ayuda::LoadHidden() {
    auto* ayuda = new Ayuda;
    ayuda->load();
    return ayuda;
}

void Ayuda::ShowInFront() {
    Prepare();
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

    loadScreen_ = screen()->geometry();
    if (FrameExtents::KnownAtCreation()) {
        Prepare();
    } else {
        // By the frame as far as it is known before the window manager is asked.
        centre(QMargins());
    }
}

void Ayuda::centre(const QMargins& frame) {
    const QSize outer = size().grownBy(frame);
    SetOuterTop(*this, frame, loadScreen_.top() + qRound(CentredEdge(loadScreen_.height(), outer.height())));
    SetOuterLeft(*this, frame, loadScreen_.left() + qRound(CentredEdge(loadScreen_.width(), outer.width())));
    if (std::ranges::find(centred_, geometry().topLeft()) == centred_.end()) centred_.push_back(geometry().topLeft());
}

void Ayuda::frameChanged(const QMargins& frame, const std::optional<QPoint>& clientPosition) {
    // A place that the program gave the window, by this frame or an earlier
    // guess, is none that the user chose.
    if (!clientPosition || std::ranges::find(centred_, *clientPosition) != centred_.end()) centre(frame);
}

}  // namespace ui
