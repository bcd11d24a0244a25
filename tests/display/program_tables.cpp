// Prints the program's own tables as JSON: both windows' titles, places,
// sizes and texts, the main window's controls' kinds and tab ring as the
// window makes them, the help text and the box of each verdict. The test of
// program_texts.py, the display tests' and the benches' copy of them,
// compares the two.
#include <cstdio>
#include <string_view>
#include <utility>

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "check/cardcheck.h"
#include "ui/ayuda_layout.h"
#include "ui/validate.h"
#include "ui/validate_layout.h"

namespace {

// The view carries its own length, so the text needs no terminating null.
QString Text(std::string_view text) { return QString::fromUtf8(text); }

// The order left, top, width, height is part of the output, since the array has no keys. Values
// stay in twips; twips_per_pixel in the output lets a reader convert them.
QJsonArray Twips(const twips::Rect& rect) { return {rect.left, rect.top, rect.width, rect.height}; }

QJsonObject Window(const ui::WindowLayout& layout) {
    return {{"title", Text(layout.title)}, {"client", Twips(layout.client)}};
}

QString Kind(const QWidget* control) {
    if (qobject_cast<const QGroupBox*>(control)) return QStringLiteral("frame");
    if (qobject_cast<const QPushButton*>(control)) return QStringLiteral("push button");
    if (qobject_cast<const QLineEdit*>(control)) return QStringLiteral("text box");
    if (qobject_cast<const QLabel*>(control)) return QStringLiteral("label");
    return {};
}

// The controls that Tab goes round, from the one that holds the focus at
// start, each by its object name and the name that assistive tools read.
QJsonArray TabRing(const QWidget& window) {
    QJsonArray ring;
    QWidget* const start = window.focusWidget();
    QWidget* control = start;
    while (control) {
        if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(&window) && control->isEnabled()) {
            const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            ring.append(QJsonObject{{"name", control->objectName()},
                                    {"accessible_name", accessible ? accessible->text(QAccessible::Name) : QString()}});
        }
        control = control->nextInFocusChain();
        if (control == start) break;
    }
    return ring;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);

    // The parents as the window builds them: the tables hold no parents.
    const ui::Validate validate;
    QJsonArray controls;
    for (const ui::ControlRow* row : ui::validate_layout::kControls) {
        const auto* control = validate.findChild<const QWidget*>(Text(row->name));
        controls.append(QJsonObject{{"name", Text(row->name)},
                                    {"parent", control ? control->parentWidget()->objectName() : QString()},
                                    {"rect", Twips(row->rect)},
                                    {"text", Text(row->text)},
                                    {"kind", Kind(control)}});
    }
    QJsonObject main = Window(ui::validate_layout::kWindow);
    main.insert("controls", controls);
    main.insert("tab_ring", TabRing(validate));

    QJsonObject help = Window(ui::ayuda_layout::kWindow);
    help.insert("box", QJsonObject{{"rect", Twips(ui::ayuda_layout::kCaja.rect)},
                                   {"name", Text(ui::ayuda_layout::kCajaName)},
                                   {"text", Text(ui::ayuda_layout::kCaja.text)}});

    using cardcheck::CheckResult;
    QJsonObject verdicts;
    for (const auto& [name, result] : {std::pair{"NonNumeric", CheckResult::NonNumeric},
                                       std::pair{"WrongLength", CheckResult::WrongLength},
                                       std::pair{"Invalid", CheckResult::Invalid},
                                       std::pair{"Valid", CheckResult::Valid}}) {
        const cardcheck::CheckMessage& message = cardcheck::MessageFor(result);
        verdicts.insert(name, QJsonObject{{"title", Text(message.title)},
                                          {"text", Text(message.text)},
                                          {"style", message.style}});
    }

    const QJsonObject tables{{"twips_per_pixel", twips::kPerPixel},
                             {"main_window", main},
                             {"help_window", help},
                             {"verdicts", verdicts}};
    const QByteArray json = QJsonDocument(tables).toJson();
    std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
    return 0;
}
