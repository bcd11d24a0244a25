// "Exit" and closing the main window end the program's event loop with a
// success status, and take the help window with them, shown or hidden.
#include <functional>
#include <memory>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "tests/support/window_driver.h"

using ui::Ayuda;
using ui::Validate;

using Action = std::function<void(Validate&)>;
Q_DECLARE_METATYPE(Action)

using driver::HelpWindows;

namespace {

void Press(Validate& window, const char* name) { QTest::mouseClick(driver::Button(window, name), Qt::LeftButton); }

}  // namespace

class ValidateEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void endsEventLoop_data();
    void endsEventLoop();
};

void ValidateEndTest::endsEventLoop_data() {
    QTest::addColumn<Action>("end");
    QTest::addColumn<bool>("helpShown");

    const Action pressExit = [](Validate& window) { Press(window, "salir"); };
    // As the close box or the system menu does: through the platform window.
    const Action closeBox = [](Validate& window) { window.windowHandle()->close(); };

    QTest::newRow("Exit, help hidden") << pressExit << false;
    QTest::newRow("close box, help hidden") << closeBox << false;
    QTest::newRow("Exit, help shown") << pressExit << true;
    QTest::newRow("close box, help shown") << closeBox << true;
}

void ValidateEndTest::endsEventLoop() {
    QFETCH(Action, end);
    QFETCH(bool, helpShown);

    std::unique_ptr<Validate> window(driver::StartMainWindow());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(HelpWindows().size(), 1);
    const QPointer<Ayuda> help = HelpWindows().front();
    QVERIFY(!help->isVisible());
    if (helpShown) QCOMPARE(driver::PressForHelp(*window), help.data());

    QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
    QTimer::singleShot(0, window.get(), [&] { end(*window); });
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    deadline.start(10000);

    const int status = QApplication::exec();
    QCOMPARE(status, 0);
    QCOMPARE(aboutToQuit.count(), 1);
    QVERIFY(!window->isVisible());
    QVERIFY2(!help || !help->isVisible(), "the help window stays open");

    // What main() does after the event loop: the help window goes too.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!help);
    QVERIFY(HelpWindows().isEmpty());
}

QTEST_MAIN(ValidateEndTest)
#include "validate_end_test.moc"
