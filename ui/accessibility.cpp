#include "accessibility.h"

#include <algorithm>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextCursor>

#include "first_line.h"
#include "read_only_text_box.h"

namespace ui {
namespace {

// Where the words of a text start: a word runs from its start to the next
// word's start, with the spaces and punctuation after it, as AT-SPI's word
// boundaries read. Qt's default ends a word at its last letter: when
// Ctrl+Right has moved the caret on to the next word, the word that it
// passed then ends short of the caret, and a screen reader that reads the
// passed word from these boundaries finds none.
class WordStarts {
public:
    explicit WordStarts(QString text) : text_(std::move(text)) {}

    // The word around offset; before the first word, the text up to it.
    QString at(int offset, int* start, int* end) const {
        const int length = static_cast<int>(text_.size());
        if (offset < 0 || offset >= length) {
            *start = *end = -1;
            return {};
        }
        *start = previousStart(offset + 1);
        *end = nextStart(offset);
        return text_.mid(*start, *end - *start);
    }

    QString before(int offset, int* start, int* end) const {
        int atStart = 0;
        int atEnd = 0;
        at(std::min(offset, static_cast<int>(text_.size()) - 1), &atStart, &atEnd);
        if (atStart <= 0) {
            *start = *end = -1;
            return {};
        }
        return at(atStart - 1, start, end);
    }

    QString after(int offset, int* start, int* end) const {
        int atStart = 0;
        int atEnd = 0;
        at(offset, &atStart, &atEnd);
        return atEnd < 0 ? QString() : at(atEnd, start, end);
    }

private:
    bool atWordStart() const { return finder_.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem); }

    // The last word start before `limit`, or 0.
    int previousStart(int limit) const {
        finder_.setPosition(limit);
        for (qsizetype position = finder_.toPreviousBoundary(); position > 0; position = finder_.toPreviousBoundary()) {
            if (atWordStart()) return static_cast<int>(position);
        }
        return 0;
    }

    // The first word start after `offset`, or the end of the text.
    int nextStart(int offset) const {
        finder_.setPosition(offset);
        for (qsizetype position = finder_.toNextBoundary(); position != -1 && position < text_.size();
             position = finder_.toNextBoundary()) {
            if (atWordStart()) return static_cast<int>(position);
        }
        return static_cast<int>(text_.size());
    }

    QString text_;
    mutable QTextBoundaryFinder finder_{QTextBoundaryFinder::Word, text_};
};

// What both text boxes share: the word boundaries above, and one run of
// attributes over the whole text (one font, no formatting). Qt's own
// interface for a line edit reports an empty run at each offset, from which
// a screen reader rebuilds the entry one character short.
class PlainTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    PlainTextAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        const bool inside = offset >= 0 && offset <= characterCount();
        *startOffset = inside ? 0 : -1;
        *endOffset = inside ? characterCount() : -1;
        return {};
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override {
        if (boundary != QAccessible::WordBoundary) {
            return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
        }
        return WordStarts(wholeText()).at(offset, startOffset, endOffset);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override {
        if (boundary != QAccessible::WordBoundary) {
            return QAccessibleTextInterface::textBeforeOffset(offset, boundary, startOffset, endOffset);
        }
        return WordStarts(wholeText()).before(offset, startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override {
        if (boundary != QAccessible::WordBoundary) {
            return QAccessibleTextInterface::textAfterOffset(offset, boundary, startOffset, endOffset);
        }
        return WordStarts(wholeText()).after(offset, startOffset, endOffset);
    }

private:
    QString wholeText() const {
        const QAccessibleTextInterface& text = *this;
        return text.text(0, characterCount());
    }
};

// The text, caret and selection of a read-only text box, as Qt's own
// interface for a plain text box offers them, without its editing
// interface. Offsets are positions in the box's document, where each line
// break is one character. Lines and sentences around an offset come from
// Qt's defaults, which read the whole text: as the box never wraps, its
// lines are those of the text.
class ReadOnlyTextAccessible : public PlainTextAccessible {
public:
    explicit ReadOnlyTextAccessible(QPlainTextEdit* box) : PlainTextAccessible(box, QAccessible::EditableText) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const QTextCursor cursor = box()->textCursor();
        const bool exists = selectionIndex == 0 && cursor.hasSelection();
        *startOffset = exists ? cursor.selectionStart() : 0;
        *endOffset = exists ? cursor.selectionEnd() : 0;
    }

    int selectionCount() const override { return box()->textCursor().hasSelection() ? 1 : 0; }

    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }

    void removeSelection(int selectionIndex) override {
        if (selectionIndex != 0) return;
        QTextCursor cursor = box()->textCursor();
        cursor.clearSelection();
        box()->setTextCursor(cursor);
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0) return;
        box()->setTextCursor(range(startOffset, endOffset));
    }

