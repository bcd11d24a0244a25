#include "accessibility.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextCursor>

#include "etched_group_box.h"
#include "first_line.h"
#include "read_only_text_box.h"

namespace ui {
namespace {

// Where the words of a text start: a word runs from its start to the next
// word's start, with the spaces and punctuation after it, as AT-SPI's word
// boundaries read. Qt 6.4.2's default (QAccessibleTextInterface, which its
// bridge asks for AT-SPI's word-start boundary) ends a word at its last
// letter: when Ctrl+Right has moved the caret on to the next word, the word
// that it passed then ends short of the caret, and a screen reader that
// reads the passed word from these boundaries finds none. It can go when
// Qt's words run to the next word's start (qt_accessibility_test says when).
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
// attributes over the whole text (one font, no formatting). Qt 6.4.2's own
// interface for a line edit reports an empty run at each offset, from which
// a screen reader rebuilds the entry one character short; it can go when
// Qt's run covers the text (qt_accessibility_test says when).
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
// interface: Qt 6.4.2's offers one and carries out inserts and deletes even
// when the box is read-only, and is a private class that the program cannot
// build on. It can go when Qt's interface refuses to edit a read-only box
// (qt_accessibility_test says when). Offsets are positions in the box's
// document, where each line break is one character. Lines and sentences
// around an offset come from Qt's defaults, which read the whole text: as
// the box never wraps, its lines are those of the text.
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
    // horizontal one pixels. Qt 6.4.2's AT-SPI bridge has no
    // ScrollSubstringTo and never calls it; any other caller is served.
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

// How a screen reader hears of the focus and the selection of a line edit:
// in the order, and with the selection, that a GTK entry tells them.
// - Arrival: Qt 6.4.2's QLineEdit selects the whole entry in its focus-in
//   handler when Tab brings the focus, and tells it, before QWidget::setFocus
//   tells assistive tools of the focus; Orca then reads the selection of a
//   box that it does not yet know has the focus, and reads the number twice.
//   (A focus told twice does not help: Orca keeps the later of the two.) So
//   the box takes that focus-in as one that selects nothing, and makes the
//   same selection once Qt has told the focus, or before anything that the
//   user does to the box. It can go when QLineEdit selects after the focus
//   is told (qt_accessibility_test says when it no longer selects in its
//   focus-in handler) or Qt tells the focus before that handler runs.
// - Leaving: QLineEdit drops the selection in its focus-out handler, which
//   Orca hears as a selection removed. A GTK entry keeps its selection when
//   the focus leaves; the box reports the one it had until the focus comes
//   back or the text or the selection is changed. It can go when Qt keeps
//   the selection of a line edit that the focus leaves (the same test says
//   when).
class FocusSelection : public QObject {
public:
    explicit FocusSelection(QLineEdit* box) : QObject(box), box_(box) {
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, &FocusSelection::forget);
    }

    struct Range {
        int start = 0;
        int length = 0;
    };

    // The selection to report while the box lacks the focus, if any: the
    // one that it had as the focus left.
    std::optional<Range> left() const { return box_->hasFocus() ? std::nullopt : left_; }

    void forget() { left_ = {}; }

    // Makes the selection that the focus coming in by Tab has yet to make.
    void select() {
        if (!selecting_) return;
        selecting_ = false;
        box_->selectAll();
    }

protected:
    // Seen before the box's own handlers.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn: {
            forget();
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            const bool selects = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                 reason == Qt::ShortcutFocusReason;
            if (!selects || box_->hasSelectedText() || !box_->inputMask().isEmpty()) break;
            QFocusEvent selectingNothing(QEvent::FocusIn, Qt::OtherFocusReason);
            QCoreApplication::sendEvent(box_, &selectingNothing);
            // Posted before Qt tells the focus, so made before any question
            // that a screen reader asks about it.
            selecting_ = true;
            QMetaObject::invokeMethod(this, &FocusSelection::select, Qt::QueuedConnection);
            return true;
        }
        case QEvent::FocusOut:
            select();
            if (box_->hasSelectedText()) left_ = Range{box_->selectionStart(), box_->selectionLength()};
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            select();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLineEdit* box_;
    bool selecting_ = false;
    std::optional<Range> left_;
};

