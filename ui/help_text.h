// The help window's text: how to work the mod-10 check through by hand.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace ui {

// Plain ASCII; every line, the last one included, ends with CR LF, so the
// box shows an empty line after the text.
inline constexpr std::string_view kHelpText =
    "Dividu's Credit Card Number Validator v1.0\r\n"
    "------------------------------------------\r\n"
    "\r\n"
    "This is a validator of credit card numbers \"I know that\" you tell me, yes\r\n"
    "but you ask \"How the hell this program works\". Ok, here's how:\r\n"
    "\r\n"
    "You look at a credit card number (or you made it up), and you wanna know\r\n"
    "if it'll be accepted in <insert the place>. Ok, enter the number into the\r\n"
    "text box (whitout any non-numeric character), and press validate, Hard?,\r\n"
    "ok, then do it yourself:\r\n"
    "\r\n"
    "1. Write down the number. (example: 4539 4512 0398 7356)\r\n"
    "\r\n"
    "2. Take the numbers of the odd positions (4-3-4-1-0-9-7-5) and multiply\r\n"
    "them by 2, and if one of them is two digit long, add the two digits. (4x2=8;\r\n"
    "3x2=6; 4x2=8; 1x2=2; 0x2=0; 9x2=18 -> 1+8=9; 7x2=14 -> 1+4=5;\r\n"
    "5x2=10 -> 1+0=1)\r\n"
    "\r\n"
    "3. Add this new values with the values of the numbers of the even positions\r\n"
    "together. (5+9+5+2+3+8+3+6+8+6+8+2+0+9+5+1=80)\r\n"
    "\r\n"
    "4. If the result is multiple of 10, then is valid.\r\n"
    "\r\n"
    "Please refer to the documentation included with this package.\r\n";

inline constexpr std::string_view kLineBreak = "\r\n";
inline constexpr std::size_t kHelpTextLines = 24;

namespace help_text_facts {

// The text with one line taken off the front of it.
constexpr std::string_view AfterLine(std::string_view text) {
    return text.substr(text.find(kLineBreak) + kLineBreak.size());
}

constexpr std::string_view Line(std::string_view text, std::size_t number) {
    for (; number > 1; --number) text = AfterLine(text);
    return text.substr(0, text.find(kLineBreak));
}

constexpr std::size_t LongestLine(std::string_view text) {
    std::size_t longest = 0;
    for (; !text.empty(); text = AfterLine(text)) longest = std::max(longest, text.find(kLineBreak));
    return longest;
}

// A CR or LF only as a pair, and no other control character.
constexpr bool OnlyPrintableAndLineBreaks(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' ? text.substr(i, 2) != kLineBreak
                      : c == '\n' ? i == 0 || text[i - 1] != '\r' : c < ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

constexpr bool NoTrailingBlank(std::string_view text) {
    for (std::size_t at = text.find(kLineBreak); at != std::string_view::npos;
         at = text.find(kLineBreak, at + 1)) {
        if (at > 0 && text[at - 1] == ' ') return false;
    }
    return true;
}

static_assert(kHelpText.size() == 1020);
static_assert(kHelpText.ends_with(kLineBreak));
static_assert(std::ranges::count(kHelpText, '\n') == kHelpTextLines);
static_assert(OnlyPrintableAndLineBreaks(kHelpText));
static_assert(NoTrailingBlank(kHelpText));
static_assert(Line(kHelpText, 1) == "Dividu's Credit Card Number Validator v1.0");
static_assert(Line(kHelpText, 2).size() == 42 &&
              std::ranges::all_of(Line(kHelpText, 2), [](char c) { return c == '-'; }));
static_assert(LongestLine(kHelpText) == 76 && Line(kHelpText, 15).size() == 76);
static_assert(Line(kHelpText, 3).empty() && Line(kHelpText, 6).empty() && Line(kHelpText, 11).empty() &&
              Line(kHelpText, 13).empty() && Line(kHelpText, 18).empty() &&
              Line(kHelpText, 21).empty() && Line(kHelpText, 23).empty());

}  // namespace help_text_facts
}  // namespace ui
