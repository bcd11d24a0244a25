// What assistive tools read from the windows through Qt's accessibility
// interfaces, headless: the roles of both windows and of a message box, and
// the help text box, which offers its text, caret and selection but no way
// to change the text.
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QMessageBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPointer>
#include <QRegularExpression>
#include <QTextCursor>
#include <QtTest>

#include "tests/support/accessible_test_main.h"
#include "tests/support/window_driver.h"
#include "ui/ayuda.h"
#include "ui/ayuda_layout.h"
#include "ui/help_text.h"
#include "ui/validate.h"
#include "ui/validate_layout.h"

namespace {

using ui::Ayuda;
using ui::Validate;

Ayuda* HelpWindow() { return driver::HelpWindows().value(0); }

QPlainTextEdit* Caja() { return driver::HelpTextBox(*HelpWindow()); }

QAccessibleInterface* Interface(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

QAccessibleTextInterface* Text() { return Interface(Caja())->textInterface(); }

QAccessibleTextInterface* TextOf(QObject* box) { return Interface(box)->textInterface(); }

// The help text's lines as the box holds them, each with its break.
QStringList BoxLines() {
    QStringList lines = driver::HelpLines();
    lines.removeLast();
    for (QString& line : lines) line += QLatin1Char('\n');
    return lines;
}

// Where a line of the text starts in the box, counted from 1.
int LineStart(qsizetype number) {
    int start = 0;
    for (const QString& line : BoxLines().first(number - 1)) start += static_cast<int>(line.size());
    return start;
}

// The number of the longest line, the first of them if several are.
qsizetype LongestLine() {
    const QStringList lines = BoxLines();
    return std::ranges::max_element(lines, {}, &QString::size) - lines.begin() + 1;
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
    void attributeRunsCoverTheText_data();
    void attributeRunsCoverTheText();
    void helpTextWords_data();
    void helpTextWords();
    void numberBoxSelection();
    void numberBoxArrivalSelectsBeforeTheFirstKey();
    void frameCaption();
    void numberBoxText();
    void helpTextScrollsToARange();

private:
    // The help window, shown and active.
    void showHelp() { QVERIFY(driver::ShowHelp(*HelpWindow())); }

    Validate* validate_ = nullptr;
};

void AccessibilityTest::init() {
    validate_ = driver::StartMainWindow();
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
    QCOMPARE(caja->text(QAccessible::Name), QString::fromUtf8(ui::ayuda_layout::kCajaName));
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
    const auto longest = static_cast<int>(LongestLine());
    const auto last = static_cast<int>(BoxLines().size());
    QTest::newRow("break of the longest line") << LineStart(longest + 1) - 1 << longest;
    QTest::newRow("start of the last line") << LineStart(last) << last;
}

void AccessibilityTest::helpTextLines() {
    QFETCH(int, offset);
    QFETCH(int, line);
    int start = -1;
    int end = -1;
    const QString text = Text()->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(text, BoxLines().at(line - 1));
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
    QCOMPARE(Caja()->textCursor().selectedText(), BoxLines().first().chopped(1));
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

// A screen reader builds what it reads of a box from its attribute runs:
// each offset lies in one run over the whole text, the last one included.
void AccessibilityTest::attributeRunsCoverTheText_data() {
    QTest::addColumn<bool>("help");
    QTest::addColumn<int>("offset");
    QTest::newRow("number box, first digit") << false << 0;
    QTest::newRow("number box, last digit") << false << 15;
    QTest::newRow("number box, end") << false << 16;
    QTest::newRow("help text, first character") << true << 0;
    QTest::newRow("help text, last break") << true << LineStart(BoxLines().size() + 1) - 1;
}

void AccessibilityTest::attributeRunsCoverTheText() {
    QFETCH(bool, help);
    QFETCH(int, offset);
    QObject* box = help ? static_cast<QObject*>(Caja()) : driver::NumberBox(*validate_);
    driver::NumberBox(*validate_)->setText(QStringLiteral("4539451203987356"));
    QAccessibleTextInterface* text = TextOf(box);
    int start = -1;
    int end = -1;
    QCOMPARE(text->attributes(offset, &start, &end), QString());
    QCOMPARE(start, 0);
    QCOMPARE(end, text->characterCount());
}

// A word runs from its first letter to the next word's, as AT-SPI reads
// words: Ctrl+Right leaves the caret there, and the screen reader reads
// the word that it passed from its boundaries.
void AccessibilityTest::helpTextWords_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("boundary");  // 0 at, -1 before, 1 after
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("start");
    // The first two words of a line of words, each with its space.
    const int line4 = LineStart(4);
    const QStringList words = BoxLines().at(3).split(QLatin1Char(' '));
    const QString first = words.at(0) + QLatin1Char(' ');
    const QString second = words.at(1) + QLatin1Char(' ');
    const auto next = static_cast<int>(line4 + first.size());
    QTest::newRow("at the first letter") << line4 << 0 << first << line4;
    QTest::newRow("at the space after it") << next - 1 << 0 << first << line4;
    QTest::newRow("at the next word") << next << 0 << second << next;
    QTest::newRow("before the next word") << next << -1 << first << line4;
    QTest::newRow("after the first word") << line4 << 1 << second << next;
    const QRegularExpressionMatch quoted =
        QRegularExpression(QStringLiteral("\\w+\" ")).match(BoxLines().join(QString()));
    QVERIFY2(quoted.hasMatch(), "no word with a closing quote in the help text");
    QTest::newRow("quotes go with the word before")
        << static_cast<int>(quoted.capturedStart()) << 0 << quoted.captured() << static_cast<int>(quoted.capturedStart());
    const QString firstOfText = BoxLines().first().section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ');
    QTest::newRow("the first word of the text") << 0 << 0 << firstOfText << 0;
}

void AccessibilityTest::helpTextWords() {
    QFETCH(int, offset);
    QFETCH(int, boundary);
    QFETCH(QString, word);
    QFETCH(int, start);
    int from = -1;
    int to = -1;
    const QString found = boundary < 0   ? Text()->textBeforeOffset(offset, QAccessible::WordBoundary, &from, &to)
                          : boundary > 0 ? Text()->textAfterOffset(offset, QAccessible::WordBoundary, &from, &to)
                                         : Text()->textAtOffset(offset, QAccessible::WordBoundary, &from, &to);
    QCOMPARE(found, word);
    QCOMPARE(from, start);
    QCOMPARE(to, start + word.size());
}

// The whole entry that Tab's arrival selects is a selection to a screen
// reader, made once the focus is in; the one that Qt drops as the focus
// leaves stays reported, as a GTK entry keeps it, until the text changes.
// Any selection of the user's is read as the box holds it.
void AccessibilityTest::numberBoxSelection() {
    QLineEdit* box = driver::NumberBox(*validate_);
    box->setText(QStringLiteral("4539451203987356"));
    QAccessibleTextInterface* text = TextOf(box);
    QVERIFY(QTest::qWaitForWindowActive(validate_));
    QPushButton* validar = driver::Button(*validate_, "validar");
    validar->setFocus(Qt::TabFocusReason);
    for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::BacktabFocusReason}) {
        box->setFocus(reason);
        QVERIFY(box->hasFocus());
        QTRY_COMPARE(box->selectedText(), box->text());
        QCOMPARE(text->selectionCount(), 1);
        validar->setFocus(reason);
        QVERIFY(!box->hasSelectedText());
        QCOMPARE(text->selectionCount(), 1);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, 16);
    }
    box->setText(QStringLiteral("4539"));
    QCOMPARE(text->selectionCount(), 0);
    box->setFocus(Qt::MouseFocusReason);
    QCOMPARE(text->selectionCount(), 0);

    box->setSelection(0, 3);
    QCOMPARE(text->selectionCount(), 1);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, 3);
    box->selectAll();
    QCOMPARE(text->selectionCount(), 1);
    text->setSelection(0, 1, 3);
    QCOMPARE(box->selectedText(), QStringLiteral("53"));
    text->removeSelection(0);
    QVERIFY(!box->hasSelectedText());
    QCOMPARE(text->selectionCount(), 0);
}

