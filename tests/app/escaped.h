// Text as the tests' Python side prints it too: printable ASCII as it is,
// every other byte and the backslash as \xHH.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

inline std::string Escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            escaped += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            escaped += hex;
        }
    }
    return escaped;
}
