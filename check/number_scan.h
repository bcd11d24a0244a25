// The numeric test of the check, and the user's number symbols that it
// reads by. Internal to the check and its tests.
#pragma once

#include <string_view>

#include "cardcheck.h"

namespace cardcheck {

// The only digits: ASCII "0" to "9", no other script's.
constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Whether the whole of `text` reads as one number under `symbols`.
// The grammar, matched byte for byte against UTF-8 text:
//
//   number   = blank* [sign] mantissa [exponent] blank*
//            | blank* mantissa [exponent] sign blank*
//   mantissa = integer [decimal digit*]
//            | decimal digit+
//   integer  = digit+ (group digit+)*
//   exponent = ("e" | "E") [sign] digit+
//   sign     = "+" | "-"
//   blank    = " " | "\t"
//   digit    = "0" ... "9"
//   decimal  = symbols.decimal
//   group    = symbols.group   (never matched when empty)
//
// So every non-empty run of digits passes, at any length; the empty text
// fails; letters fail unless they are the one exponent "e" after a
// mantissa; slashes and dashes between digits fail. A text that is not
// valid UTF-8 never matches, since every byte is matched against ASCII or
// against the symbols. Where the decimal and the group symbol are equal,
// the decimal reading wins.
bool ReadsAsNumber(std::string_view text, const NumberSymbols& symbols) noexcept;

// The symbols of the locale that the environment names for numbers (the
// first set of LC_ALL, LC_NUMERIC, LANG), read on the first call; the same
// object on every call. A locale that is not installed or is malformed
// gives the classic symbols, "." and no group symbol.
const NumberSymbols& UserNumberSymbols() noexcept;

}  // namespace cardcheck