// The selection of Tab's arrival waits for Qt to tell the focus, but never
// for the user: a key typed at once replaces the whole number, as Qt's own
// selection would have it.
void AccessibilityTest::numberBoxArrivalSelectsBeforeTheFirstKey() {
    QLineEdit* box = driver::NumberBox(*validate_);
    box->setText(QStringLiteral("4539451203987356"));
    QVERIFY(QTest::qWaitForWindowActive(validate_));
    driver::Button(*validate_, "validar")->setFocus(Qt::TabFocusReason);
    box->setFocus(Qt::BacktabFocusReason);
    QVERIFY(!box->hasSelectedText());
    QTest::keyClick(box, Qt::Key_4);
    QCOMPARE(box->text(), QStringLiteral("4"));
}

// The frame's caption is a label of its own, first in the frame, where
// the caption stands; the frame keeps it as its name.
void AccessibilityTest::frameCaption() {
    auto* marco = validate_->findChild<QGroupBox*>(QStringLiteral("marco"));
    QVERIFY(marco);
    QAccessibleInterface* frame = Interface(marco);
    QCOMPARE(frame->role(), QAccessible::Grouping);
    const QString caption = QString::fromUtf8(ui::validate_layout::kMarco.text);
    QCOMPARE(frame->text(QAccessible::Name), caption);
    QCOMPARE(frame->childCount(), marco->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size() + 1);
    QAccessibleInterface* label = frame->child(0);
    QVERIFY(label);
    QCOMPARE(label->role(), QAccessible::StaticText);
    QCOMPARE(label->text(QAccessible::Name), caption);
    QCOMPARE(label->parent(), frame);
    QCOMPARE(frame->indexOfChild(label), 0);
    QVERIFY(!label->state().invisible);
    // Where the caption's text stands: at the top of the frame, as wide as
    // its text at least.
    const QRect onScreen(marco->mapToGlobal(QPoint(0, 0)), marco->size());
    const QRect place = label->rect();
    QVERIFY2(onScreen.contains(place), qPrintable(QStringLiteral("%1 x %2 at (%3, %4)")
                                                     .arg(place.width()).arg(place.height())
                                                     .arg(place.x()).arg(place.y())));
    QVERIFY(place.top() < onScreen.top() + place.height());
    QVERIFY(place.width() >= marco->fontMetrics().horizontalAdvance(caption));
    // The controls follow, each found at its own index.
    for (int i = 1; i < frame->childCount(); ++i) {
        QAccessibleInterface* control = frame->child(i);
        QVERIFY(control && control->object());
        QCOMPARE(frame->indexOfChild(control), i);
    }
}

