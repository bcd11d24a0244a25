// Where a window goes: centred on a monitor by its frame, moved onto the
// screen, and kept at a fixed place through what the window manager tells.
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <optional>

#include "ui/placement.h"

using ui::CentredClientPlace;
using ui::Placement;
using ui::ReachableClientPlace;

class PlacementTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void centredClientPlace_data();
    void centredClientPlace();
    void reachableClientPlace_data();
    void reachableClientPlace();
    void fixedPlaceThroughTheManagersWord_data();
    void fixedPlaceThroughTheManagersWord();
};

void PlacementTest::centredClientPlace_data() {
    QTest::addColumn<QRect>("monitor");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QPoint>("place");
    QTest::newRow("no frame") << QRect(0, 0, 1280, 1024) << QSize(506, 313) << QMargins() << QPoint(387, 356);
    // The title bar counts: the client area lies lower by half of it.
    QTest::newRow("title bar and borders")
        << QRect(0, 0, 1280, 1024) << QSize(506, 313) << QMargins(1, 22, 1, 5) << QPoint(387, 364);
    QTest::newRow("a border that X draws right and below")
        << QRect(0, 0, 1280, 1024) << QSize(506, 313) << QMargins(0, 0, 2, 2) << QPoint(386, 355);
    QTest::newRow("odd sizes round alike")
        << QRect(0, 0, 1023, 767) << QSize(509, 300) << QMargins() << QPoint(257, 234);
    QTest::newRow("a monitor right of another")
        << QRect(1280, 0, 1280, 1024) << QSize(506, 313) << QMargins(1, 22, 1, 5) << QPoint(1667, 364);
    QTest::newRow("a monitor smaller than the window overhangs both sides")
        << QRect(0, 0, 300, 200) << QSize(506, 313) << QMargins() << QPoint(-103, -57);
}

void PlacementTest::centredClientPlace() {
    QFETCH(QRect, monitor);
    QFETCH(QSize, client);
    QFETCH(QMargins, frame);
    QFETCH(QPoint, place);
    QCOMPARE(CentredClientPlace(monitor, client, frame), place);
    // Equal margins within a pixel, whatever the numbers.
    const QRect outer = QRect(place, client).marginsAdded(frame);
    QVERIFY(qAbs((outer.left() - monitor.left()) - (monitor.right() - outer.right())) <= 1);
    QVERIFY(qAbs((outer.top() - monitor.top()) - (monitor.bottom() - outer.bottom())) <= 1);
}

void PlacementTest::reachableClientPlace_data() {
    QTest::addColumn<QRect>("client");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("place");
    const QRect screen(0, 0, 2048, 1536);
    const QMargins frame(1, 22, 1, 5);
    QTest::newRow("on the screen, it stays") << QRect(99, 164, 475, 203) << frame << screen << QPoint(99, 164);
    QTest::newRow("its frame at the edge, it stays") << QRect(1, 22, 475, 203) << frame << screen << QPoint(1, 22);
    QTest::newRow("left of the screen, moved across only")
        << QRect(-701, 164, 475, 203) << frame << screen << QPoint(1, 164);
    QTest::newRow("past the right and the bottom")
        << QRect(1900, 1500, 475, 203) << frame << screen << QPoint(1572, 1328);
    QTest::newRow("above the screen, the title bar onto it")
        << QRect(99, -300, 475, 203) << frame << screen << QPoint(99, 22);
    QTest::newRow("larger than the screen, centred on it")
        << QRect(-701, 164, 475, 203) << QMargins() << QRect(0, 0, 300, 200) << QPoint(-88, -2);
    QTest::newRow("no screen known, it stays") << QRect(-701, 164, 475, 203) << frame << QRect() << QPoint(-701, 164);
}

void PlacementTest::reachableClientPlace() {
    QFETCH(QRect, client);
    QFETCH(QMargins, frame);
    QFETCH(QRect, screen);
    QFETCH(QPoint, place);
    QCOMPARE(ReachableClientPlace(client, frame, screen), place);
}

void PlacementTest::fixedPlaceThroughTheManagersWord_data() {
    QTest::addColumn<QPoint>("told");
    QTest::addColumn<bool>("placedAgain");
    QTest::addColumn<Placement::State>("state");
    QTest::newRow("at its place") << QPoint(99, 164) << false << Placement::State::Following;
    // enlightenment puts the frame's corner at the place asked when it maps a window.
    QTest::newRow("a frame's corner off") << QPoint(103, 186) << true << Placement::State::Following;
    QTest::newRow("moved by the user") << QPoint(300, 400) << false << Placement::State::LeftToUser;
}

// What the window system tells of a shown window at a fixed place: where it
// stands with which frame.
void PlacementTest::fixedPlaceThroughTheManagersWord() {
    QFETCH(QPoint, told);
    QFETCH(bool, placedAgain);
    QFETCH(Placement::State, state);
    QWidget window;
    const QRect place(99, 164, 200, 100);
    window.setGeometry(place);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Placement* placement = Placement::fixed(window, place);
    placement->follow();
    // Where the window manager put it, as Qt learns it.
    window.setGeometry(QRect(told, place.size()));
    QTRY_COMPARE(window.windowHandle()->position(), told);

    placement->frameChanged(QMargins(4, 22, 4, 4), told);

    QCOMPARE(placement->state(), state);
    QCOMPARE(window.geometry().topLeft(), placedAgain ? place.topLeft() : told);
    // Once left to the user, nothing that comes later moves it.
    if (state == Placement::State::LeftToUser) {
        placement->frameChanged(QMargins(4, 22, 4, 4), place.topLeft());
        QCOMPARE(window.geometry().topLeft(), told);
    }
}

QTEST_MAIN(PlacementTest)
#include "placement_test.moc"
