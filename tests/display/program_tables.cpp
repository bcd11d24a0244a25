// Prints the program's own tables as JSON: both windows' titles, places,
// sizes and texts, the help text and the box of each verdict. The test of
// program_texts.py, the display tests' and the benches' copy of them,
// compares the two.
#include <cstdio>
#include <string_view>
#include <utility>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

}  // namespace

int main(int argc, char** argv) {
    // Qt needs the application object before any widget is built, so this must stay ahead of the
    // Validate window below.
    QApplication application(argc, argv);

    // The parents as the window builds them: the tables hold no parents.
    const ui::Validate validate;
    // An array keeps the order of kControls, where a JSON object would sort its entries by key.
    QJsonArray controls;
    for (const ui::ControlRow* row : ui::validate_layout::kControls) {
        // The search goes through all levels below the window, so a control inside a container
        // reports that container and not the window. A name that is not found gives an empty
        // parent, and the row is still written.
        const auto* control = validate.findChild<const QWidget*>(Text(row->name));
        controls.append(QJsonObject{{"name", Text(row->name)},
                                    {"parent", control ? control->parentWidget()->objectName() : QString()},
                                    {"rect", Twips(row->rect)},
                                    {"text", Text(row->text)}});
    }
    QJsonObject main = Window(ui::validate_layout::kWindow);
    // The array is inserted by value, so it has to be complete by now.
    main.insert("controls", controls);

    // The help window's entry comes from its layout table alone; no such window is built.
    QJsonObject help = Window(ui::ayuda_layout::kWindow);
    help.insert("box", QJsonObject{{"rect", Twips(ui::ayuda_layout::kCaja.rect)},
                                   {"name", Text(ui::ayuda_layout::kCajaName)},
                                   {"text", Text(ui::ayuda_layout::kCaja.text)}});

    using cardcheck::CheckResult;
    QJsonObject verdicts;
    // An enumerator's name can't be read at run time, so each is paired with its text by hand. A
    // result added to CheckResult stays out of the output until it gets a pair here.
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
    // Writes exactly the bytes of the UTF-8 document, by size, with no format string to interpret
    // a percent sign in the texts.
    std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
    return 0;
}