    int cursorPosition() const override { return box()->textCursor().position(); }

    void setCursorPosition(int position) override { box()->setTextCursor(at(position)); }

    QString text(int startOffset, int endOffset) const override {
        return range(startOffset, endOffset).selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }

    int characterCount() const override { return box()->document()->characterCount() - 1; }

    // On the screen: the caret's place and line height, as wide as the character.
    QRect characterRect(int offset) const override {
        const QString character = text(offset, offset + 1);
        if (character.isEmpty()) return {};
        QRect rect = box()->cursorRect(at(offset));
        rect.setWidth(box()->fontMetrics().horizontalAdvance(character));
        rect.moveTopLeft(box()->viewport()->mapToGlobal(rect.topLeft()));
        return rect;
    }

    // The character under a point of the screen. Qt finds the nearest gap
    // between characters; the character lies before a gap right of the point.
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint inViewport = box()->viewport()->mapFromGlobal(point);
        if (!box()->viewport()->rect().contains(inViewport)) return -1;
        const QTextCursor gap = box()->cursorForPosition(inViewport);
        const bool before = !gap.atBlockStart() && box()->cursorRect(gap).left() > inViewport.x();
        return gap.position() - (before ? 1 : 0);
    }

    // Brings the start of the range into view, leaving the caret where it
    // is: the vertical scroll bar of a plain text box counts lines, the
    // horizontal one pixels.
    void scrollToSubstring(int startIndex, int) override {
        const QTextCursor start = at(startIndex);
        const QRect viewport = box()->viewport()->rect();
        const QRect place = box()->cursorRect(start);
        if (place.top() < viewport.top() || place.bottom() > viewport.bottom()) {
            QScrollBar* lines = box()->verticalScrollBar();
            const int visibleLines = std::max(1, viewport.height() / std::max(1, place.height()));
            const int line = start.blockNumber();
            lines->setValue(place.top() < viewport.top() ? line : line - visibleLines + 1);
        }
        const QRect moved = box()->cursorRect(start);
        if (moved.left() < viewport.left() || moved.right() > viewport.right()) {
            QScrollBar* columns = box()->horizontalScrollBar();
            columns->setValue(columns->value() + moved.left() - viewport.left());
        }
    }

private:
    QPlainTextEdit* box() const { return static_cast<QPlainTextEdit*>(widget()); }

    // A cursor at an offset; assistive tools may ask beyond either end.
    QTextCursor at(int offset) const {
        QTextCursor cursor(box()->document());
        cursor.setPosition(std::clamp(offset, 0, characterCount()));
        return cursor;
    }

    QTextCursor range(int startOffset, int endOffset) const {
        QTextCursor cursor = at(startOffset);
        cursor.setPosition(at(endOffset).position(), QTextCursor::KeepAnchor);
        return cursor;
    }
};

// Tells the selection that Qt makes by itself in a line edit from one that
// the user makes: when the focus comes in by Tab, Qt selects the whole
// entry, and it drops the selection when the focus leaves. Reported, that
// selection has a screen reader read the entry once for the selection,
// before the box's name, and again with it, and say "unselected" on each
// way out; the whole entry selected then reads as the entry itself.
class ArrivalSelection : public QObject {
public:
    explicit ArrivalSelection(QLineEdit* box) : QObject(box), box_(box) {
        box->installEventFilter(this);
        connect(box, &QLineEdit::selectionChanged, this, &ArrivalSelection::selectionChanged);
    }

    // Whether the box's selection is the one that Qt made as the focus came in.
    bool madeByArrival() const { return state_ == State::Selected; }

protected:
    // Seen before the box's own handlers.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            const bool selects = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                 reason == Qt::ShortcutFocusReason;
            state_ = selects ? State::Arriving : State::None;
            break;
        }
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::FocusOut:
            if (state_ == State::Arriving) state_ = State::None;
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Arriving: the focus has come in by Tab, and Qt has yet to select.
    enum class State { None, Arriving, Selected };

    void selectionChanged() {
        const bool whole = box_->hasSelectedText() && box_->selectedText().size() == box_->text().size();
        state_ = state_ == State::Arriving && whole ? State::Selected : State::None;
    }

    QLineEdit* box_;
    State state_ = State::None;
};

