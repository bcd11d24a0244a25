// A multi-line text box that shows a fixed text: read-only, never wrapped,
// with both scroll bars.
#pragma once

#include <QPlainTextEdit>

namespace ui {

class ReadOnlyTextBox : public QPlainTextEdit {
    Q_OBJECT

public:
    // `text` breaks its lines with CR LF.
    explicit ReadOnlyTextBox(const QString& text, QWidget* parent = nullptr);

protected:
    // The box opens at the top, with the caret at the start of the first
    // line, where the arrows and a screen reader begin.
    void showEvent(QShowEvent* event) override;

    // Copies and drags the selection with CR LF line breaks, as the text
    // is stored; the document itself keeps only paragraph breaks.
    QMimeData* createMimeDataFromSelection() const override;

private:
    bool shown_ = false;
};

}  // namespace ui
