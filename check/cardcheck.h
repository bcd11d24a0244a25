// The card number check: classifies the text of the number box and, for
// sixteen digits, applies the mod-10 check digit test of ISO/IEC 7812-1
// (the Luhn method). Standard C++ only; nothing here knows a window exists.
//
// Every function here is noexcept and total: each text, however malformed,
// gets exactly one answer. None of them allocates, except the one-time read
// of the user's locale behind UserNumberSymbols().
#pragma once

#include <string_view>

namespace cardcheck {

// The outcomes, in the order in which the check can reach them.
enum class CheckResult {
    NonNumeric,   // not a number, or 16 characters that are not all digits
    WrongLength,  // a number, but not exactly 16 characters long
    Invalid,      // 16 digits whose check sum is not a multiple of 10
    Valid,        // 16 digits whose check sum is a multiple of 10
};

// The message box that belongs to one outcome.
struct CheckMessage {
    std::string_view text;
    int style;  // 64: information icon, 16: critical icon; one OK button each
    std::string_view title;
};

inline constexpr int kStyleInformation = 64;
inline constexpr int kStyleCritical = 16;

// The two number symbols of a locale, each a UTF-8 string of one or more
// bytes (the French group separator is U+202F, three bytes). An empty
// group separator means the locale does not group digits.
struct NumberSymbols {
    std::string_view decimal;
    std::string_view group;
};

// Pinned symbol sets, so that behaviour can be fixed whatever locales the
// machine has installed.
inline constexpr NumberSymbols kClassicSymbols{".", ""};
inline constexpr NumberSymbols kEnUsSymbols{".", ","};
inline constexpr NumberSymbols kDeDeSymbols{",", "."};
inline constexpr NumberSymbols kFrFrSymbols{",", "\u202F"};

// The symbols of the locale that the environment names for numbers (the
// first set of LC_ALL, LC_NUMERIC, LANG), read once on the first call. A
// locale that is not installed or is malformed gives kClassicSymbols.
const NumberSymbols& UserNumberSymbols() noexcept;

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
//   digit    = "0" ... "9"      (ASCII only: no other script's digits)
//   decimal  = symbols.decimal
//   group    = symbols.group   (never matched when empty)
//
// So every non-empty run of ASCII digits passes, at any length; the empty
// text fails; letters fail unless they are the one exponent "e" after a
// mantissa; slashes and dashes between digits fail. A text that is not
// valid UTF-8 never matches, since every byte is matched against ASCII or
// against the symbols. Where the decimal and the group symbol are equal,
// the decimal reading wins.
bool ReadsAsNumber(std::string_view text, const NumberSymbols& symbols) noexcept;

// Classifies `text`, the entry as typed (UTF-8, nothing trimmed), in the
// order: numeric test, length in code points, every character a digit,
// mod-10 sum. Linear in the length of the text.
CheckResult CheckNumber(std::string_view text, const NumberSymbols& symbols) noexcept;

// The same, under the user's locale.
CheckResult CheckNumber(std::string_view text) noexcept;

// The mod-10 check sum of sixteen ASCII digits, 0 to 144: the digits in the
// odd positions from the left doubled, with the digits of a doubled value
// of 10 or more added together, plus the digits in the even positions.
// Any text that is not sixteen ASCII digits gives -1.
int CheckSum(std::string_view digits) noexcept;

// The message box of each outcome: one fixed row per CheckResult.
const CheckMessage& MessageFor(CheckResult result) noexcept;

}  // namespace cardcheck
