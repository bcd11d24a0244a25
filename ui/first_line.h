// What a single-line text box keeps of the text that arrives in it.
#pragma once

#include <QValidator>

namespace ui {

// Keeps the first line of text that arrives in a single-line box by paste,
// drop or an input method: a line feed, CR LF or CR ends it, and the rest of
// what arrived goes. Nothing else is changed. Every change of the box's text
// passes here, typing included, which never brings a break.
class FirstLineOnly final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

}  // namespace ui