// The number box is read and edited through its interface as Qt's own
// offers it.
void AccessibilityTest::numberBoxText() {
    QLineEdit* box = driver::NumberBox(*validate_);
    QAccessibleInterface* accessible = Interface(box);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    // Named after its label.
    QCOMPARE(accessible->text(QAccessible::Name), QString::fromUtf8(ui::validate_layout::kEnternum.text));
    QVERIFY(accessible->state().editable);
    QVERIFY(accessible->editableTextInterface());
    accessible->editableTextInterface()->insertText(0, QStringLiteral("4539"));
    QCOMPARE(box->text(), QStringLiteral("4539"));
    accessible->editableTextInterface()->replaceText(1, 3, QStringLiteral("0"));
    QCOMPARE(box->text(), QStringLiteral("409"));
    // The first line only, as a paste, and undone as an edit.
    accessible->editableTextInterface()->insertText(3, QStringLiteral("1\n2"));
    QCOMPARE(box->text(), QStringLiteral("4091"));
    box->undo();
    QVERIFY(!box->text().contains(u'1'));
    box->redo();
    QCOMPARE(box->text(), QStringLiteral("4091"));
    accessible->editableTextInterface()->deleteText(3, 4);
    QCOMPARE(box->text(), QStringLiteral("409"));
    QCOMPARE(TextOf(box)->text(0, 3), QStringLiteral("409"));
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("409"));
    TextOf(box)->setCursorPosition(1);
    QCOMPARE(box->cursorPosition(), 1);
    const QRect character = TextOf(box)->characterRect(2);
    QVERIFY(character.width() > 3);
    QCOMPARE(TextOf(box)->offsetAtPoint(character.center()), 2);
}

// Scrolling a range into view moves the view, not the caret.
void AccessibilityTest::helpTextScrollsToARange() {
    showHelp();
    const int lastLine = LineStart(BoxLines().size());
    Text()->scrollToSubstring(lastLine, lastLine + 5);
    QVERIFY(Caja()->verticalScrollBar()->value() > 0);
    QCOMPARE(Text()->cursorPosition(), 0);
    const QRect viewport(Caja()->viewport()->mapToGlobal(QPoint(0, 0)), Caja()->viewport()->size());
    QVERIFY(viewport.contains(Text()->characterRect(lastLine)));
    Text()->scrollToSubstring(0, 1);
    QCOMPARE(Caja()->verticalScrollBar()->value(), 0);
}

CCV_ACCESSIBLE_TEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
