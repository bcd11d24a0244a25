#include "first_line.h"

#include <algorithm>

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace ui {
namespace {

// The characters that end a line in Unicode's sense (UAX #14 mandatory
// breaks); a single-line box would draw each as a blank.
constexpr bool IsLineEnd(QChar c) noexcept {
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:  // next line
    case 0x2028:  // line separator
    case 0x2029:  // paragraph separator
        return true;
    default:
        return false;
    }
}

}  // namespace

qsizetype FirstLineLength(QStringView text) noexcept {
    return std::find_if(text.cbegin(), text.cend(), IsLineEnd) - text.cbegin();
}

QValidator::State FirstLineOnly::validate(QString& input, int& pos) const {
    const qsizetype from = FirstLineLength(input);
    if (from == input.size()) return Acceptable;
    // The box held no line end before, so every one is in what has just
    // arrived, which ends at the cursor. Past the last one in any case, so
    // that the box never holds one.
    const auto last = std::find_if(input.crbegin(), input.crend(), IsLineEnd);
    const qsizetype to = std::max<qsizetype>(pos, input.crend() - last);
    input.remove(from, to - from);
    pos = static_cast<int>(from);
    return Acceptable;
}

FirstLineEdit::FirstLineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setValidator(new FirstLineOnly(this));
}

void FirstLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        // Ctrl+Shift+Insert pastes the selection where there is one, as in
        // QLineEdit.
        const bool selection = event->key() == Qt::Key_Insert &&
                               event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                               QGuiApplication::clipboard()->supportsSelection();
        if (pasteFirstLine(selection ? QClipboard::Selection : QClipboard::Clipboard)) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void FirstLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    // The press has put the cursor under the pointer already; QLineEdit
    // drops the selection before it pastes.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        if (pasteFirstLine(QClipboard::Selection)) {
            event->accept();
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(event);
}

void FirstLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    // QLineEdit (Qt 6.4) ties its menu's "Paste" to its paste slot, which no
    // subclass can take over, and tells it by nothing but its text: its own
    // translation of "&Paste", and after a tab the keys.
    const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction* action : menu->actions()) {
        if (action->text().section(u'\t', 0, 0) != paste) continue;
        disconnect(action, nullptr, this, nullptr);
        connect(action, &QAction::triggered, this, [this] {
            if (!pasteFirstLine(QClipboard::Clipboard)) QLineEdit::paste();
        });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void FirstLineEdit::dropEvent(QDropEvent* event) {
    const QString arriving = event->mimeData()->text();
    const qsizetype kept = FirstLineLength(arriving);
    if (kept == arriving.size()) {
        QLineEdit::dropEvent(event);
        return;
    }
    QMimeData firstLine;
    firstLine.setText(arriving.left(kept));
    QDropEvent shortened(event->position(), event->possibleActions(), &firstLine, event->buttons(),
                         event->modifiers(), event->type());
    shortened.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&shortened);
    event->setDropAction(shortened.dropAction());
    event->setAccepted(shortened.isAccepted());
}

void FirstLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString arriving = event->commitString();
    const qsizetype kept = FirstLineLength(arriving);
    if (kept == arriving.size()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent shortened(event->preeditString(), event->attributes());
    shortened.setCommitString(arriving.left(kept), event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&shortened);
    event->setAccepted(shortened.isAccepted());
}

bool FirstLineEdit::pasteFirstLine(QClipboard::Mode mode) {
    const QString arriving = QGuiApplication::clipboard()->text(mode);
    const qsizetype kept = FirstLineLength(arriving);
    if (kept == arriving.size()) return false;
    // Qt's paste of nothing over no selection changes nothing.
    if (kept == 0 && !hasSelectedText()) return true;
    // A selection ends the step by itself as it goes.
    if (!hasSelectedText()) endUndoStep();
    insert(arriving.left(kept));
    endUndoStep();
    return true;
}

void FirstLineEdit::endUndoStep() {
    // QLineEdit (Qt 6) ends the undo step in progress whenever its cursor
    // moves, and offers no call of its own for it: there and back. An empty
    // box's last edit took text away, which is a step of its own already.
    if (text().isEmpty()) return;
    const int at = cursorPosition();
    setCursorPosition(at > 0 ? at - 1 : at + 1);
    setCursorPosition(at);
}

}  // namespace ui
