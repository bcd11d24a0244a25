// The floor for start-up and memory: a bare Qt Widgets window of the same
// size, place and controls as the main window, with no logic at all.
// A benchmark baseline only; never installed.
//
// The controls' fonts belong to the controls, so the floor asks for them as
// any bare program would: by the family that this machine resolves for each
// (the program's fallbacks where the Windows families are missing) and the
// size. Nothing else of the program is here: no colours, icon or help window.
#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.setGeometry(99, 164, 475, 203);
    auto* frame = new QGroupBox(QStringLiteral("Number"), &window);
    frame->setGeometry(8, 56, 457, 137);
    auto* title = new QLabel(QStringLiteral("Credit Card Number Validator"), &window);
    title->setGeometry(80, 16, 337, 33);
    title->setFont(QFont(QStringLiteral("Liberation Sans"), 18));
    auto* label = new QLabel(QStringLiteral("Enter number:"), frame);
    label->setGeometry(8, 64, 89, 25);
    label->setFont(QFont(QStringLiteral("Liberation Sans"), 9));
    auto* edit = new QLineEdit(frame);
    edit->setGeometry(104, 64, 241, 24);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPointSizeF(10.8);
    edit->setFont(mono);
    auto* validate = new QPushButton(QStringLiteral("Validate"), frame);
    validate->setGeometry(360, 64, 81, 25);
    auto* exit = new QPushButton(QStringLiteral("Exit"), frame);
    exit->setGeometry(360, 104, 89, 25);
    auto* help = new QPushButton(QStringLiteral("What's this?"), frame);
    help->setGeometry(8, 104, 121, 25);
    window.show();
    return app.exec();
}
