// The floor for start-up and memory: a bare Qt Widgets window of the same
// size, place and controls as the main window, with no logic at all.
// A benchmark baseline only; never installed.
#include <QApplication>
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
    auto* label = new QLabel(QStringLiteral("Enter number:"), frame);
    label->setGeometry(8, 64, 89, 25);
    auto* edit = new QLineEdit(frame);
    edit->setGeometry(104, 64, 241, 24);
    auto* validate = new QPushButton(QStringLiteral("Validate"), frame);
    validate->setGeometry(360, 64, 81, 25);
    auto* exit = new QPushButton(QStringLiteral("Exit"), frame);
    exit->setGeometry(360, 104, 89, 25);
    auto* help = new QPushButton(QStringLiteral("What's this?"), frame);
    help->setGeometry(8, 104, 121, 25);
    window.show();
    return app.exec();
}
