// The number symbols of the user's locale, read once.
#include <array>
#include <cstddef>
#include <cstdlib>
#include <locale>
#include <string>

#include "number_scan.h"

namespace cardcheck {
namespace {

// One symbol, UTF-8 encoded into fixed storage so that it lives as long as
// the program without owning heap memory.
class StoredSymbol {
public:
    // Encodes one UTF-32 code point; anything that is not a Unicode scalar
    // value (or NUL) leaves the symbol empty.
    void Assign(char32_t c) noexcept {
        size_ = 0;
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
        if (c < 0x80) {
            Put(c);
        } else if (c < 0x800) {
            Put(0xC0 | (c >> 6));
            Put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            Put(0xE0 | (c >> 12));
            Put(0x80 | ((c >> 6) & 0x3F));
            Put(0x80 | (c & 0x3F));
        } else {
            Put(0xF0 | (c >> 18));
            Put(0x80 | ((c >> 12) & 0x3F));
            Put(0x80 | ((c >> 6) & 0x3F));
            Put(0x80 | (c & 0x3F));
        }
    }

    std::string_view View() const noexcept { return {bytes_.data(), size_}; }

private:
    void Put(char32_t byte) noexcept { bytes_[size_++] = static_cast<char>(byte); }

    std::array<char, 4> bytes_{};
    std::size_t size_ = 0;
};

struct UserSymbols {
    StoredSymbol decimal;
    StoredSymbol group;
    bool read = false;  // false: the classic locale serves
};

// The name of the locale that the environment gives the number format, by
// the POSIX order: LC_ALL, then LC_NUMERIC, then LANG. Only this category is
// looked up, so a broken LANG does not hide a good LC_NUMERIC (std::locale("")
// would fail on any broken category).
const char* NumericLocaleName() noexcept {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

// The wide facet is read because it carries each symbol as one whole code
// point: the narrow facet cannot hold a multi-byte separator such as U+202F.
UserSymbols ReadUserSymbols() noexcept {
    UserSymbols user;
    try {
        const std::locale locale(std::locale::classic(), NumericLocaleName(), std::locale::numeric);
        const auto& punct = std::use_facet<std::numpunct<wchar_t>>(locale);
        user.decimal.Assign(static_cast<char32_t>(punct.decimal_point()));
        if (!punct.grouping().empty()) {
            user.group.Assign(static_cast<char32_t>(punct.thousands_sep()));
        }
    } catch (...) {
        // A locale that is named but not installed, or malformed, throws:
        // the classic locale serves instead.
        return user;
    }
    user.read = !user.decimal.View().empty();
    return user;
}

}  // namespace

const NumberSymbols& UserNumberSymbols() noexcept {
    static const UserSymbols user = ReadUserSymbols();
    // The views point into the static above, never into a temporary.
    static const NumberSymbols symbols =
        user.read ? NumberSymbols{user.decimal.View(), user.group.View()} : NumberSymbols{".", ""};
    return symbols;
}

}  // namespace cardcheck
