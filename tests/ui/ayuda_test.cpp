// The help window by itself: its text, its text box, its load and resize
// handlers, and copying from it.
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QWindow>
#include <QtTest>

#include <optional>

#include "tests/support/window_driver.h"
#include "ui/ayuda.h"
#include "ui/ayuda_layout.h"
#include "ui/placement.h"
#include "ui/help_text.h"
#include "ui/twips.h"

using ui::Ayuda;
using driver::HelpLines;
using driver::HelpTextBox;
namespace layout = ui::ayuda_layout;

namespace {

// Where a line of the text starts in the box's document, counted from 0,
// each line break one character.
int LineStart(qsizetype line) {
    int start = 0;
    for (const QString& before : HelpLines().first(line)) start += static_cast<int>(before.size()) + 1;
    return start;
}

constexpr QSize kClientSize = twips::ToPixels(layout::kWindow.client).size();

// Why `outer` is not centred on `screen`: equal margins left and right, and
// above and below, within a pixel; empty when it is.
QByteArray OffCentre(const QRect& outer, const QRect& screen) {
    const int left = outer.left() - screen.left();
    const int right = screen.right() - outer.right();
    const int top = outer.top() - screen.top();
    const int bottom = screen.bottom() - outer.bottom();
    if (qAbs(left - right) <= 1 && qAbs(top - bottom) <= 1) return {};
    return QStringLiteral("screen %1 x %2, outer %3 x %4 at (%5, %6)")
        .arg(screen.width()).arg(screen.height()).arg(outer.width())
        .arg(outer.height()).arg(outer.left()).arg(outer.top()).toUtf8();
}

}  // namespace

class AyudaTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void textLines_data();
    void textLines();
    void boxShowsTheText();
    void titleIconAndFont();
    void loadLeavesItHiddenAtItsStoredSize();
    void centredOnLoad();
    void lateFrame_data();
    void lateFrame();
    void firstShowKeepsTheCentredPlace();
    void firstShowFillsTheClientArea();
    void opensWithTheCaretAtTheTop_data();
    void opensWithTheCaretAtTheTop();
    void showingAgainKeepsTheCaret();
    void resizeFillsTheClientArea_data();
    void resizeFillsTheClientArea();
    void maximiseMinimiseRestore();
    void typingChangesNothing_data();
    void typingChangesNothing();
    void copy_data();
    void copy();
    void focusWhenActive();
    void closingDestroysIt();

private:
    // The help window is centred on this one's monitor.
    QWidget mainWindow_;
    QPointer<Ayuda> ayuda_;
};

void AyudaTest::init() { ayuda_ = Ayuda::loadHidden(mainWindow_); }

void AyudaTest::cleanup() { delete ayuda_; }

void AyudaTest::textLines_data() {
    QTest::addColumn<int>("number");
    for (int number = 1; number < HelpLines().size(); ++number) QTest::addRow("line %d", number) << number;
}

// Each line of the help text: plain printable ASCII (so no lone CR or LF
// either), and no trailing blank. Every line ends with CR LF, the last one
// too. The first line is underlined by the second.
void AyudaTest::textLines() {
    QFETCH(int, number);
    const QStringList lines = HelpLines();
    QVERIFY(lines.last().isEmpty());
    const QString line = lines.at(number - 1);
    for (const QChar c : line) {
        QVERIFY2(c >= QLatin1Char(' ') && c <= QLatin1Char('~'), qPrintable(QStringLiteral("character %1").arg(c.unicode())));
    }
    QVERIFY2(!line.endsWith(QLatin1Char(' ')), "trailing blank");
    if (number == 2) QCOMPARE(line, QString(lines.first().size(), QLatin1Char('-')));
}

// One line of the text a line of the box, and an empty line after them.
void AyudaTest::boxShowsTheText() {
    const QStringList lines = HelpLines();
    const QTextDocument* document = HelpTextBox(*ayuda_)->document();
    QCOMPARE(document->blockCount(), lines.size());
    QTextBlock block = document->begin();
    for (const QString& line : lines) {
        QCOMPARE(block.text(), line);
        block = block.next();
    }
}

