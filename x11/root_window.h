// The X root window's properties, read before Qt opens the display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace x11 {

// The text of the root window's property `name` on the display that DISPLAY
// names, read on a connection of its own, which ends with the call: none
// where there is no display or the root window has no such property, empty
// where it is not text (8-bit STRING) or longer than `longest` bytes.
std::optional<std::string> RootWindowText(std::string_view name, std::uint32_t longest);

}  // namespace x11
