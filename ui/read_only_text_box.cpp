#include "read_only_text_box.h"

#include <QMimeData>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace ui {

ReadOnlyTextBox::ReadOnlyTextBox(const QString& text, QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // Read-only alone lets the mouse select; the keyboard moves the caret
    // and selects too, as in any text box.
    setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Filled last and through the document: a change of wrap mode lays out
    // every line again, and QPlainTextEdit's own setPlainText lays out the
    // first one to bring the caret into view, shaping text in a font the
    // box does not keep while it is still hidden.
    document()->setPlainText(text);
}

void ReadOnlyTextBox::showEvent(QShowEvent* event) {
    if (!shown_) {
        shown_ = true;
        // The fill left the caret at the end of the text. Moved here, not
        // there: moving it lays out its line, which the first drawing does
        // anyway, while the box may stay hidden all along.
        moveCursor(QTextCursor::Start);
    }
    QPlainTextEdit::showEvent(event);
}

QMimeData* ReadOnlyTextBox::createMimeDataFromSelection() const {
    QString text = textCursor().selection().toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

}  // namespace ui