// What the box does with its text (no wrap, read-only, selectable) the
// tests below show through keys, copies and scroll bars.
void AyudaTest::titleIconAndFont() {
    QCOMPARE(ayuda_->windowTitle(), QString::fromUtf8(layout::kWindow.title));
    QVERIFY(!ayuda_->parentWidget());
    const QList<QSize> iconSizes = ayuda_->windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(32, 32)));
    QVERIFY(iconSizes.contains(QSize(16, 16)));
    QVERIFY(ayuda_->windowIcon().pixmap(16, 16).hasAlphaChannel());
    const QFont font = HelpTextBox(*ayuda_)->font();
    QCOMPARE(font.pointSizeF(), layout::kCajaFont.points);
    QCOMPARE(font.weight(), QFont::Normal);
    QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
    QVERIFY2(QFontInfo(font).fixedPitch(), qPrintable(QFontInfo(font).family()));
}

void AyudaTest::loadLeavesItHiddenAtItsStoredSize() {
    QVERIFY(!ayuda_->isVisible());
    QCOMPARE(ayuda_->size(), kClientSize);
    QCOMPARE(HelpTextBox(*ayuda_)->pos(), QPoint(0, 0));
    // The box's own size until the first display.
    QCOMPARE(HelpTextBox(*ayuda_)->size(), twips::ToPixels(layout::kCaja.rect).size());
}

// The load handler leaves the outer rectangle with equal margins left and
// right, and above and below, within a pixel: negative on a screen smaller
// than the window. The test runs again on other screens (CMakeLists.txt).
void AyudaTest::centredOnLoad() {
    QVERIFY(!ayuda_->isVisible());
    const QRect outer = ayuda_->geometry().marginsAdded(ayuda_->windowHandle()->frameMargins());
    const QByteArray offCentre = OffCentre(outer, ayuda_->screen()->geometry());
    QVERIFY2(offCentre.isEmpty(), offCentre.constData());
    QCOMPARE(ayuda_->size(), kClientSize);
}

void AyudaTest::lateFrame_data() {
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QPoint>("movedBy");
    QTest::addColumn<bool>("centredAgain");
    QTest::newRow("hidden") << false << QPoint() << true;
    QTest::newRow("shown, where it was centred") << true << QPoint() << true;
    QTest::newRow("shown, moved by the user") << true << QPoint(-200, 90) << false;
    // Where a manager put the frame's corner, not the client's, at the place asked.
    QTest::newRow("shown, a frame's corner off") << true << QPoint(9, 52) << true;
}

// A frame that the window manager tells only after the load, or only once
// it has framed the shown window, centres the window again, unless the
// user has moved the window meanwhile.
void AyudaTest::lateFrame() {
    QFETCH(bool, shown);
    QFETCH(QPoint, movedBy);
    QFETCH(bool, centredAgain);
    auto* placement = ayuda_->findChild<ui::Placement*>();
    QVERIFY(placement);
    if (shown) {
        QVERIFY(driver::ShowHelp(*ayuda_));
    }
    if (!movedBy.isNull()) {
        ayuda_->setGeometry(ayuda_->geometry().translated(movedBy));
        QTRY_COMPARE(ayuda_->windowHandle()->position(), ayuda_->geometry().topLeft());
    }
    const QRect before = ayuda_->geometry();
    // Far wider than the frame that the offscreen platform draws.
    const QMargins frame(9, 52, 9, 11);
    const std::optional<QPoint> standing = shown ? std::optional(before.topLeft()) : std::nullopt;

    placement->frameChanged(frame, standing);

    QCOMPARE(ayuda_->size(), kClientSize);
    if (!centredAgain) {
        QCOMPARE(ayuda_->geometry(), before);
        return;
    }
    QVERIFY(ayuda_->geometry() != before);
    const QByteArray offCentre = OffCentre(ayuda_->geometry().marginsAdded(frame), ayuda_->screen()->geometry());
    QVERIFY2(offCentre.isEmpty(), offCentre.constData());
}

