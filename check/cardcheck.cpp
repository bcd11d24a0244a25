// The steps of the card number check, and the message of each outcome.
#include "cardcheck.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "number_scan.h"

namespace cardcheck {
namespace {

constexpr std::size_t kCardLength = 16;

// Whether UTF-8 text is sixteen characters long. A character takes one to
// four bytes, each but the first a continuation byte (10xxxxxx).
constexpr bool HasCardLength(std::string_view text) noexcept {
    if (text.size() < kCardLength || text.size() > 4 * kCardLength) return false;
    return std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }) ==
           kCardLength;
}
static_assert(HasCardLength("4\u202F53945120398735") && !HasCardLength("453945120398735"));

constexpr bool AllDigits(std::string_view text) noexcept { return std::ranges::all_of(text, IsDigit); }

// A digit in an odd position, doubled, with the two digits of 10 to 18
// added together.
constexpr std::array<int, 10> kDoubled{0, 2, 4, 6, 8, 1, 3, 5, 7, 9};

// The check sum of sixteen digits: those in the odd positions (1, 3, ...,
// 15, from the left) doubled, those in the even positions as they are.
constexpr int CheckSum(std::string_view digits) noexcept {
    int sum = 0;
    for (std::size_t position = 1; position <= kCardLength; ++position) {
        const int digit = digits[position - 1] - '0';
        sum += position % 2 == 1 ? kDoubled[digit] : digit;
    }
    return sum;
}

static_assert(CheckSum("4539451203987356") == 80);
static_assert(CheckSum("4539451203987357") == 81);
static_assert(CheckSum("0000000000000000") == 0);
static_assert(CheckSum("8888888888888888") == 120);
static_assert(CheckSum("5555555555555555") == 48);
static_assert(CheckSum("9999999999999999") == 144);

constexpr std::string_view kInvalidText = "This is an invalid credit card number";
constexpr std::string_view kInvalidTitle = "Don't even try to use this";

// One row per CheckResult, in the enumeration's order.
constexpr std::array<CheckMessage, 4> kMessages{{
    {"You entered non-numeric characters into the text box. The credit card number must be "
     "introduced without spaces, dashes, slashes, etc.",
     kStyleCritical, "Error"},
    {kInvalidText, kStyleInformation, kInvalidTitle},
    {kInvalidText, kStyleInformation, kInvalidTitle},
    {"This is a valid credit card number", kStyleInformation, "Buy with this!!!"},
}};

static_assert(static_cast<std::size_t>(CheckResult::Valid) + 1 == kMessages.size());

}  // namespace

CheckResult CheckNumber(std::string_view text, const NumberSymbols& symbols) noexcept {
    // Sixteen digits pass the numeric test and the length test under any
    // symbols, so the common entry skips them: the steps in full take about
    // three times as long (bench/run.sh).
    if (text.size() == kCardLength && AllDigits(text)) {
        return CheckSum(text) % 10 == 0 ? CheckResult::Valid : CheckResult::Invalid;
    }

    if (!ReadsAsNumber(text, symbols)) return CheckResult::NonNumeric;
    // A text that reads as a number is valid UTF-8.
    if (!HasCardLength(text)) return CheckResult::WrongLength;
    // Sixteen characters, not all of them digits (sixteen digits took the
    // first return): a sign, a decimal or group symbol or an exponent has no
    // place in the sum.
    return CheckResult::NonNumeric;
}

CheckResult CheckNumber(std::string_view text) noexcept {
    return CheckNumber(text, UserNumberSymbols());
}

const CheckMessage& MessageFor(CheckResult result) noexcept {
    const auto row = static_cast<std::size_t>(result);
    return kMessages[row < kMessages.size() ? row : 0];
}

}  // namespace cardcheck