// A single-line text box, as Qt's own interface offers it, with the word
// boundaries and the attribute run above, through QLineEdit's public calls,
// and without the selection that Qt makes as the focus comes in.
class LineEditAccessible : public PlainTextAccessible, public QAccessibleEditableTextInterface {
public:
    // Made at the first event or question about the box, before any Tab
    // can bring the focus to it.
    explicit LineEditAccessible(QLineEdit* box)
        : PlainTextAccessible(box, QAccessible::EditableText), arrival_(new ArrivalSelection(box)) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::EditableTextInterface && !box()->isReadOnly()) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return PlainTextAccessible::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = box()->isReadOnly();
        state.editable = !box()->isReadOnly();
        state.passwordEdit = box()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value && !box()->displayText().isEmpty()) return box()->displayText();
        return QAccessibleWidget::text(kind);
    }

    void setText(QAccessible::Text kind, const QString& text) override {
        if (kind == QAccessible::Value && !box()->isReadOnly()) box()->setText(text);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const bool exists = selectionIndex == 0 && selectionCount() == 1;
        *startOffset = exists ? box()->selectionStart() : 0;
        *endOffset = exists ? box()->selectionEnd() : 0;
    }

    int selectionCount() const override {
        return box()->hasSelectedText() && !(arrival_ && arrival_->madeByArrival()) ? 1 : 0;
    }

    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }

    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) box()->deselect();
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0) return;
        const int start = clamped(startOffset);
        box()->setSelection(start, clamped(endOffset) - start);
    }

    int cursorPosition() const override { return box()->cursorPosition(); }

    void setCursorPosition(int position) override { box()->setCursorPosition(clamped(position)); }

    QString text(int startOffset, int endOffset) const override {
        const int start = clamped(startOffset);
        return box()->displayText().mid(start, clamped(endOffset) - start);
    }

    int characterCount() const override { return static_cast<int>(box()->displayText().size()); }

    // From the caret's rectangle, the one place on the line that the box
    // tells, by the widths of the characters between.
    QRect characterRect(int offset) const override {
        const QString character = text(offset, offset + 1);
        if (character.isEmpty()) return {};
        const QFontMetrics metrics = box()->fontMetrics();
        const QRect caret = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int caretAt = box()->cursorPosition();
        const int shift = offset >= caretAt ? metrics.horizontalAdvance(text(caretAt, offset))
                                            : -metrics.horizontalAdvance(text(offset, caretAt));
        const QRect rect(caret.center().x() + shift, caret.top(), metrics.horizontalAdvance(character),
                         caret.height());
        return QRect(box()->mapToGlobal(rect.topLeft()), rect.size());
    }

    int offsetAtPoint(const QPoint& point) const override {
        const QPoint inBox = box()->mapFromGlobal(point);
        if (!box()->rect().contains(inBox)) return -1;
        const int gap = box()->cursorPositionAt(inBox);
        const QRect gapRect = characterRect(gap);
        const bool before = gap > 0 && (gapRect.isNull() || box()->mapFromGlobal(gapRect.topLeft()).x() > inBox.x());
        return gap - (before ? 1 : 0);
    }

    // The line edit keeps its caret in view; it has no call to scroll
    // elsewhere.
    void scrollToSubstring(int, int) override {}

    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }

    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }

    // As typing over the range would: the first line of `text`, kept here,
    // for the box's validator would take back the box's undo history.
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (box()->isReadOnly()) return;
        const int start = clamped(startOffset);
        box()->setSelection(start, clamped(endOffset) - start);
        box()->insert(text.left(FirstLineLength(text)));
    }

private:
    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }

    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }

    QPointer<ArrivalSelection> arrival_;  // the box's child
};

// Asked for each class of the object in turn, from its own up to QObject,
// before Qt's own factory for the same class.
QAccessibleInterface* CreateInterface(const QString& className, QObject* object) {
    if (auto* box = qobject_cast<ReadOnlyTextBox*>(object)) return new ReadOnlyTextAccessible(box);
    if (className == QLatin1String("QLineEdit")) return new LineEditAccessible(static_cast<QLineEdit*>(object));
    // Reached only by a widget without a Qt class of its own above
    // QWidget: a message box keeps its alert role.
    auto* widget = qobject_cast<QWidget*>(object);
    if (className == QLatin1String("QWidget") && widget != nullptr && widget->isWindow()) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(&CreateInterface); }

}  // namespace ui
