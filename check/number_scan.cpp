// The numeric test: does a whole text read as one number under given symbols.
#include "number_scan.h"

#include <cstddef>

namespace cardcheck {
namespace {

constexpr bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }
constexpr bool IsSign(char c) noexcept { return c == '+' || c == '-'; }

// A cursor over the text; each Take* consumes what it matches and says
// whether it matched anything.
class Scanner {
public:
    constexpr explicit Scanner(std::string_view text) noexcept : rest_(text) {}

    constexpr bool AtEnd() const noexcept { return rest_.empty(); }

    constexpr bool TakeIf(bool (*matches)(char)) noexcept {
        if (rest_.empty() || !matches(rest_.front())) return false;
        rest_.remove_prefix(1);
        return true;
    }

    constexpr void SkipBlanks() noexcept {
        std::size_t n = 0;
        while (n < rest_.size() && IsBlank(rest_[n])) ++n;
        rest_.remove_prefix(n);
    }

    constexpr bool TakeDigits() noexcept {
        std::size_t n = 0;
        while (n < rest_.size() && IsDigit(rest_[n])) ++n;
        rest_.remove_prefix(n);
        return n > 0;
    }

    constexpr bool TakeSymbol(std::string_view symbol) noexcept {
        if (symbol.empty() || !rest_.starts_with(symbol)) return false;
        rest_.remove_prefix(symbol.size());
        return true;
    }

    // A group symbol counts only when a digit follows it.
    constexpr bool TakeGroupBeforeDigit(std::string_view group) noexcept {
        if (group.empty() || !rest_.starts_with(group)) return false;
        if (rest_.size() == group.size() || !IsDigit(rest_[group.size()])) return false;
        rest_.remove_prefix(group.size());
        return true;
    }

private:
    std::string_view rest_;
};

constexpr bool TakeMantissa(Scanner& s, const NumberSymbols& symbols) noexcept {
    if (s.TakeDigits()) {
        // The decimal symbol is tried first, so that it wins where a
        // locale's two symbols are the same.
        for (;;) {
            if (s.TakeSymbol(symbols.decimal)) {
                s.TakeDigits();
                return true;
            }
            if (!s.TakeGroupBeforeDigit(symbols.group)) return true;
            s.TakeDigits();
        }
    }
    return s.TakeSymbol(symbols.decimal) && s.TakeDigits();
}

constexpr bool IsExponentMark(char c) noexcept { return c == 'e' || c == 'E'; }

constexpr bool TakeExponent(Scanner& s) noexcept {
    if (!s.TakeIf(IsExponentMark)) return true;  // optional: absent is fine
    s.TakeIf(IsSign);
    return s.TakeDigits();
}

constexpr bool Reads(std::string_view text, const NumberSymbols& symbols) noexcept {
    Scanner s(text);
    s.SkipBlanks();
    const bool leading_sign = s.TakeIf(IsSign);
    if (!TakeMantissa(s, symbols) || !TakeExponent(s)) return false;
    if (!leading_sign) s.TakeIf(IsSign);
    s.SkipBlanks();
    return s.AtEnd();
}

constexpr NumberSymbols kEnUs{".", ","};
static_assert(Reads("4539451203987356", kEnUs));
static_assert(Reads(" -1,234.5e-3 ", kEnUs));
static_assert(!Reads("", kEnUs));
static_assert(!Reads("4539-4512-0398-7356", kEnUs));
static_assert(!Reads("4539/4512/0398/7356", kEnUs));
static_assert(!Reads("+1-", kEnUs));

}  // namespace

bool ReadsAsNumber(std::string_view text, const NumberSymbols& symbols) noexcept {
    return Reads(text, symbols);
}

}  // namespace cardcheck
