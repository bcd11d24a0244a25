// The help window's text: how to work the mod-10 check through by hand.
#pragma once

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

}  // namespace ui
