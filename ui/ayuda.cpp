#include "ayuda.h"

#include <QResizeEvent>

#include "ayuda_layout.h"
#include "controls.h"
#include "icons.h"
#include "placement.h"
#include "read_only_text_box.h"

namespace ui {

Ayuda::Ayuda() {
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpWindow(*this, ayuda_layout::kWindow);
    caja_ = AddTextBox(*this, ayuda_layout::kCaja, ayuda_layout::kCajaFont);
    caja_->setAccessibleName(QString::fromUtf8(ayuda_layout::kCajaName));
    // The only control holds the focus whenever the window is active.
    caja_->setFocus();
}

Ayuda* Ayuda::loadHidden(const QWidget& mainWindow) {
    auto* ayuda = new Ayuda;
    ayuda->load(mainWindow);
    return ayuda;
}

void Ayuda::showInFront() {
    prepare();
    placement_->aboutToShow();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void Ayuda::prepare() {
    if (placement_->state() != Placement::State::NotAsked) return;
    // Before the platform window: one made with the program's icon would
    // carry that first.
    setWindowIcon(HelpIcon());
    placement_->follow();
}

void Ayuda::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    caja_->resize(width(), height());
}

void Ayuda::load(const QWidget& mainWindow) {
    caja_->move(0, 0);
    placement_ = Placement::centred(*this, mainWindow);
    if (Placement::frameKnownAtCreation()) prepare();
}

}  // namespace ui
