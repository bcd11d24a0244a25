// Fuzzes the card number check and its numeric scanner. Every input must
// get one answer, the same each time and wherever the bytes lie in memory;
// the answer must agree with plain restatements of the rules (a strict
// UTF-8 decoder, the textbook mod-10 test, the scanner's grammar as a
// regular expression), and the scanner must keep the symmetries that its
// grammar promises, under each pinned symbol set and one with a multi-byte
// decimal symbol. A broken property names itself on stderr and aborts, so
// that libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "check/cardcheck.h"
#include "check/number_scan.h"
#include "tests/support/luhn_reference.h"
#include "tests/support/pinned_symbols.h"

namespace {

using cardcheck::CheckNumber;
using cardcheck::CheckResult;
using cardcheck::NumberSymbols;
using cardcheck::ReadsAsNumber;
using cardcheck::reference::PassesLuhnFromTheRight;

// A symbol as a regular expression that matches its bytes literally.
std::string Literal(std::string_view symbol) {
    std::string pattern = "(?:";
    for (const char c : symbol) {
        if (c == '.' || c == '+' || c == '-' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + ")";
}

// The scanner's grammar, restated as one regular expression for `symbols`.
std::regex Grammar(const NumberSymbols& symbols) {
    const std::string group = symbols.group.empty() ? "" : "(?:" + Literal(symbols.group) + "[0-9]+)*";
    const std::string decimal = Literal(symbols.decimal);
    const std::string mantissa = "(?:[0-9]+" + group + "(?:" + decimal + "[0-9]*)?|" + decimal + "[0-9]+)";
    const std::string exponent = "(?:[eE][+-]?[0-9]+)?";
    return std::regex("[ \t]*(?:[+-]?" + mantissa + exponent + "|" + mantissa + exponent + "[+-])[ \t]*");
}

struct SymbolSet {
    const char* name;
    NumberSymbols symbols;
    std::regex grammar;
};

SymbolSet Named(const char* name, const NumberSymbols& symbols) { return {name, symbols, Grammar(symbols)}; }

// None of the pinned sets has a decimal symbol of more than one byte;
// ps_AF's does (U+066B, with U+066C to group).
constexpr NumberSymbols kPsAfSymbols{"\u066B", "\u066C"};

const SymbolSet kSymbolSets[] = {
    Named("en_US", cardcheck::pinned::kEnUs),
    Named("de_DE", cardcheck::pinned::kDeDe),
    Named("fr_FR", cardcheck::pinned::kFrFr),
    Named("classic", cardcheck::pinned::kClassic),
    Named("ps_AF", kPsAfSymbols),
};
constexpr std::size_t kSets = std::size(kSymbolSets);
constexpr std::size_t kEnUs = 0;
constexpr std::size_t kClassic = 3;

// The regular expression engine recurses deeper the longer the text: longer
// texts are left to the other properties.
constexpr std::size_t kGrammarLimit = 256;

void Expect(bool holds, const char* property, const char* symbols) {
    if (holds) return;
    std::fprintf(stderr, "property broken under %s symbols: %s\n", symbols, property);
    std::abort();
}

// --- Plain restatements, deliberately naive -------------------------------

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool AllAsciiDigits(std::string_view text) {
    for (const char c : text) {
        if (!IsAsciiDigit(c)) return false;
    }
    return true;
}

// The code points of strict UTF-8 (no overlong form, no surrogate, nothing
// above U+10FFFF, nothing truncated), or nothing if the text is not UTF-8.
std::optional<std::size_t> CountCodePoints(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        std::uint32_t value;
        std::uint32_t smallest;
        if (lead < 0x80) {
            length = 1, value = lead, smallest = 0;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            length = 2, value = lead & 0x1F, smallest = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3, value = lead & 0x0F, smallest = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            length = 4, value = lead & 0x07, smallest = 0x10000;
        } else {
            return std::nullopt;
        }
        if (text.size() - i < length) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            value = value << 6 | (next & 0x3F);
        }
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return std::nullopt;
        }
        i += length;
        ++count;
    }
    return count;
}