// Showing does not place it again, also when the program has waited for
// input between the load and the show, as it does at start.
void AyudaTest::firstShowKeepsTheCentredPlace() {
    const QRect loaded = ayuda_->geometry();
    QCoreApplication::processEvents();
    QVERIFY(driver::ShowHelp(*ayuda_));
    QCOMPARE(ayuda_->geometry(), loaded);
}

void AyudaTest::firstShowFillsTheClientArea() {
    QVERIFY(driver::ShowHelp(*ayuda_));
    QCOMPARE(HelpTextBox(*ayuda_)->geometry(), QRect(QPoint(0, 0), kClientSize));
    QCOMPARE(HelpTextBox(*ayuda_)->verticalScrollBar()->value(), 0);
}

// The keys start from the top: the box does not open with Qt's caret at the
// end of the text, where Down would jump the view to the bottom and
// Shift+Down would select nothing.
void AyudaTest::opensWithTheCaretAtTheTop_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    const int secondLine = LineStart(1);
    QTest::newRow("no key") << QKeySequence() << 0 << 0;
    QTest::newRow("Down") << QKeySequence(Qt::Key_Down) << secondLine << secondLine;
    QTest::newRow("Shift+Down selects the first line") << QKeySequence(Qt::SHIFT | Qt::Key_Down) << 0 << secondLine;
    QTest::newRow("Up") << QKeySequence(Qt::Key_Up) << 0 << 0;
}

void AyudaTest::opensWithTheCaretAtTheTop() {
    QFETCH(QKeySequence, keys);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QVERIFY(driver::ShowHelp(*ayuda_));
    QPlainTextEdit* caja = HelpTextBox(*ayuda_);
    if (!keys.isEmpty()) QTest::keySequence(caja, keys);
    QCOMPARE(caja->textCursor().anchor(), anchor);
    QCOMPARE(caja->textCursor().position(), position);
    QCOMPARE(caja->verticalScrollBar()->value(), 0);
    QCOMPARE(caja->horizontalScrollBar()->value(), 0);
}

// Only the first show puts the caret at the top: shown again, as after a
// minimise, the box keeps the user's caret and selection.
void AyudaTest::showingAgainKeepsTheCaret() {
    QVERIFY(driver::ShowHelp(*ayuda_));
    QPlainTextEdit* caja = HelpTextBox(*ayuda_);
    QTextCursor cursor = caja->textCursor();
    cursor.setPosition(100);
    cursor.setPosition(130, QTextCursor::KeepAnchor);
    caja->setTextCursor(cursor);

    ayuda_->hide();
    QVERIFY(driver::ShowHelp(*ayuda_));
    QCOMPARE(caja->textCursor().anchor(), 100);
    QCOMPARE(caja->textCursor().position(), 130);
}

void AyudaTest::resizeFillsTheClientArea_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(700, 500);
    QTest::newRow("narrower than the longest line") << QSize(200, kClientSize.height());
    QTest::newRow("lower than the text") << QSize(kClientSize.width(), 80);
    QTest::newRow("tiny") << QSize(40, 30);
    QTest::newRow("stored size again") << kClientSize;
}

void AyudaTest::resizeFillsTheClientArea() {
    QFETCH(QSize, size);
    QVERIFY(driver::ShowHelp(*ayuda_));
    QPlainTextEdit* caja = HelpTextBox(*ayuda_);
    QTextCursor cursor = caja->textCursor();
    cursor.setPosition(100);
    cursor.setPosition(130, QTextCursor::KeepAnchor);
    caja->setTextCursor(cursor);

    ayuda_->resize(QSize(350, 250));
    ayuda_->resize(size);
    QTRY_COMPARE(ayuda_->size(), size);
    QCOMPARE(caja->geometry(), QRect(QPoint(0, 0), size));
    // Nothing else changes: not the text, the caret or the selection.
    QCOMPARE(caja->document()->blockCount(), HelpLines().size());
    QCOMPARE(caja->textCursor().anchor(), 100);
    QCOMPARE(caja->textCursor().position(), 130);
    if (size.width() < kClientSize.width()) {
        QTRY_VERIFY(caja->horizontalScrollBar()->maximum() > 0);
    }
}

