// The card number check: classifies the text of the number box and, for
// sixteen digits, applies the mod-10 check digit test of ISO/IEC 7812-1
// (the Luhn method). Standard C++ only; nothing here knows a window exists.
//
// Every function is noexcept and total: each text, however malformed, gets
// exactly one answer. None allocates, except the one-time read of the
// user's locale.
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
    int style;  // kStyleInformation or kStyleCritical
    std::string_view title;
};

// Message box style numbers; each box has a single OK button.
inline constexpr int kStyleInformation = 64;
inline constexpr int kStyleCritical = 16;

// The two number symbols of a locale, each a UTF-8 string of one or more
// bytes (the French group separator is U+202F, three bytes). An empty
// group separator means the locale does not group digits.
struct NumberSymbols {
    std::string_view decimal;
    std::string_view group;
};

// Classifies `text`, the entry as typed (UTF-8, nothing trimmed): does it
// read as one number under `symbols`, is it sixteen characters long, are
// they all digits, and does their mod-10 sum end in 0. Linear in the
// length of the text.
CheckResult CheckNumber(std::string_view text, const NumberSymbols& symbols) noexcept;

// The same, under the number symbols of the user's locale (LC_ALL, then
// LC_NUMERIC, then LANG), read once; a locale that is not installed or is
// malformed counts as the classic "C" locale.
CheckResult CheckNumber(std::string_view text) noexcept;

// The message box of each outcome: one fixed row per CheckResult.
const CheckMessage& MessageFor(CheckResult result) noexcept;

}  // namespace cardcheck
