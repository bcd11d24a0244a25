// Fuzzes the XSETTINGS parser with whatever another client of the display
// could write as the property. Every input must get one answer, the same
// wherever its bytes lie in memory; the bytes that the format leaves unused
// and the serial must not matter, nor bytes after the last entry; and what
// is kept must read back the same once written again, in either byte order.
// A broken property names itself on stderr and aborts, so that libFuzzer
// keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/support/xsettings_property.h"
#include "x11/xsettings.h"

namespace {

using x11::ParseXSettings;
using x11::XSettings;
using x11::test::Order;
using x11::test::Property;

void Expect(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

XSettings Parsed(const std::vector<std::uint8_t>& bytes) { return ParseXSettings(bytes); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const XSettings settings = Parsed(bytes);

    // One byte further on, so that no read may count on the alignment.
    std::vector<std::uint8_t> shifted(size + 1);
    std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);
    Expect(ParseXSettings(std::span(shifted).subspan(1)) == settings, "a copy elsewhere in memory reads the same");

    if (size >= 1 && bytes[0] > 1) Expect(settings.empty(), "a byte order other than 0 and 1 keeps nothing");
    if (size >= 8) {
        std::vector<std::uint8_t> unused = bytes;
        for (std::size_t i = 1; i < 8; ++i) unused[i] = static_cast<std::uint8_t>(~unused[i]);
        Expect(Parsed(unused) == settings, "the header's unused bytes and the serial are not read");
    }
    for (const auto& [name, value] : settings) {
        Expect(name.find('\0') == std::string::npos, "a name ends at its first NUL");
        if (const auto* text = std::get_if<std::string>(&value)) {
            Expect(text->find('\0') == std::string::npos, "a string ends at its first NUL");
        }
    }
    if (settings.empty()) return 0;

    std::vector<std::uint8_t> longer = bytes;
    longer.insert(longer.end(), {0x00, 0x00, 0xFF, 0xFF, 0x01});
    Expect(Parsed(longer) == settings, "bytes after the last entry change nothing");
    for (const Order order : {Order::LeastSignificantFirst, Order::MostSignificantFirst}) {
        Property again(order);
        for (const auto& [name, value] : settings) again.setting(name, value);
        Expect(Parsed(again.bytes()) == settings, "what is kept reads back the same once written again");
    }
    return 0;
}
