// The check under the user's locale. CTest runs this program once per
// environment (see CMakeLists.txt), each naming in CCV_EXPECTED_SYMBOLS the
// row below that its locale variables must give.
#include "check/cardcheck.h"
#include "check/number_scan.h"
#include "tests/support/pinned_symbols.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace cardcheck {
namespace {

struct ExpectedSymbols {
    std::string_view name;
    NumberSymbols symbols;
};

constexpr ExpectedSymbols kRows[] = {
    {"classic", pinned::kClassic},
    {"fr_FR", {",", "\u202F"}},
    {"de_DE", {",", "."}},
    {"de_CH", {".", "\u2019"}},
    {"ps_AF", {"\u066B", "\u066C"}},
    {"bg_BG", {",", ""}},  // groups by three, but with no symbol
};

class UserLocale : public testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("CCV_EXPECTED_SYMBOLS");
        ASSERT_NE(name, nullptr) << "run through CTest, which names the expected symbols";
        for (const ExpectedSymbols& row : kRows) {
            if (row.name == name) expected_ = &row.symbols;
        }
        ASSERT_NE(expected_, nullptr) << "no row named " << name;
    }

    const NumberSymbols* expected_ = nullptr;
};

TEST_F(UserLocale, ReadsTheSymbolsOfTheNamedLocale) {
    const NumberSymbols& symbols = UserNumberSymbols();
    EXPECT_EQ(symbols.decimal, expected_->decimal);
    EXPECT_EQ(symbols.group, expected_->group);
    EXPECT_EQ(&UserNumberSymbols(), &symbols) << "read once";
}

TEST_F(UserLocale, ClassifiesUnderTheNamedLocale) {
    EXPECT_EQ(CheckNumber("4539451203987356"), CheckResult::Valid);
    EXPECT_EQ(CheckNumber("4539451203987357"), CheckResult::Invalid);
    EXPECT_EQ(CheckNumber("453945120398735"), CheckResult::WrongLength);
    EXPECT_EQ(CheckNumber("4539-4512-0398-7356"), CheckResult::NonNumeric);
    EXPECT_EQ(CheckNumber(""), CheckResult::NonNumeric);

    // A number written with this locale's symbols reads as one, and counts
    // as a number of the wrong length; at sixteen characters it is no card
    // number, since a symbol is not a digit.
    std::string grouped = "1";
    grouped.append(expected_->group).append("234").append(expected_->decimal).append("5");
    EXPECT_EQ(CheckNumber(grouped), CheckResult::WrongLength);
    std::string sixteen = "453945120398735";
    sixteen.append(expected_->decimal);
    EXPECT_EQ(CheckNumber(sixteen), CheckResult::NonNumeric);
}

}  // namespace
}  // namespace cardcheck
