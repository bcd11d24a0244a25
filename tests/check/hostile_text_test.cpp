// Entries no one should type but anyone can paste: bytes that are not
// UTF-8, NUL bytes, and a megabyte of one thing or another. Each gets one
// clear outcome, and a run that does not end is caught by the test timeout.
#include "check/cardcheck.h"
#include "check/number_scan.h"
#include "tests/support/pinned_symbols.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

namespace cardcheck {
namespace {

using namespace std::string_view_literals;

struct NamedSymbols {
    const char* name;
    NumberSymbols symbols;
};

constexpr NamedSymbols kPinnedSets[] = {
    {"en_US", pinned::kEnUs},
    {"de_DE", pinned::kDeDe},
    {"fr_FR", pinned::kFrFr},
    {"classic", pinned::kClassic},
};

struct NeverANumber {
    const char* label;
    std::string_view text;
};

void PrintTo(const NeverANumber& row, std::ostream* os) { *os << row.label; }

std::string LabelOf(const testing::TestParamInfo<NeverANumber>& info) { return info.param.label; }

class InvalidText : public testing::TestWithParam<NeverANumber> {};

// Each text is digits spoiled by the bytes named in its label, so nothing
// else about it keeps it from being a number. (A literal is closed after
// each \x escape, which would otherwise swallow the digits that follow.)
TEST_P(InvalidText, IsNonNumericUnderEveryPinnedSet) {
    const NeverANumber& row = GetParam();
    for (const NamedSymbols& set : kPinnedSets) {
        SCOPED_TRACE(set.name);
        EXPECT_FALSE(ReadsAsNumber(row.text, set.symbols));
        EXPECT_EQ(CheckNumber(row.text, set.symbols), CheckResult::NonNumeric);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Utf8, InvalidText,
    testing::Values(
        NeverANumber{"overlong_digit_one", "\xC0\xB1" "234567890123456"sv},
        NeverANumber{"overlong_nul", "4539451203\xC0\x80" "87356"sv},
        NeverANumber{"overlong_three_byte_digit", "\xE0\x80\xB1" "23"sv},
        NeverANumber{"overlong_decimal_point", "1\xC0\xAE" "5"sv},
        NeverANumber{"overlong_decimal_comma", "1\xC0\xAC" "5"sv},
        NeverANumber{"overlong_narrow_nbsp", "1\xF0\x82\x80\xAF" "234"sv},
        NeverANumber{"high_surrogate", "45394512\xED\xA0\x80" "3987356"sv},
        NeverANumber{"low_surrogate", "\xED\xB0\x80" "4539451203987356"sv},
        NeverANumber{"beyond_u10ffff", "4539\xF4\x90\x80\x80" "451203987356"sv},
        NeverANumber{"narrow_nbsp_cut_short", "1\xE2\x80" "234"sv},
        NeverANumber{"cut_short_at_the_end", "453945120398735\xE2\x80"sv},
        NeverANumber{"cut_short_alone", "\xE2\x80"sv},
        NeverANumber{"lone_continuation_byte", "4539451203987356\x80"sv},
        NeverANumber{"byte_ff", "\xFF"sv},
        NeverANumber{"byte_fe_in_sixteen", "4539451\xFE" "03987356"sv}),
    LabelOf);

INSTANTIATE_TEST_SUITE_P(
    Nul, InvalidText,
    testing::Values(
        NeverANumber{"alone", "\0"sv},
        NeverANumber{"in_sixteen", "4539451203\0" "87356"sv},
        NeverANumber{"after_sixteen_digits", "4539451203987356\0"sv},
        NeverANumber{"before_sixteen_digits", "\0" "4539451203987356"sv},
        NeverANumber{"after_a_blank", "4539451203987356 \0"sv}),
    LabelOf);

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

std::string Concatenated(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) text.append(piece);
    return text;
}

std::string Repeated(std::string_view piece, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) text += piece;
    return text;
}

// Bytes of every value, in no pattern, after one digit so that the scan
// does not stop at the first byte.
std::string Junk(std::size_t bytes) {
    std::string junk(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) junk[i] = static_cast<char>((i * 2654435761u) >> 13);
    junk[0] = '1';
    return junk;
}

// Each text is made only by the test that uses it, not by every process
// that CTest starts for one test of this program.
struct HugeText {
    const char* label;
    std::string (*make)();
    NamedSymbols set;
    CheckResult result;
};

void PrintTo(const HugeText& row, std::ostream* os) { *os << row.label << " under " << row.set.name; }

constexpr NamedSymbols kEnUs = kPinnedSets[0];
constexpr NamedSymbols kFrFr = kPinnedSets[2];

constexpr HugeText kHugeTexts[] = {
    {"digits", [] { return std::string(kMegabyte, '7'); }, kEnUs, CheckResult::WrongLength},
    {"digits_then_a_letter", [] { return Concatenated({std::string(kMegabyte, '7'), "x"}); }, kEnUs,
     CheckResult::NonNumeric},
    {"exponent_of_a_megabyte", [] { return Concatenated({"1e", std::string(kMegabyte, '7')}); }, kEnUs,
     CheckResult::WrongLength},
    {"blanks", [] { return std::string(kMegabyte, ' '); }, kEnUs, CheckResult::NonNumeric},
    {"tabs", [] { return std::string(kMegabyte, '\t'); }, kFrFr, CheckResult::NonNumeric},
    {"blanks_around_a_card_number",
     [] {
         const std::string blanks(kMegabyte / 2, ' ');
         return Concatenated({blanks, "4539451203987356", blanks});
     },
     kEnUs, CheckResult::WrongLength},
    {"en_us_groups", [] { return Concatenated({"1", Repeated(",234", kMegabyte)}); }, kEnUs,
     CheckResult::WrongLength},
    {"fr_fr_groups", [] { return Concatenated({"1", Repeated("\u202F234", kMegabyte)}); }, kFrFr,
     CheckResult::WrongLength},
    {"fr_fr_groups_cut_short",
     [] { return Concatenated({"1", Repeated("\u202F234", kMegabyte), "\xE2\x80"}); }, kFrFr,
     CheckResult::NonNumeric},
    {"signs", [] { return std::string(kMegabyte, '-'); }, kEnUs, CheckResult::NonNumeric},
    {"junk", [] { return Junk(kMegabyte); }, kEnUs, CheckResult::NonNumeric},
    {"junk", [] { return Junk(kMegabyte); }, kFrFr, CheckResult::NonNumeric},
    {"byte_ff", [] { return std::string(kMegabyte, '\xFF'); }, kEnUs, CheckResult::NonNumeric},
    {"continuation_bytes", [] { return std::string(kMegabyte, '\x80'); }, kFrFr, CheckResult::NonNumeric},
    {"nul_bytes", [] { return std::string(kMegabyte, '\0'); }, kEnUs, CheckResult::NonNumeric},
};

class MegabyteText : public testing::TestWithParam<HugeText> {};

TEST_P(MegabyteText, GetsOneClearOutcome) {
    const HugeText& row = GetParam();
    const std::string text = row.make();
    EXPECT_EQ(CheckNumber(text, row.set.symbols), row.result);
    EXPECT_EQ(ReadsAsNumber(text, row.set.symbols), row.result != CheckResult::NonNumeric);
}

INSTANTIATE_TEST_SUITE_P(Hostile, MegabyteText, testing::ValuesIn(kHugeTexts),
                         [](const testing::TestParamInfo<HugeText>& info) {
                             return std::string(info.param.label) + "_" + info.param.set.name;
                         });

}  // namespace
}  // namespace cardcheck
