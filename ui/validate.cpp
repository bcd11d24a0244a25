#include "validate.h"

#include <string_view>

#include <QByteArray>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "ayuda.h"
#include "check/cardcheck.h"
#include "icons.h"
#include "verdict_box.h"
#include "window_builder.h"

namespace {

using ui::ControlKind;
using ui::FontSpec;
using ui::Rgb;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kRed{255, 0, 0};

constexpr ui::WindowSpec kWindow{
    "Dividu's Credit Card Number Validator", {1488, 2460, 7128, 3048}, kBlack};

// In creation order: the frame, its children, then the title line. Places
// are in twips, relative to the parent.
constexpr ui::ControlSpec kControls[] = {
    {ControlKind::Frame, "marco", "", {120, 840, 6852, 2052}, "Number", 1, kGreen, kBlack},
    {ControlKind::Button, "quesesto", "marco", {120, 1560, 1812, 372}, "What's this?", 6},
    {ControlKind::Button, "salir", "marco", {5400, 1560, 1332, 372}, "Exit", 5},
    {ControlKind::Button, "validar", "marco", {5400, 960, 1212, 372}, "Validate", 4},
    {ControlKind::LineEdit, "cajadetexto", "marco", {1560, 960, 3612, 360}, "", 2, std::nullopt,
     std::nullopt, FontSpec{"Fixedsys", 10.8}},
    {ControlKind::Label, "enternum", "marco", {120, 960, 1332, 372}, "Enter number:", 3, kYellow,
     std::nullopt, FontSpec{"Arial", 9}, Qt::AlignRight | Qt::AlignVCenter},
    {ControlKind::Label, "titulo", "", {1200, 240, 5052, 492}, "Credit Card Number Validator", 0,
     kRed, std::nullopt, FontSpec{"Trebuchet MS", 18}, Qt::AlignCenter},
};

}  // namespace

Validate::Validate(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Validate"));
    ui::BuildWindow(*this, kWindow, kControls);
    setWindowIcon(ui::ProgramIcon());

    cajadetexto_ = findChild<QLineEdit*>(QStringLiteral("cajadetexto"));
    // The entry is a card number: input methods must neither keep nor
    // predict it.
    cajadetexto_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // Assistive tools name the number box after its label.
    findChild<QLabel*>(QStringLiteral("enternum"))->setBuddy(cajadetexto_);
    // Taken over when the window is first activated.
    cajadetexto_->setFocus();

    connect(findChild<QPushButton*>(QStringLiteral("validar")), &QPushButton::clicked, this,
            &Validate::validarPressed);
    connect(findChild<QPushButton*>(QStringLiteral("quesesto")), &QPushButton::clicked, this,
            &Validate::quesestoPressed);
    connect(findChild<QPushButton*>(QStringLiteral("salir")), &QPushButton::clicked, this,
            &Validate::salirPressed);
}

// The help window is no child of this one: it goes with the program.
Validate::~Validate() { delete ayuda_; }

void Validate::load() { ayuda_ = Ayuda::Load(); }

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

void Validate::validarPressed() {
    const QByteArray entry = cajadetexto_->text().toUtf8();
    const cardcheck::CheckResult result =
        cardcheck::CheckNumber(std::string_view(entry.constData(), static_cast<std::size_t>(entry.size())));
    ui::ShowVerdict(this, cardcheck::MessageFor(result));
}

void Validate::quesestoPressed() {
    if (!ayuda_) ayuda_ = Ayuda::Load();
    ayuda_->ShowInFront();
}

void Validate::salirPressed() { close(); }
