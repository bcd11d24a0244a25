#include "ayuda.h"

#include <QPlainTextEdit>
#include <QRect>
#include <QResizeEvent>
#include <QScreen>

#include "centring.h"
#include "frame_extents.h"
#include "help_text.h"
#include "icons.h"
#include "window_builder.h"
#include "window_spec.h"

namespace {

constexpr ui::WindowSpec kAyuda{
    .title = "What's this?",
    .client = {.left = 1020, .top = 1464, .width = 7584, .height = 4692},
};

constexpr ui::ControlSpec kControls[] = {
    {.kind = ui::ControlKind::TextBox,
     .name = "caja",
     .parent = "",
     .rect = {.left = 0, .top = 0, .width = 7572, .height = 4692},
     .text = ui::kHelpText,
     .tab_index = 0,
     .font = ui::FontSpec{.family = "Fixedsys", .points = 10.8}},
};

}  // namespace

Ayuda::Ayuda() {
    setAttribute(Qt::WA_DeleteOnClose);
    ui::BuildWindow(*this, kAyuda, kControls);
    setWindowIcon(ui::HelpIcon());
    caja_ = findChild<QPlainTextEdit*>(QStringLiteral("caja"));
    // The only control holds the focus whenever the window is active.
    caja_->setFocus();
}

Ayuda* Ayuda::Load() {
    auto* ayuda = new Ayuda;
    ayuda->load();
    return ayuda;
}

void Ayuda::ShowInFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void Ayuda::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    caja_->resize(width(), height());
}

void Ayuda::load() {
    caja_->move(0, 0);

    loadScreen_ = screen()->geometry();
    const auto* frame = new ui::FrameExtents(*this);
    connect(frame, &ui::FrameExtents::changed, this, &Ayuda::frameChanged);
    centre(frame->margins());
}

void Ayuda::centre(const QMargins& frame) {
    const QSize outer = size().grownBy(frame);
    ui::SetOuterTop(*this, frame, loadScreen_.top() + qRound(ui::CentredEdge(loadScreen_.height(), outer.height())));
    ui::SetOuterLeft(*this, frame, loadScreen_.left() + qRound(ui::CentredEdge(loadScreen_.width(), outer.width())));
    centred_ = geometry().topLeft();
}

void Ayuda::frameChanged(const QMargins& frame, const std::optional<QPoint>& clientPosition) {
    if (!clientPosition || *clientPosition == centred_) centre(frame);
}
