// ASCII digit tests shared by the scanner and the check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace cardcheck::detail {

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Whether eight bytes are all ASCII digits, tested at once: a byte below '0'
// borrows into its high bit, one above '9' carries into it.
inline bool EightDigits(const char* bytes) noexcept {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return (((word + 0x4646464646464646) | (word - 0x3030303030303030)) & 0x8080808080808080) == 0;
}

// The length of the run of ASCII digits at the start of `text`.
constexpr std::size_t DigitRun(std::string_view text) noexcept {
    std::size_t n = 0;
    if (!std::is_constant_evaluated()) {
        while (n + 8 <= text.size() && EightDigits(text.data() + n)) n += 8;
    }
    while (n < text.size() && IsDigit(text[n])) ++n;
    return n;
}

static_assert(DigitRun("0123456789x") == 10 && DigitRun("") == 0 && DigitRun("/") == 0);

}  // namespace cardcheck::detail
