#include "read_only_text_box.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace ui {

ReadOnlyTextBox::ReadOnlyTextBox(const QString& text, QWidget* parent) : QPlainTextEdit(text, parent) {
    setReadOnly(true);
    // Read-only alone lets the mouse select; the keyboard moves the caret
    // and selects too, as in any text box.
    setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

QMimeData* ReadOnlyTextBox::createMimeDataFromSelection() const {
    QString text = textCursor().selection().toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

}  // namespace ui
