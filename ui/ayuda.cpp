#include "ayuda.h"

#include <QResizeEvent>

#include "centred_placement.h"
#include "controls.h"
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

Ayuda* Ayuda::LoadHidden(const QWidget& mainWindow) {
    auto* ayuda = new Ayuda;
    ayuda->load(mainWindow);
    return ayuda;
}

void Ayuda::ShowInFront() {
    Prepare();
    placement_->aboutToShow();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void Ayuda::Prepare() {
    if (placement_->asked()) return;
    // Before the platform window: one made with the program's icon would
    // carry that first.
    setWindowIcon(HelpIcon());
    placement_->ask();
}

void Ayuda::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    caja_->resize(width(), height());
}

void Ayuda::load(const QWidget& mainWindow) {
    caja_->move(0, 0);
    placement_ = new CentredPlacement(*this, mainWindow);
    if (CentredPlacement::AskAtLoad()) Prepare();
}

}  // namespace ui
