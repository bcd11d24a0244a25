// The steps of the card number check, and the message of each outcome.
#include "cardcheck.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "digits.h"

namespace cardcheck {
namespace {

constexpr std::size_t kCardLength = 16;

// Whether valid UTF-8 text is sixteen code points long. A code point takes
// one to four bytes, so only texts of 16 to 64 bytes need counting.
constexpr bool HasCardLength(std::string_view text) noexcept {
    if (text.size() < kCardLength || text.size() > 4 * kCardLength) return false;
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count == kCardLength;
}
static_assert(HasCardLength("4\u202F53945120398735") && !HasCardLength("453945120398735"));

constexpr bool AllDigits(std::string_view text) noexcept {
    return detail::DigitRun(text) == text.size();
}

// A doubled digit with the digits of 10 to 18 added together (2 x d - 9).
constexpr std::array<int, 10> kDoubled = [] {
    std::array<int, 10> doubled{};
    for (int d = 0; d < 10; ++d) doubled[d] = 2 * d >= 10 ? 2 * d - 9 : 2 * d;
    return doubled;
}();
static_assert(kDoubled[5] == 1 && kDoubled[9] == 9);

// The sum as the steps state it: positions 1, 3, ..., 15 (counted from 1)
// are doubled and reduced, positions 2, 4, ..., 16 are taken as they are.
constexpr int PlainSum(std::string_view digits) noexcept {
    int sum = 0;
    for (std::size_t i = 0; i < kCardLength; i += 2) {
        sum += kDoubled[digits[i] - '0'] + (digits[i + 1] - '0');
    }
    return sum;
}

// The same sum on two 8-byte words at once. A doubled and reduced digit is
// 2d - 9 where d >= 5, so the sum is: all sixteen digits, plus the eight in
// odd positions (the low byte of each 16-bit lane, little-endian), minus 9
// for each of those eight that is 5 or more. Every byte total stays below
// 256, so one multiplication adds up the bytes of a word.
inline int WordSum(std::string_view digits) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kOddBytes = 0x00FF00FF00FF00FF;
    std::uint64_t lo, hi;
    std::memcpy(&lo, digits.data(), 8);
    std::memcpy(&hi, digits.data() + 8, 8);
    lo -= '0' * kOnes;
    hi -= '0' * kOnes;
    // d + 123 reaches the high bit exactly when d >= 5.
    const auto five_or_more = [](std::uint64_t d) { return ((d + 123 * kOnes) >> 7) & (kOnes & kOddBytes); };
    const auto add_bytes = [](std::uint64_t w) { return static_cast<int>((w * kOnes) >> 56); };
    const std::uint64_t all = lo + hi;
    const std::uint64_t odd = (lo & kOddBytes) + (hi & kOddBytes);
    return add_bytes(all) + add_bytes(odd) - 9 * add_bytes(five_or_more(lo) + five_or_more(hi));
}

constexpr int Sum(std::string_view digits) noexcept {
    static_assert(std::endian::native == std::endian::little, "WordSum reads little-endian words");
    return std::is_constant_evaluated() ? PlainSum(digits) : WordSum(digits);
}

static_assert(Sum("4539451203987356") == 80);
static_assert(Sum("4539451203987357") == 81);
static_assert(Sum("8888888888888888") == 120);
static_assert(Sum("5555555555555555") == 48);
static_assert(Sum("9999999999999999") == 144);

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

int CheckSum(std::string_view digits) noexcept {
    return digits.size() == kCardLength && AllDigits(digits) ? Sum(digits) : -1;
}

CheckResult CheckNumber(std::string_view text, const NumberSymbols& symbols) noexcept {
    // Sixteen ASCII digits pass the numeric test and the length test under
    // any symbols, so the common entry goes straight to the sum.
    if (text.size() == kCardLength && AllDigits(text)) {
        return Sum(text) % 10 == 0 ? CheckResult::Valid : CheckResult::Invalid;
    }
    if (!ReadsAsNumber(text, symbols)) return CheckResult::NonNumeric;
    // The text passed the numeric test, so it is valid UTF-8.
    if (!HasCardLength(text)) return CheckResult::WrongLength;
    // Sixteen code points that are all digits are sixteen bytes.
    // Sixteen code points that are not all digits: the fast path above
    // took every text of sixteen digits.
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
