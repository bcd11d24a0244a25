// What a single-line text box keeps of the text that arrives in it.
#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QStringView>
#include <QValidator>

class QContextMenuEvent;
class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

namespace ui {

// The length of the first line of `text`: up to its first line end, or the
// whole of it. A line feed, CR, NEL, the line and paragraph separators, and
// the vertical tab and form feed each end a line (CR LF ends one).
qsizetype FirstLineLength(QStringView text) noexcept;

// Keeps the first line of text that arrives in a single-line box by a road
// that FirstLineEdit does not take over (setText, insert, the paste slot):
// the rest of what arrived goes, and nothing else is changed. Every change
// of the box's text passes here, typing included, which never brings a line
// end. Qt takes back the whole undo history of a box whose validator
// changes its text.
class FirstLineOnly final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// A single-line text box that keeps the first line of text pasted, dropped
// or committed by an input method into it, as the same edit as the arrival
// of that line alone: undo takes it back as one step, redo brings it again,
// and the earlier edits stay as they were.
class FirstLineEdit final : public QLineEdit {
    Q_OBJECT

public:
    FirstLineEdit(const QString& text, QWidget* parent);

protected:
    // The paste keys.
    void keyPressEvent(QKeyEvent* event) override;
    // The middle button pastes the X11 selection.
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The menu's "Paste".
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // Pastes the first line of the text in `mode` where that text has more
    // than one line; false where it has one, which Qt's own paste takes.
    bool pasteFirstLine(QClipboard::Mode mode);
    // Ends the undo step in progress, as Qt's own paste does on both sides.
    void endUndoStep();
};

}  // namespace ui
