// The textbook mod-10 test, counted from the right, for tests to hold the
// check against: written plainly and on purpose unlike the check's own sum.
#pragma once

#include <string_view>

namespace cardcheck::reference {

// Every second digit, starting with the one before the check digit, is
// doubled; a doubled value of two digits counts as their sum.
inline bool PassesLuhnFromTheRight(std::string_view digits) {
    int sum = 0;
    bool doubled = false;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int d = *it - '0';
        if (doubled) {
            d *= 2;
            if (d > 9) d = d / 10 + d % 10;
        }
        sum += d;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

}  // namespace cardcheck::reference