void AyudaTest::maximiseMinimiseRestore() {
    QVERIFY(driver::ShowHelp(*ayuda_));
    QPlainTextEdit* caja = HelpTextBox(*ayuda_);

    ayuda_->showMaximized();
    QTRY_VERIFY(ayuda_->size() != kClientSize);
    QTRY_COMPARE(caja->geometry(), ayuda_->rect());
    // The whole text fits, and both scroll bars stay, also past the layout
    // pass that would hide one that is not needed.
    QCOMPARE(caja->verticalScrollBar()->maximum(), 0);
    QCoreApplication::processEvents();
    QVERIFY(caja->verticalScrollBar()->isVisible() && caja->horizontalScrollBar()->isVisible());

    ayuda_->showMinimized();
    QTRY_VERIFY(ayuda_->isMinimized());
    QCOMPARE(caja->geometry(), ayuda_->rect());

    ayuda_->showNormal();
    QTRY_COMPARE(ayuda_->size(), kClientSize);
    QCOMPARE(caja->geometry(), QRect(QPoint(0, 0), kClientSize));
}

void AyudaTest::typingChangesNothing_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("letters") << QKeySequence(QStringLiteral("a"));
    QTest::newRow("Enter") << QKeySequence(Qt::Key_Return);
    QTest::newRow("Delete") << QKeySequence(Qt::Key_Delete);
    QTest::newRow("Backspace") << QKeySequence(Qt::Key_Backspace);
    QTest::newRow("Cut") << QKeySequence(QKeySequence::Cut);
    QTest::newRow("Paste") << QKeySequence(QKeySequence::Paste);
    QTest::newRow("Undo") << QKeySequence(QKeySequence::Undo);
}

void AyudaTest::typingChangesNothing() {
    QFETCH(QKeySequence, keys);
    QVERIFY(driver::ShowHelp(*ayuda_));
    QPlainTextEdit* caja = HelpTextBox(*ayuda_);
    const QString before = caja->toPlainText();
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keySequence(caja, QKeySequence::SelectAll);
    QTest::keySequence(caja, keys);
    QTest::keySequence(caja, QKeySequence::MoveToStartOfDocument);
    QTest::keySequence(caja, keys);
    QCOMPARE(caja->toPlainText(), before);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("pasted"));
}

void AyudaTest::copy_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("copied");
    // Positions in the box's document, where each line break is one character.
    const QStringList lines = HelpLines();
    QTest::newRow("all") << -1 << -1 << QString::fromLatin1(ui::kHelpText);
    QTest::newRow("across the first line break") << LineStart(1) - 5 << LineStart(1) + 4
                                                  << lines[0].right(4) + QStringLiteral("\r\n") + lines[1].left(4);
    const qsizetype empty = lines.indexOf(QString(), 1);
    QVERIFY(empty > 0 && empty + 1 < lines.size());
    QTest::newRow("an empty line and its neighbours")
        << LineStart(empty) - 3 << LineStart(empty + 1) + 2
        << lines[empty - 1].right(2) + QStringLiteral("\r\n\r\n") + lines[empty + 1].left(2);
    QTest::newRow("within a line") << 0 << 6 << lines[0].left(6);
}

void AyudaTest::copy() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, copied);
    QVERIFY(driver::ShowHelp(*ayuda_));
    QPlainTextEdit* caja = HelpTextBox(*ayuda_);
    QApplication::clipboard()->clear();
    if (from < 0) {
        QTest::keySequence(caja, QKeySequence::SelectAll);
    } else {
        QTextCursor cursor = caja->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        caja->setTextCursor(cursor);
    }
    QTest::keySequence(caja, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), copied);
}

void AyudaTest::focusWhenActive() {
    QVERIFY(driver::ShowHelp(*ayuda_));
    QTRY_COMPARE(QApplication::focusWidget(), HelpTextBox(*ayuda_));
}

void AyudaTest::closingDestroysIt() {
    QVERIFY(driver::ShowHelp(*ayuda_));
    QVERIFY(ayuda_->close());
    QTRY_VERIFY(ayuda_.isNull());
}

QTEST_MAIN(AyudaTest)
#include "ayuda_test.moc"
