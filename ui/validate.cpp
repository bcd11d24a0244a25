#include "validate.h"

#include <string_view>

#include <QByteArray>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QShowEvent>

#include "ayuda.h"
#include "check/cardcheck.h"
#include "controls.h"
#include "icons.h"
#include "placement.h"
#include "validate_layout.h"

namespace ui {

using namespace validate_layout;

Validate::Validate(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Validate"));
    SetUpWindow(*this, kWindow);
    setWindowIcon(ProgramIcon());

    QGroupBox* marco = AddFrame(*this, kMarco, kGreen, kBlack);
    QPushButton* quesesto = AddButton(*marco, kQuesesto);
    QPushButton* salir = AddButton(*marco, kSalir);
    QPushButton* validar = AddButton(*marco, kValidar);
    cajadetexto_ = AddLineEdit(*marco, kCajadetexto, kNumberFont);
    QLabel* enternum = AddLabel(*marco, kEnternum, kLabelFont, kYellow, Qt::AlignRight | Qt::AlignVCenter);
    AddLabel(*this, kTitulo, kTitleFont, kRed, Qt::AlignCenter);

    SetTabOrder(*this, kTabOrder);

    // The entry is a card number: input methods must neither keep nor
    // predict it.
    cajadetexto_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // Assistive tools name the number box after its label.
    enternum->setBuddy(cajadetexto_);
    // Taken over when the window is first activated.
    cajadetexto_->setFocus();

    connect(validar, &QPushButton::clicked, this, &Validate::validarPressed);
    connect(quesesto, &QPushButton::clicked, this, &Validate::quesestoPressed);
    connect(salir, &QPushButton::clicked, this, &Validate::salirPressed);
}

// The help window is no child of this one: it goes with the program.
Validate::~Validate() { delete ayuda_; }

void Validate::load() {
    placement_ = Placement::fixed(*this, geometry());
    ayuda_ = Ayuda::loadHidden(*this);
}

void Validate::afterFirstDrawing() {
    if (ayuda_) ayuda_->prepare();
    if (placement_) placement_->follow();
}

void Validate::closeEvent(QCloseEvent* event) {
    event->accept();
    // Qt would go on running while the help window is shown.
    QCoreApplication::quit();
}

void Validate::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Not every window manager gives a new window the focus (twm does not,
    // and without one nobody does), and typing must go to the number box at
    // once. Where no window manager activates windows, Qt sets the X input
    // focus itself. A restore from the task bar is the window system's own.
    if (!event->spontaneous()) activateWindow();
}

void Validate::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (drawn_) return;
    drawn_ = true;
    Q_EMIT firstDrawn();
}

void Validate::validarPressed() {
    const QByteArray entry = cajadetexto_->text().toUtf8();
    const cardcheck::CheckResult result =
        cardcheck::CheckNumber(std::string_view(entry.constData(), static_cast<std::size_t>(entry.size())));
    verdictBox_.show(cardcheck::MessageFor(result));
}

void Validate::quesestoPressed() {
    if (!ayuda_) ayuda_ = Ayuda::loadHidden(*this);
    ayuda_->showInFront();
}

void Validate::salirPressed() { close(); }

}  // namespace ui
