// The floor for start-up and memory: a bare Qt Widgets window of the same
// size, place and controls as the main window, with no logic at all.
// A benchmark baseline only; never installed.
//
// The places, sizes and texts come from the main window's layout table, a
// header of constants only; no code of the program is linked. The controls'
// fonts belong to the controls, so the floor asks for them as any bare
// program would: by the family that this machine resolves for each (the
// program's fallbacks where the Windows families are missing) and the size.
// Nothing else of the program is here: no colours, icon or help window.
#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "ui/twips.h"
#include "ui/validate_layout.h"

namespace {

namespace layout = ui::validate_layout;

// A control at its row's place, with its row's text.
template <typename Control>
Control* Add(QWidget* parent, const ui::ControlRow& row) {
    auto* control = new Control(QString::fromUtf8(row.text), parent);
    control->setGeometry(twips::ToPixels(row.rect));
    return control;
}

QFont Font(const char* family, double points) {
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    return font;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.setGeometry(twips::ToPixels(layout::kWindow.client));
    auto* frame = Add<QGroupBox>(&window, layout::kMarco);
    auto* title = Add<QLabel>(&window, layout::kTitulo);
    title->setFont(Font("Liberation Sans", layout::kTitleFont.points));
    auto* label = Add<QLabel>(frame, layout::kEnternum);
    label->setFont(Font("Liberation Sans", layout::kLabelFont.points));
    Add<QLineEdit>(frame, layout::kCajadetexto)->setFont(Font("DejaVu Sans Mono", layout::kNumberFont.points));
    Add<QPushButton>(frame, layout::kValidar);
    Add<QPushButton>(frame, layout::kSalir);
    Add<QPushButton>(frame, layout::kQuesesto);
    window.show();
    return app.exec();
}
