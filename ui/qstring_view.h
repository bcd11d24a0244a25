// The fixed texts of the tables are UTF-8 string views; Qt wants QString.
#pragma once

#include <string_view>

#include <QString>

namespace ui {

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace ui