// The outcome, rebuilt from the scanner's answer and the rules above.
CheckResult ExpectedResult(std::string_view text, bool reads) {
    if (!reads) return CheckResult::NonNumeric;
    if (CountCodePoints(text) != 16u) return CheckResult::WrongLength;
    if (!AllAsciiDigits(text)) return CheckResult::NonNumeric;
    return PassesLuhnFromTheRight(text) ? CheckResult::Valid : CheckResult::Invalid;
}

// Valid and Invalid differ only by the sum; the other outcomes by the text's shape.
int Shape(CheckResult result) {
    return result == CheckResult::Invalid ? int(CheckResult::Valid) : int(result);
}

std::string Joined(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string out;
    out.reserve(a.size() + b.size() + c.size());
    return out.append(a).append(b).append(c);
}

std::string Replaced(std::string_view text, char (*map)(char)) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) out += map(c);
    return out;
}

char RotateDigit(char c) { return IsAsciiDigit(c) ? static_cast<char>('0' + (c - '0' + 7) % 10) : c; }

// en_US text written with other symbols: "," becomes the group symbol and
// "." the decimal one.
std::string FromEnUs(std::string_view text, const NumberSymbols& to) {
    std::string out;
    for (const char c : text) {
        if (c == ',') {
            out += to.group;
        } else if (c == '.') {
            out += to.decimal;
        } else {
            out += c;
        }
    }
    return out;
}

// Whether FromEnUs can be undone on `text`: no symbol of `to` occurs in it
// already, unless the mapping replaces every occurrence of it.
bool MapsBackToEnUs(std::string_view text, const NumberSymbols& to) {
    if (to.group.empty()) return false;
    for (const std::string_view symbol : {to.decimal, to.group}) {
        if (symbol != "," && symbol != "." && text.find(symbol) != std::string_view::npos) return false;
    }
    return true;
}

// Whether `c` can occur in a text that reads as a number under `symbols`.
bool InAlphabet(char c, const NumberSymbols& symbols) {
    return IsAsciiDigit(c) || c == ' ' || c == '\t' || c == '+' || c == '-' || c == 'e' || c == 'E' ||
           symbols.decimal.find(c) != std::string_view::npos ||
           symbols.group.find(c) != std::string_view::npos;
}

bool HasSymbolByte(std::string_view text) {
    for (const SymbolSet& set : kSymbolSets) {
        for (const char c : text) {
            if (set.symbols.decimal.find(c) != std::string_view::npos ||
                set.symbols.group.find(c) != std::string_view::npos) {
                return true;
            }
        }
    }
    return false;
}

// --- Properties ------------------------------------------------------------

// What must hold for one text under one set; returns the scanner's answer.
bool CheckOneText(std::string_view text, const SymbolSet& set) {
    const NumberSymbols& s = set.symbols;
    const bool reads = ReadsAsNumber(text, s);
    const CheckResult result = CheckNumber(text, s);

    Expect(result >= CheckResult::NonNumeric && result <= CheckResult::Valid,
           "CheckNumber gives one of the four outcomes", set.name);
    Expect(ReadsAsNumber(text, s) == reads && CheckNumber(text, s) == result,
           "the same text gives the same answer twice", set.name);

    // One byte further on, so that word-at-a-time reads see other alignments.
    const std::string shifted = Joined(" ", text);
    const std::string_view moved = std::string_view(shifted).substr(1);
    Expect(ReadsAsNumber(moved, s) == reads && CheckNumber(moved, s) == result,
           "a copy elsewhere in memory gives the same answer", set.name);

    if (text.size() <= kGrammarLimit) {
        Expect(reads == std::regex_match(text.begin(), text.end(), set.grammar),
               "the scanner matches the grammar written as a regular expression", set.name);
    }
    const std::optional<std::size_t> code_points = CountCodePoints(text);
    if (!code_points) {
        Expect(!reads, "a text that is not UTF-8 never reads as a number", set.name);
    }
    if (!text.empty() && AllAsciiDigits(text)) {
        Expect(reads, "a run of ASCII digits always reads as a number", set.name);
    }
    if (code_points == 16u && !AllAsciiDigits(text)) {
        Expect(result == CheckResult::NonNumeric,
               "16 code points that are not all ASCII digits are NonNumeric", set.name);
    }
    if (text.size() == 16 && AllAsciiDigits(text)) {
        Expect(result == (PassesLuhnFromTheRight(text) ? CheckResult::Valid : CheckResult::Invalid),
               "16 ASCII digits are Valid exactly when the plain mod-10 sum is", set.name);
    }
    Expect(result == ExpectedResult(text, reads),
           "CheckNumber is the numeric test, then length 16, then digits, then mod-10", set.name);
    for (const char c : text) {
        if (!InAlphabet(c, s)) {
            Expect(!reads, "a byte outside digits, blanks, signs, e, E and the symbols fails", set.name);
            break;
        }
    }
    return reads;
}

