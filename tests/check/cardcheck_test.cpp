#include "check/cardcheck.h"
#include "tests/support/luhn_reference.h"
#include "tests/support/pinned_symbols.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace cardcheck {
namespace {

struct Outcome {
    const char* label;
    std::string_view text;
    CheckResult result;
};

void PrintTo(const Outcome& outcome, std::ostream* os) { *os << outcome.label; }

class CheckNumberOutcome : public testing::TestWithParam<Outcome> {};

TEST_P(CheckNumberOutcome, GivesTheResult) {
    const Outcome& o = GetParam();
    EXPECT_EQ(CheckNumber(o.text, pinned::kEnUs), o.result);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CheckNumberOutcome,
    testing::Values(
        Outcome{"empty", "", CheckResult::NonNumeric},
        Outcome{"three_letters", "abc", CheckResult::NonNumeric},
        Outcome{"example_with_a_letter", "4539451203X87356", CheckResult::NonNumeric},
        Outcome{"example_dashes", "4539-4512-0398-7356", CheckResult::NonNumeric},
        Outcome{"example_slashes", "4539/4512/0398/7356", CheckResult::NonNumeric},
        Outcome{"example_blanks", "4539 4512 0398 7356", CheckResult::NonNumeric},
        Outcome{"fifteen_digits", "453945120398735", CheckResult::WrongLength},
        Outcome{"seventeen_digits", "45394512039873560", CheckResult::WrongLength},
        Outcome{"three_digits", "123", CheckResult::WrongLength},
        Outcome{"sign_and_15_digits", "-453945120398735", CheckResult::NonNumeric},
        Outcome{"trailing_sign", "453945120398735+", CheckResult::NonNumeric},
        Outcome{"leading_blank", " 453945120398735", CheckResult::NonNumeric},
        Outcome{"decimal_point", "4539451203.87356", CheckResult::NonNumeric},
        Outcome{"group_separator", "4,539451203987356", CheckResult::WrongLength},
        Outcome{"group_in_16", "453,945120398735", CheckResult::NonNumeric},
        Outcome{"exponent_in_16", "45394512039873e5", CheckResult::NonNumeric},
        Outcome{"worked_example", "4539451203987356", CheckResult::Valid},
        Outcome{"last_digit_7", "4539451203987357", CheckResult::Invalid},
        Outcome{"sixteen_zeros", "0000000000000000", CheckResult::Valid},
        Outcome{"sixteen_eights", "8888888888888888", CheckResult::Valid},
        Outcome{"sixteen_fives", "5555555555555555", CheckResult::Invalid},
        Outcome{"sixteen_nines", "9999999999999999", CheckResult::Invalid}),
    [](const testing::TestParamInfo<Outcome>& info) { return std::string(info.param.label); });

TEST(CheckNumber, PublishedTestCardNumbersAreValid) {
    for (const std::string_view number :
         {"4111111111111111", "4012888888881881", "4242424242424242", "5555555555554444",
          "5105105105105100", "6011111111111117", "6011000990139424", "3530111333300000",
          "3566002020360505", "5200828282828210"}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(CheckNumber(number, pinned::kEnUs), CheckResult::Valid);
    }
}

TEST(CheckNumber, AgreesWithAnIndependentLuhnOnRandomNumbers) {
    std::mt19937_64 random(20261222);
    std::uniform_int_distribution<int> digit(0, 9);
    int valid = 0;
    for (int n = 0; n < 200000; ++n) {
        std::string number(16, '0');
        for (char& c : number) c = static_cast<char>('0' + digit(random));
        const bool expected = reference::PassesLuhnFromTheRight(number);
        valid += expected;
        ASSERT_EQ(CheckNumber(number, pinned::kEnUs),
                  expected ? CheckResult::Valid : CheckResult::Invalid)
            << number;
    }
    // About one number in ten passes; a sample with none would prove little.
    EXPECT_GT(valid, 15000);
}

// Any text of sixteen code points that is not sixteen ASCII digits: one
// character of the worked example replaced by each of these, at each place.
TEST(CheckNumber, SixteenCodePointsThatAreNotAllDigitsAreNonNumeric) {
    const std::string_view kExample = "4539451203987356";
    for (const std::string_view odd :
         {"+", "-", ".", ",", " ", "\t", "e", "E", "a", "/", "$", "\u00A0", "\u202F",
          "\u20AC", "\uFF11" /* fullwidth 1 */, "\u0661" /* Arabic-Indic 1 */,
          "\U0001D7CF" /* mathematical bold 1 */}) {
        for (const NumberSymbols& symbols : {pinned::kEnUs, pinned::kDeDe, pinned::kFrFr}) {
            for (std::size_t at = 0; at < kExample.size(); ++at) {
                std::string text(kExample);
                text.replace(at, 1, odd);
                SCOPED_TRACE(testing::Message() << "'" << odd << "' at " << at + 1);
                EXPECT_EQ(CheckNumber(text, symbols), CheckResult::NonNumeric);
            }
        }
    }
}

TEST(CheckNumber, LengthCountsCodePointsNotBytes) {
    // 15 digits and one three-byte group symbol: 16 code points, 18 bytes.
    EXPECT_EQ(CheckNumber("4\u202F53945120398735", pinned::kFrFr), CheckResult::NonNumeric);
    // 16 digits and one group symbol: 17 code points.
    EXPECT_EQ(CheckNumber("4\u202F539451203987356", pinned::kFrFr), CheckResult::WrongLength);
}

// The texts themselves are the table's; what the table must get right is
// which outcome shows which box.
TEST(MessageFor, EachOutcomeItsBox) {
    const CheckMessage& nonNumeric = MessageFor(CheckResult::NonNumeric);
    const CheckMessage& wrongLength = MessageFor(CheckResult::WrongLength);
    const CheckMessage& invalid = MessageFor(CheckResult::Invalid);
    const CheckMessage& valid = MessageFor(CheckResult::Valid);

    // Only a text that is no number at all is an error.
    EXPECT_EQ(nonNumeric.style, kStyleCritical);
    EXPECT_EQ(wrongLength.style, kStyleInformation);
    EXPECT_EQ(invalid.style, kStyleInformation);
    EXPECT_EQ(valid.style, kStyleInformation);
    // A number of the wrong length is as invalid as a wrong check digit.
    EXPECT_EQ(wrongLength.text, invalid.text);
    EXPECT_EQ(wrongLength.title, invalid.title);
    // The three boxes a user can tell apart.
    for (const CheckMessage* other : {&nonNumeric, &invalid}) {
        EXPECT_NE(valid.text, other->text);
        EXPECT_NE(valid.title, other->title);
    }
    EXPECT_NE(nonNumeric.text, invalid.text);
    EXPECT_NE(nonNumeric.title, invalid.title);
    for (const CheckMessage* message : {&nonNumeric, &wrongLength, &invalid, &valid}) {
        EXPECT_FALSE(message->text.empty());
        EXPECT_FALSE(message->title.empty());
    }
}

}  // namespace
}  // namespace cardcheck
