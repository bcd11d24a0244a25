// The program's start, work and end, as main() runs them, under the
// environment that CTest gives this test (see tests/hostile_environments.cmake):
// a locale that is missing, malformed or unusual, or a HOME that is unset,
// missing or not writable. The windows come up, each verdict is the right
// one, the help window opens and closes, and "Exit" ends the event loop with
// success.
#include <memory>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "tests/support/window_driver.h"

using ui::Validate;
using cardcheck::CheckResult;
using driver::VerdictText;

class HostileEnvironmentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsWorksAndEnds();
};

void HostileEnvironmentTest::startsWorksAndEnds() {
    const std::unique_ptr<Validate> started(driver::StartMainWindow());
    Validate& window = *started;
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const std::map<QString, int> dismissed = driver::PressValidate(
        window, 3,
        {QStringLiteral("4539451203987356"), QStringLiteral("453945120398735"),
         QStringLiteral("4539-4512-0398-7356")});
    const std::map<QString, int> expected{{VerdictText(CheckResult::Valid), 1},
                                          {VerdictText(CheckResult::WrongLength), 1},
                                          {VerdictText(CheckResult::NonNumeric), 1}};
    QVERIFY2(dismissed == expected, "one box per press, with the verdict of its entry");

    QCOMPARE(driver::OpenAndCloseHelp(window, 1), 1);

    QTimer::singleShot(0, &window, [&window] { driver::Button(window, "salir")->click(); });
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    deadline.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(HostileEnvironmentTest)
#include "hostile_environment_test.moc"