// A single-line text box, as Qt's own interface offers it, with the word
// boundaries and the attribute run above and the focus and selection as GTK
// tells them, through QLineEdit's public calls: Qt's own interface is a
// private class.
class LineEditAccessible : public PlainTextAccessible, public QAccessibleEditableTextInterface {
public:
    // Made at the first event or question about the box, before any Tab
    // can bring the focus to it.
    explicit LineEditAccessible(QLineEdit* box)
        : PlainTextAccessible(box, QAccessible::EditableText), focus_(new FocusSelection(box)) {}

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
        const std::optional<FocusSelection::Range> range = selectionIndex == 0 ? reported() : std::nullopt;
        *startOffset = range ? range->start : 0;
        *endOffset = range ? range->start + range->length : 0;
    }

    int selectionCount() const override { return reported() ? 1 : 0; }

    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }

    void removeSelection(int selectionIndex) override {
        if (selectionIndex != 0) return;
        settle();
        box()->deselect();
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0) return;
        settle();
        const int start = clamped(startOffset);
        box()->setSelection(start, clamped(endOffset) - start);
    }

    int cursorPosition() const override { return box()->cursorPosition(); }

    void setCursorPosition(int position) override {
        settle();
        box()->setCursorPosition(clamped(position));
    }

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
        settle();
        const int start = clamped(startOffset);
        box()->setSelection(start, clamped(endOffset) - start);
        box()->insert(text.left(FirstLineLength(text)));
    }

private:
    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }

    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }

    // A tool's own change to the caret, selection or text comes after the
    // selection of the focus's arrival, and ends the one kept as it left.
    void settle() {
        if (!focus_) return;
        focus_->select();
        focus_->forget();
    }

    std::optional<FocusSelection::Range> reported() const {
        if (focus_) {
            if (const std::optional<FocusSelection::Range> left = focus_->left()) return left;
        }
        if (!box()->hasSelectedText()) return std::nullopt;
        return FocusSelection::Range{box()->selectionStart(), box()->selectionLength()};
    }

    QPointer<FocusSelection> focus_;  // the box's child
};

// The caption of a frame, as a label of its own inside it, where the style
// draws it. Qt 6.4.2 tells a group box's caption only as the box's name, and
// Orca's flat review reads no name of a panel that holds other controls: a
// GTK frame's caption is a label inside it, which flat review reads as a
// line. It can go when Qt's group box gives its caption a child of its own.
class FrameCaptionAccessible : public QAccessibleInterface {
public:
    explicit FrameCaptionAccessible(EtchedGroupBox* frame) : frame_(frame) {}

    bool isValid() const override { return frame_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return frame_ ? frame_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(frame_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override {
        QAccessibleInterface* frame = parent();
        return kind == QAccessible::Name && frame != nullptr ? frame->text(QAccessible::Name) : QString();
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !frame_ || !frame_->isVisible();
        state.offscreen = state.invisible;
        return state;
    }

    QRect rect() const override {
        if (!frame_) return {};
        const QRect caption = frame_->captionRect();
        return QRect(frame_->mapToGlobal(caption.topLeft()), caption.size());
    }

private:
    QPointer<EtchedGroupBox> frame_;
};

// A frame: Qt's grouping role and caption as its name, and the caption as
// its first child, above.
class FrameAccessible : public QAccessibleWidget {
public:
    explicit FrameAccessible(EtchedGroupBox* frame)
        : QAccessibleWidget(frame, QAccessible::Grouping),
          caption_(QAccessible::registerAccessibleInterface(new FrameCaptionAccessible(frame))) {}

    // Qt's cache owns the caption, and may have deleted it first as the
    // program ends.
    ~FrameAccessible() override {
        if (QAccessible::accessibleInterface(caption_) != nullptr) QAccessible::deleteAccessibleInterface(caption_);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<QGroupBox*>(widget())->title().remove(QLatin1Char('&'));
        }
        return QAccessibleWidget::text(kind);
    }

    int childCount() const override { return QAccessibleWidget::childCount() + 1; }

    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::accessibleInterface(caption_) : QAccessibleWidget::child(index - 1);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child != nullptr && child == QAccessible::accessibleInterface(caption_)) return 0;
        const int index = QAccessibleWidget::indexOfChild(child);
        return index < 0 ? index : index + 1;
    }

private:
    QAccessible::Id caption_;
};

// Asked for each class of the object in turn, from its own up to QObject,
// before Qt's own factory for the same class.
QAccessibleInterface* CreateInterface(const QString& className, QObject* object) {
    if (auto* box = qobject_cast<ReadOnlyTextBox*>(object)) return new ReadOnlyTextAccessible(box);
    if (auto* frame = qobject_cast<EtchedGroupBox*>(object)) return new FrameAccessible(frame);
    if (className == QLatin1String("QLineEdit")) return new LineEditAccessible(static_cast<QLineEdit*>(object));
    // Reached only by a widget without a Qt class of its own above
    // QWidget: a message box keeps its alert role. Qt 6.4.2 gives such a
    // top-level widget the client role, an AT-SPI filler, where a window is
    // a frame; this can go when Qt's is a window (qt_accessibility_test
    // says when).
    auto* widget = qobject_cast<QWidget*>(object);
    if (className == QLatin1String("QWidget") && widget != nullptr && widget->isWindow()) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(&CreateInterface); }

}  // namespace ui
