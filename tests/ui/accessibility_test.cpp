// What assistive tools read from the windows through Qt's accessibility
// interfaces, headless: the roles of both windows and of a message box, and
// the help text box, which offers its text, caret and selection but no way
// to change the text.
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QtTest>

#include "tests/support/window_driver.h"
#include "ui/ayuda.h"
#include "ui/help_text.h"
#include "ui/validate.h"

namespace {

using ui::Ayuda;
using ui::Validate;

Ayuda* HelpWindow() { return driver::HelpWindows().value(0); }

QPlainTextEdit* Caja() { return driver::HelpTextBox(*HelpWindow()); }

QAccessibleInterface* Interface(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

QAccessibleTextInterface* Text() { return Interface(Caja())->textInterface(); }

// The help text's lines as the box holds them, each with its break.
QStringList HelpLines() {
    QStringList lines = QString::fromLatin1(ui::kHelpText).split(QStringLiteral("\r\n"));
    lines.removeLast();
    for (QString& line : lines) line += QLatin1Char('\n');
    return lines;
}

// Where a line of the text starts in the box, counted from 1.
int LineStart(int number) {
    int start = 0;
    for (const QString& line : HelpLines().first(number - 1)) start += line.size();
    return start;
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void roles();
    void helpTextBox();
    void helpTextCannotBeChanged();
    void helpTextLines_data();
    void helpTextLines();
    void helpTextCaretAndSelection();
    void helpTextOnTheScreen_data();
    void helpTextOnTheScreen();

private:
    // The help window, shown and active.
    void showHelp() {
        HelpWindow()->ShowInFront();
        QVERIFY(QTest::qWaitForWindowActive(HelpWindow()));
    }

    Validate* validate_ = nullptr;
};

void AccessibilityTest::init() {
    validate_ = new Validate;
    validate_->load();
    validate_->show();
    QVERIFY(QTest::qWaitForWindowExposed(validate_));
}

void AccessibilityTest::cleanup() {
    delete validate_;
    validate_ = nullptr;
}

// Both windows are windows, not the client areas that Qt makes of plain
// widgets; a message box, which Qt knows, stays an alert.
void AccessibilityTest::roles() {
    QCOMPARE(Interface(validate_)->role(), QAccessible::Window);
    QCOMPARE(Interface(HelpWindow())->role(), QAccessible::Window);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Title"), QStringLiteral("Text"), QMessageBox::Ok,
                    validate_);
    QCOMPARE(Interface(&box)->role(), QAccessible::AlertMessage);
}

void AccessibilityTest::helpTextBox() {
    QAccessibleInterface* caja = Interface(Caja());
    QCOMPARE(caja->role(), QAccessible::EditableText);
    QCOMPARE(caja->text(QAccessible::Name), QStringLiteral("Help text"));
    QVERIFY(caja->state().readOnly);
    QVERIFY(!caja->state().editable);
    QVERIFY(caja->state().multiLine);
    QVERIFY(caja->textInterface());
    QCOMPARE(Text()->characterCount(), Caja()->toPlainText().size());
    QCOMPARE(Text()->text(0, Text()->characterCount()), Caja()->toPlainText());
}

// No editing interface, and the value that Qt's AT-SPI bridge writes when
// a tool edits without one is ignored.
void AccessibilityTest::helpTextCannotBeChanged() {
    QAccessibleInterface* caja = Interface(Caja());
    QVERIFY(!caja->editableTextInterface());
    const QString before = Caja()->toPlainText();
    caja->setText(QAccessible::Value, QStringLiteral("X"));
    QCOMPARE(Caja()->toPlainText(), before);
}

// A screen reader reads the text line by line; the box never wraps, so its
// lines are those of the text.
void AccessibilityTest::helpTextLines_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("line");
    QTest::newRow("start of line 1") << 0 << 1;
    QTest::newRow("inside line 2") << LineStart(2) + 20 << 2;
    QTest::newRow("empty line 3") << LineStart(3) << 3;
    QTest::newRow("break of line 15, the longest") << LineStart(16) - 1 << 15;
    QTest::newRow("start of line 24, the last") << LineStart(24) << 24;
}

void AccessibilityTest::helpTextLines() {
    QFETCH(int, offset);
    QFETCH(int, line);
    int start = -1;
    int end = -1;
    const QString text = Text()->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(text, HelpLines().at(line - 1));
    QCOMPARE(start, LineStart(line));
    QCOMPARE(end, LineStart(line) + text.size());
}

// What the tool reads and sets is the box's own caret and selection.
void AccessibilityTest::helpTextCaretAndSelection() {
    showHelp();
    QCOMPARE(Text()->cursorPosition(), 0);
    QCOMPARE(Text()->selectionCount(), 0);

    Text()->setCursorPosition(LineStart(2));
    QCOMPARE(Caja()->textCursor().position(), LineStart(2));

    Text()->setSelection(0, 0, LineStart(2) - 1);
    QCOMPARE(Caja()->textCursor().selectedText(), QStringLiteral("Dividu's Credit Card Number Validator v1.0"));
    int start = -1;
    int end = -1;
    Text()->selection(0, &start, &end);
    QCOMPARE(Text()->selectionCount(), 1);
    QCOMPARE(start, 0);
    QCOMPARE(end, LineStart(2) - 1);

    Text()->removeSelection(0);
    QVERIFY(!Caja()->textCursor().hasSelection());
    QCOMPARE(Text()->selectionCount(), 0);
}

// A character's place on the screen and the character at a place agree,
// within the part of the box that shows text.
void AccessibilityTest::helpTextOnTheScreen_data() {
    QTest::addColumn<int>("offset");
    QTest::newRow("first character") << 0;
    QTest::newRow("inside line 1") << 9;
    QTest::newRow("start of line 2") << LineStart(2);
    QTest::newRow("inside line 4") << LineStart(4) + 30;
}

void AccessibilityTest::helpTextOnTheScreen() {
    QFETCH(int, offset);
    showHelp();
    const QRect viewport(Caja()->viewport()->mapToGlobal(QPoint(0, 0)), Caja()->viewport()->size());
    const QRect character = Text()->characterRect(offset);
    QVERIFY2(viewport.contains(character), qPrintable(QStringLiteral("%1 x %2 at (%3, %4)")
                                                         .arg(character.width()).arg(character.height())
                                                         .arg(character.x()).arg(character.y())));
    QVERIFY(character.width() > 3);
    // Either side of its middle, nearer one gap or the other.
    for (const int quarter : {1, 3}) {
        const QPoint inside(character.left() + character.width() * quarter / 4, character.center().y());
        QCOMPARE(Text()->offsetAtPoint(inside), offset);
    }
    QCOMPARE(Text()->offsetAtPoint(viewport.bottomRight() + QPoint(5, 5)), -1);
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
