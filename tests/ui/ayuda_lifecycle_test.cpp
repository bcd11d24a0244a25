// The help window's life beside the main window: loaded hidden at start,
// one window however often "What's this?" is pressed, loaded anew after a
// close, and gone with the program.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "tests/support/window_driver.h"

using ui::Ayuda;
using ui::Validate;
using driver::HelpTextBox;
using driver::HelpWindows;

// Tests that each start from a new main window, which init creates and waits to see exposed. They
// reach the help window in two ways: HelpWindows lists those that exist, and pressAndWait presses
// for one and returns it. cleanup deletes the main window and waits until no help window is left,
// so that the next test counts only its own. Where a window is expected to die, the tests hold it
// in a QPointer, which turns null at its destruction.
class AyudaLifecycleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void loadedHiddenAtStart();
    void threePressesGiveOneWindow();
    void pressingAgainLeavesPlaceAndSize();
    void pressingAgainRestoresAMinimisedWindow();
    void closeThenPressLoadsItAnew();
    void windowLoadedAnewCarriesTheSameIcon();
    void endOfProgramDestroysIt_data();
    void endOfProgramDestroysIt();

private:
    Ayuda* pressAndWait() { return driver::PressForHelp(*validate_); }

    Validate* validate_ = nullptr;
};

void AyudaLifecycleTest::init() {
    validate_ = driver::StartMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(validate_));
}

void AyudaLifecycleTest::cleanup() {
    // Null after endOfProgramDestroysIt, which deletes the window itself; deleting null does
    // nothing.
    delete validate_;
    validate_ = nullptr;
    QTRY_VERIFY(HelpWindows().isEmpty());
}

void AyudaLifecycleTest::loadedHiddenAtStart() {
    const QList<Ayuda*> windows = HelpWindows();
    QCOMPARE(windows.size(), 1);
    QVERIFY(!windows.first()->isVisible());
    // Without a parent, Qt's ownership does not destroy it along with the main window;
    // endOfProgramDestroysIt checks that it goes all the same.
    QVERIFY(!windows.first()->parentWidget());
}

void AyudaLifecycleTest::threePressesGiveOneWindow() {
    // A QPointer, so that a window destroyed and replaced between presses fails the comparison
    // even if the new one gets the old address.
    const QPointer<Ayuda> loaded = HelpWindows().value(0);
    for (int press = 1; press <= 3; ++press) {
        QVERIFY2(pressAndWait() == loaded, qPrintable(QStringLiteral("press %1").arg(press)));
    }
    QCOMPARE(HelpWindows().size(), 1);
    // Not modal: the main window takes input meanwhile.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(validate_->isEnabled());
}

void AyudaLifecycleTest::pressingAgainLeavesPlaceAndSize() {
    Ayuda* ayuda = pressAndWait();
    QVERIFY(ayuda);
    const QRect moved(40, 30, 300, 200);
    ayuda->setGeometry(moved);
    QTRY_COMPARE(ayuda->geometry(), moved);
    // The next press then meets a help window that is open but not active.
    validate_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(validate_));

    QCOMPARE(pressAndWait(), ayuda);
    QCOMPARE(ayuda->geometry(), moved);
    QCOMPARE(HelpTextBox(*ayuda)->geometry(), QRect(QPoint(0, 0), moved.size()));
}

void AyudaLifecycleTest::pressingAgainRestoresAMinimisedWindow() {
    Ayuda* ayuda = pressAndWait();
    QVERIFY(ayuda);
    ayuda->showMinimized();
    QTRY_VERIFY(ayuda->isMinimized());

    QCOMPARE(pressAndWait(), ayuda);
    QTRY_VERIFY(!ayuda->isMinimized());
    QVERIFY(ayuda->isVisible());
}

void AyudaLifecycleTest::closeThenPressLoadsItAnew() {
    QPointer<Ayuda> first = pressAndWait();
    QVERIFY(first);
    // Taken before the move below, to tell a window placed anew from one that takes over its
    // predecessor's place.
    const QRect centred = first->geometry();
    first->setGeometry(40, 30, 300, 200);
    HelpTextBox(*first)->moveCursor(QTextCursor::End);
    HelpTextBox(*first)->verticalScrollBar()->setValue(HelpTextBox(*first)->verticalScrollBar()->maximum());
    // The zeros expected of the new window's scroll bar and caret prove something only if this one
    // has really left the top.
    QTRY_VERIFY(HelpTextBox(*first)->verticalScrollBar()->value() > 0);

    QVERIFY(first->close());
    QTRY_VERIFY(first.isNull());
    QVERIFY(validate_->isVisible());
    QVERIFY(HelpWindows().isEmpty());

    Ayuda* again = pressAndWait();
    QVERIFY(again);
    QCOMPARE(again->geometry(), centred);
    QCOMPARE(HelpTextBox(*again)->verticalScrollBar()->value(), 0);
    QCOMPARE(HelpTextBox(*again)->horizontalScrollBar()->value(), 0);
    QCOMPARE(HelpTextBox(*again)->textCursor().anchor(), 0);
    QCOMPARE(HelpTextBox(*again)->textCursor().position(), 0);
}

// The pixmaps of the window's icon, 32 x 32 and 16 x 16, by Qt's cache keys:
// a window loaded anew carries the pixmaps decoded for the first, or each
// window would leave copies of its own in Qt's pixmap cache.
void AyudaLifecycleTest::windowLoadedAnewCarriesTheSameIcon() {
    const auto iconKeys = [](const Ayuda& ayuda) {
        const QIcon icon = ayuda.windowIcon();
        return QList<qint64>{icon.pixmap(QSize(32, 32)).cacheKey(), icon.pixmap(QSize(16, 16)).cacheKey()};
    };
    QList<qint64> first;
    for (int round = 1; round <= 3; ++round) {
        const QPointer<Ayuda> ayuda = pressAndWait();
        QVERIFY(ayuda);
        const QList<qint64> keys = iconKeys(*ayuda);
        // Null icons would pass the comparison below, since every null pixmap has the cache key 0.
        QVERIFY(!ayuda->windowIcon().isNull());
        // Round 1 only sets the keys to match; rounds 2 and 3 test windows loaded after a close.
        if (round == 1) first = keys;
        QVERIFY2(keys == first, qPrintable(QStringLiteral("round %1").arg(round)));
        QVERIFY(ayuda->close());
        QTRY_VERIFY(ayuda.isNull());
    }
}

void AyudaLifecycleTest::endOfProgramDestroysIt_data() {
    QTest::addColumn<bool>("shown");
    QTest::newRow("hidden") << false;
    QTest::newRow("shown") << true;
}

void AyudaLifecycleTest::endOfProgramDestroysIt() {
    QFETCH(bool, shown);
    if (shown) QVERIFY(pressAndWait());
    const QPointer<Ayuda> ayuda = HelpWindows().value(0);
    QVERIFY(ayuda);

    delete validate_;
    validate_ = nullptr;
    // Checked without waiting: the window must be gone when the delete returns, as no event loop
    // need run after it at the program's end.
    QVERIFY(ayuda.isNull());
}

QTEST_MAIN(AyudaLifecycleTest)
#include "ayuda_lifecycle_test.moc"
