// What Qt's own accessible interfaces do, without the program's: each case
// is a behaviour of Qt 6.4.2 that ui/accessibility.cpp works around. A case
// that fails says that this Qt no longer does it, and which workaround can
// then go.
#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

QAccessibleInterface* Interface(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

const char* const kCanGo = "this Qt no longer does it: the workaround for it in ui/accessibility.cpp can go";

}  // namespace

class QtAccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void lineEditSelectsInItsFocusInHandler();
    void lineEditDropsItsSelectionAsTheFocusLeaves();
    void lineEditAttributeRunsAreEmpty();
    void wordsEndAtTheirLastLetter();
    void readOnlyPlainTextEditCanBeEdited();
    void plainWindowIsAClient();
    void groupBoxCaptionHasNoChild();

private:
    QWidget* window_ = nullptr;
    QLineEdit* box_ = nullptr;
    QPushButton* button_ = nullptr;
};

void QtAccessibilityTest::init() {
    window_ = new QWidget;
    auto* layout = new QVBoxLayout(window_);
    box_ = new QLineEdit(QStringLiteral("4539451203987356"));
    button_ = new QPushButton(QStringLiteral("Validate"));
    layout->addWidget(box_);
    layout->addWidget(button_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    button_->setFocus(Qt::OtherFocusReason);
}

void QtAccessibilityTest::cleanup() {
    delete window_;
    window_ = nullptr;
}

// FocusSelection's arrival: QLineEdit makes its Tab selection inside its
// focus-in handler, and so before QWidget::setFocus tells the focus.
void QtAccessibilityTest::lineEditSelectsInItsFocusInHandler() {
    QFocusEvent tabIn(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box_, &tabIn);
    QVERIFY2(box_->hasSelectedText(), kCanGo);
}

// FocusSelection's selection kept as the focus leaves.
void QtAccessibilityTest::lineEditDropsItsSelectionAsTheFocusLeaves() {
    box_->setFocus(Qt::TabFocusReason);
    QVERIFY(box_->hasSelectedText());
    button_->setFocus(Qt::TabFocusReason);
    QVERIFY2(!box_->hasSelectedText(), kCanGo);
}

// PlainTextAccessible::attributes: Qt's line edit reports an empty run at
// each offset, not one over the text.
void QtAccessibilityTest::lineEditAttributeRunsAreEmpty() {
    int start = -1;
    int end = -1;
    Interface(box_)->textInterface()->attributes(4, &start, &end);
    QVERIFY2(start == end, kCanGo);
}

// WordStarts: Qt ends a word at its last letter, short of the next word's
// start, where AT-SPI's words run.
void QtAccessibilityTest::wordsEndAtTheirLastLetter() {
    box_->setText(QStringLiteral("This is"));
    int start = -1;
    int end = -1;
    const QString word = Interface(box_)->textInterface()->textAtOffset(0, QAccessible::WordBoundary, &start, &end);
    QVERIFY2(word == QStringLiteral("This") && end == 4, kCanGo);
}

// ReadOnlyTextAccessible: Qt's interface for a plain text box offers and
// carries out edits when the box is read-only.
void QtAccessibilityTest::readOnlyPlainTextEditCanBeEdited() {
    QPlainTextEdit text(QStringLiteral("fixed"));
    text.setReadOnly(true);
    QAccessibleEditableTextInterface* editing = Interface(&text)->editableTextInterface();
    QVERIFY2(editing != nullptr, kCanGo);
    editing->insertText(0, QStringLiteral("X"));
    QVERIFY2(text.toPlainText() != QStringLiteral("fixed"), kCanGo);
}

// CreateInterface's window role: Qt gives a plain top-level widget the
// client role, which AT-SPI calls a filler.
void QtAccessibilityTest::plainWindowIsAClient() {
    QVERIFY2(Interface(window_)->role() == QAccessible::Client, kCanGo);
}

// FrameAccessible's caption child: Qt tells a group box's caption only as
// its name.
void QtAccessibilityTest::groupBoxCaptionHasNoChild() {
    QGroupBox frame(QStringLiteral("Number"));
    QCOMPARE(Interface(&frame)->text(QAccessible::Name), QStringLiteral("Number"));
    QVERIFY2(Interface(&frame)->childCount() == 0, kCanGo);
}

QTEST_MAIN(QtAccessibilityTest)
#include "qt_accessibility_test.moc"
