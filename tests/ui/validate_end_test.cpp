// "Exit" and closing the main window end the program's event loop, with a
// success status, whatever other window is open.
#include <functional>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "ui/validate.h"

using Action = std::function<void(Validate&)>;
Q_DECLARE_METATYPE(Action)

class ValidateEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void endsEventLoop_data();
    void endsEventLoop();
};

void ValidateEndTest::endsEventLoop_data() {
    QTest::addColumn<Action>("end");
    QTest::addColumn<bool>("otherWindow");

    const Action pressExit = [](Validate& window) {
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("salir")), Qt::LeftButton);
    };
    // As the close box or the system menu does: through the platform window.
    const Action closeBox = [](Validate& window) { window.windowHandle()->close(); };

    QTest::newRow("Exit") << pressExit << false;
    QTest::newRow("close box") << closeBox << false;
    QTest::newRow("Exit, another window shown") << pressExit << true;
    QTest::newRow("close box, another window shown") << closeBox << true;
}

void ValidateEndTest::endsEventLoop() {
    QFETCH(Action, end);
    QFETCH(bool, otherWindow);

    Validate window;
    window.load();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Stands in for any other top-level window of the program.
    QWidget other;
    if (otherWindow) {
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
    }

    QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
    QTimer::singleShot(0, &window, [&] { end(window); });
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    deadline.start(10000);

    const int status = QApplication::exec();
    QCOMPARE(status, 0);
    QCOMPARE(aboutToQuit.count(), 1);
    QVERIFY(!window.isVisible());
    QVERIFY2(!other.isVisible(), "every window closes");
}

QTEST_MAIN(ValidateEndTest)
#include "validate_end_test.moc"