// Relations between a text and texts made from it, under one set.
void CheckRelations(std::string_view text, const SymbolSet& set, bool reads) {
    const NumberSymbols& s = set.symbols;
    for (const char* blank : {" ", "\t"}) {
        Expect(ReadsAsNumber(Joined(blank, text), s) == reads, "a leading blank changes nothing", set.name);
        Expect(ReadsAsNumber(Joined(text, blank), s) == reads, "a trailing blank changes nothing", set.name);
        Expect(ReadsAsNumber(Joined(blank, text, blank), s) == reads, "blanks around change nothing",
               set.name);
    }
    for (const char* sign : {"+", "-"}) {
        if (ReadsAsNumber(Joined(sign, text), s)) {
            Expect(reads, "a number stays one without its leading sign", set.name);
        }
        if (ReadsAsNumber(Joined(text, sign), s)) {
            Expect(reads, "a number stays one without its trailing sign", set.name);
        }
    }
    const std::string rotated = Replaced(text, RotateDigit);
    Expect(ReadsAsNumber(rotated, s) == reads, "which digits they are does not matter to the scanner",
           set.name);
    Expect(Shape(CheckNumber(rotated, s)) == Shape(CheckNumber(text, s)),
           "changing digits changes at most Valid to Invalid or back", set.name);
}

void CheckAcrossSets(std::string_view text, const bool (&reads)[kSets]) {
    const bool en = reads[kEnUs];
    if (!HasSymbolByte(text)) {
        for (std::size_t i = 0; i < kSets; ++i) {
            Expect(reads[i] == en, "a text without symbol bytes reads the same under every set",
                   kSymbolSets[i].name);
        }
    }
    for (const SymbolSet& set : kSymbolSets) {
        if (MapsBackToEnUs(text, set.symbols)) {
            Expect(ReadsAsNumber(FromEnUs(text, set.symbols), set.symbols) == en,
                   "en_US text with these symbols put in reads as it did under en_US", set.name);
        }
    }
    if (text.find(',') == std::string_view::npos) {
        Expect(reads[kClassic] == en, "without ',' the classic and en_US sets read alike",
               kSymbolSets[kClassic].name);
    }
}

// The input's bytes turned into digits: a number at any length, a card
// number at sixteen.
void CheckDigitRun(std::string_view text) {
    if (text.empty()) return;
    const std::string digits =
        Replaced(text, [](char c) { return static_cast<char>('0' + static_cast<unsigned char>(c) % 10); });
    CheckResult expected = CheckResult::WrongLength;
    if (digits.size() == 16) {
        expected = PassesLuhnFromTheRight(digits) ? CheckResult::Valid : CheckResult::Invalid;
    }
    for (const SymbolSet& set : kSymbolSets) {
        Expect(ReadsAsNumber(digits, set.symbols), "a run of ASCII digits always reads as a number",
               set.name);
        Expect(CheckNumber(digits, set.symbols) == expected,
               "digits are WrongLength unless there are 16, then mod-10 decides", set.name);
    }
}

void CheckUserLocale(std::string_view text) {
    const NumberSymbols& user = cardcheck::UserNumberSymbols();
    Expect(&cardcheck::UserNumberSymbols() == &user, "the user's symbols are read once", "the user's");
    Expect(CheckNumber(text) == ExpectedResult(text, ReadsAsNumber(text, user)),
           "CheckNumber under the user's locale follows the same steps", "the user's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool reads[kSets];
    for (std::size_t i = 0; i < kSets; ++i) {
        reads[i] = CheckOneText(text, kSymbolSets[i]);
        CheckRelations(text, kSymbolSets[i], reads[i]);
    }
    CheckAcrossSets(text, reads);
    CheckDigitRun(text);
    CheckUserLocale(text);
    return 0;
}
