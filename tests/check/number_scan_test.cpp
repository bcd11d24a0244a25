/*
 * Pins down which texts ReadsAsNumber takes for a number when the decimal and group symbols are
 * handed to it. A table run under three symbol sets covers signs, blanks, grouping, exponents and
 * broken UTF-8. Separate tests cover very long runs of digits, and symbol sets whose two symbols
 * are equal or that have no group symbol. Each call gets its symbols as an argument, so the tests
 * share no state and can run in any order.
 */
#include "check/cardcheck.h"
#include "check/number_scan.h"
#include "tests/support/pinned_symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace cardcheck {
namespace {

// Rows fill these fields by position, so reordering the flags would silently swap what the locales
// are expected to answer.
struct Reading {
    std::string_view text;
    bool en_us;
    bool de_de;
    bool fr_fr;
};

// What the numeric test answers for each text under the three pinned sets.
constexpr Reading kReadings[] = {
    {"0", true, true, true},
    {"4539451203987356", true, true, true},
    {"123456789012345678901234567890", true, true, true},
    {"", false, false, false},
    {" ", false, false, false},
    {"abc", false, false, false},
    {"12a", false, false, false},
    {"4539-4512-0398-7356", false, false, false},
    {"4539/4512/0398/7356", false, false, false},
    {"-12", true, true, true},
    {"12-", true, true, true},
    {"+12", true, true, true},
    {"-12-", false, false, false},
    {"+-12", false, false, false},
    {"-", false, false, false},
    {"  12  ", true, true, true},
    {"\t12", true, true, true},
    {"1 2", false, false, false},
    {"1,234", true, true, true},  // en: grouping; de, fr: decimal comma
    {"1,234.5", true, false, false},
    {"1.234,5", false, true, false},
    {"1\u202F234,5", false, false, true},
    {"1\u00A0234", false, false, false},
    {"1,,234", false, false, false},
    {",234", false, true, true},  // a group symbol cannot lead
    {"1,", false, true, true},
    {".5", true, false, false},
    {"5.", true, false, false},
    {"1.2.3", false, true, false},
    {"1e5", true, true, true},
    {"1E-5", true, true, true},
    {"-1.5e+3", true, true, false},  // de: "1.5" groups
    {"e5", false, false, false},
    {"1e", false, false, false},
    {"1e5e5", false, false, false},
    {"$12", false, false, false},
    {"\uFF11\uFF12", false, false, false},
    {"\xFF", false, false, false},
    {"\xE2\x80", false, false, false},
};

TEST(ReadsAsNumber, FollowsTheGrammarUnderEachPinnedLocale) {
    for (const Reading& r : kReadings) {
        // EXPECT lets the loop go on after a mismatch, so the trace is what ties each failure to
        // its row.
        SCOPED_TRACE(testing::Message() << "text '" << r.text << "'");
        EXPECT_EQ(ReadsAsNumber(r.text, pinned::kEnUs), r.en_us) << "en_US";
        EXPECT_EQ(ReadsAsNumber(r.text, pinned::kDeDe), r.de_de) << "de_DE";
        EXPECT_EQ(ReadsAsNumber(r.text, pinned::kFrFr), r.fr_fr) << "fr_FR";
    }
}

TEST(ReadsAsNumber, AnyRunOfDigitsPassesAtAnyLength) {
    // Forty nines overflow a 64-bit integer and a thousand overflow a double, so a scan that
    // converted the text to either would fail here.
    for (const std::size_t length : {1u, 15u, 16u, 17u, 40u, 1000u, 1u << 20}) {
        SCOPED_TRACE(length);
        const std::string digits(length, '9');
        EXPECT_TRUE(ReadsAsNumber(digits, pinned::kClassic));
        EXPECT_TRUE(ReadsAsNumber(digits, pinned::kFrFr));
    }
}

TEST(ReadsAsNumber, EqualSymbolsReadAsDecimal) {
    // With the comma as decimal, "1,5" passes and the second comma of "1,2,3" is one too many;
    // read as a group symbol it would pass, as "1.2.3" does under de_DE.
    constexpr NumberSymbols kSame{",", ","};
    EXPECT_TRUE(ReadsAsNumber("1,5", kSame));
    EXPECT_FALSE(ReadsAsNumber("1,2,3", kSame));
}

TEST(ReadsAsNumber, NoGroupSymbolMeansNoGrouping) {
    // The same text passes under en_US in the table, where the comma groups.
    EXPECT_FALSE(ReadsAsNumber("1,234", pinned::kClassic));
    EXPECT_TRUE(ReadsAsNumber("1.5", pinned::kClassic));
}

}  // namespace
}  // namespace cardcheck
