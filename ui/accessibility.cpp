#include "accessibility.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "read_only_text_box.h"

namespace ui {
namespace {

// The text, caret and selection of a read-only text box, as Qt's own
// interface for a plain text box offers them, without its editing
// interface. Offsets are positions in the box's document, where each line
// break is one character. Lines, words and sentences around an offset come
// from Qt's defaults, which read the whole text: as the box never wraps,
// its lines are those of the text.
class ReadOnlyTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadOnlyTextAccessible(QPlainTextEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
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

    // As in Qt's own interface for a plain text box: the box has no public
    // call that scrolls a range into view without moving the caret.
    void scrollToSubstring(int, int) override {}

    // One font and no formatting: the whole text is one run without
    // attributes of its own.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        const bool inside = offset >= 0 && offset <= characterCount();
        *startOffset = inside ? 0 : -1;
        *endOffset = inside ? characterCount() : -1;
        return {};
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

// Asked for each class of the object in turn, from its own up to QObject,
// before Qt's own factory for the same class.
QAccessibleInterface* CreateInterface(const QString& className, QObject* object) {
    if (auto* box = qobject_cast<ReadOnlyTextBox*>(object)) return new ReadOnlyTextAccessible(box);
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
