#include "first_line.h"

#include <algorithm>

namespace ui {
namespace {

constexpr bool IsBreak(QChar c) { return c == u'\n' || c == u'\r'; }

}  // namespace

QValidator::State FirstLineOnly::validate(QString& input, int& pos) const {
    const auto first = std::find_if(input.cbegin(), input.cend(), IsBreak);
    if (first == input.cend()) return Acceptable;
    // The box held no break before, so every break is in what has just
    // arrived, which ends at the cursor. Past the last break in any case,
    // so that the box never holds one.
    const qsizetype from = first - input.cbegin();
    const auto last = std::find_if(input.crbegin(), input.crend(), IsBreak);
    const qsizetype to = std::max<qsizetype>(pos, input.crend() - last);
    input.remove(from, to - from);
    pos = static_cast<int>(from);
    return Acceptable;
}

}  // namespace ui
