// Ten thousand verdicts and a thousand help windows in one process: every
// press shows one box of the right text, and nothing is left behind. The
// sanitizer build runs this under LeakSanitizer too.
#include <QApplication>
#include <QLineEdit>
#include <QtTest>

#include "tests/support/window_driver.h"

using ui::Validate;
using cardcheck::CheckResult;
using driver::VerdictText;

class StressTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void tenThousandVerdicts();
    void thousandHelpWindows();

private:
    Validate* window_ = nullptr;
};

void StressTest::initTestCase() {
    driver::DropOffscreenNotices();
    window_ = driver::StartMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
}

void StressTest::cleanupTestCase() {
    delete window_;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void StressTest::tenThousandVerdicts() {
    const qsizetype before = QApplication::topLevelWidgets().size();
    // Valid, invalid (the information box) and non-numeric (the critical one), in turn.
    const QStringList entries{QStringLiteral("4539451203987356"), QStringLiteral("4539451203987357"),
                              QStringLiteral("4539 4512 0398 7356")};

    const std::map<QString, int> dismissed = driver::PressValidate(*window_, 10000, entries);

    const auto count = [&dismissed](const QString& text) {
        const auto found = dismissed.find(text);
        return found == dismissed.end() ? 0 : found->second;
    };
    QCOMPARE(count(VerdictText(CheckResult::Valid)), 3334);
    QCOMPARE(count(VerdictText(CheckResult::Invalid)), 3333);
    QCOMPARE(count(VerdictText(CheckResult::NonNumeric)), 3333);
    QCOMPARE(dismissed.size(), std::size_t{3});
    QCOMPARE(driver::NumberBox(*window_)->text(), entries[9999 % 3]);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(QApplication::topLevelWidgets().size(), before);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void StressTest::thousandHelpWindows() {
    // From the state that every round ends in: the help window closed.
    QCOMPARE(driver::OpenAndCloseHelp(*window_, 1), 1);
    const qsizetype before = QApplication::topLevelWidgets().size();

    QCOMPARE(driver::OpenAndCloseHelp(*window_, 1000), 1000);

    QCOMPARE(QApplication::topLevelWidgets().size(), before);
    QVERIFY(window_->isVisible());
}

QTEST_MAIN(StressTest)
#include "stress_test.moc"
