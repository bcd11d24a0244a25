// ParseXSettings against properties written here, in both byte orders:
// what GDK 3.24 keeps of each, and nothing where GDK keeps nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/xsettings_property.h"
#include "x11/xsettings.h"

namespace {

using x11::ParseXSettings;
using x11::XSettingColour;
using x11::XSettings;

using x11::test::Order;
using x11::test::Property;

// Feeds hand-made properties to ParseXSettings and compares the settings that come back. One test
// uses literal bytes, one a table of cases and one a property cut at each length, and these three
// cover both byte orders; the last test varies only the byte that names the order. Apart from the
// literal bytes, properties come from the Property builder, which is given an Order first and
// yields its bytes last. An empty result stands both for a refused property and for one with
// nothing to keep, so the tests cannot tell these apart.
constexpr Order kOrders[] = {Order::LeastSignificantFirst, Order::MostSignificantFirst};

const char* Named(Order order) {
    return order == Order::MostSignificantFirst ? "most significant byte first" : "least significant byte first";
}

XSettings Parsed(const std::vector<std::uint8_t>& bytes) { return ParseXSettings(bytes); }

// Text for failure messages only. The last branch takes whatever is neither integer nor string to
// be a colour, so a further alternative in the variant would make std::get throw until it gets a
// branch here.
std::string Printed(const XSettings& settings) {
    std::string out;
    for (const auto& [name, value] : settings) {
        out += name + "=";
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            out += std::to_string(*number);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            // The quotes make an empty string visible as "" in the message. The bytes are not
            // escaped, so a value that is not UTF-8 reaches the test output raw.
            out += '"' + *text + '"';
        } else {
            const auto& c = std::get<XSettingColour>(value);
            out += "rgba(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) +
                   "," + std::to_string(c.alpha) + ")";
        }
        out += "; ";
    }
    return out.empty() ? "(none)" : out;
}

// Written byte by byte, so that a fault that the parser shares with the
// builder above still shows: Gtk/FontName "Sans 10" and Xft/DPI 98304.
TEST(ParseXSettings, ReadsTheBytesAsManagersWriteThem) {
    // The header takes 12 bytes: byte order and padding, serial 2, count 2. The first entry has
    // type 1 and a name of 0x0C = 12 bytes, which needs no padding, then a zero serial, length 7
    // and "Sans 10" with one byte of padding. The second has type 0 and a name of 7 bytes padded
    // to 8, so the five zeros after "DPI" are one of padding and four of serial. The value 00 80
    // 01 00 is 0x00018000 = 98304.
    const std::vector<std::uint8_t> least_first = {
        0x00, 0, 0, 0, 0x02, 0, 0, 0, 0x02, 0, 0, 0,
        0x01, 0, 0x0C, 0x00, 'G', 't', 'k', '/', 'F', 'o', 'n', 't', 'N', 'a', 'm', 'e', 0, 0, 0, 0,
        0x07, 0, 0, 0, 'S', 'a', 'n', 's', ' ', '1', '0', 0,
        0x00, 0, 0x07, 0x00, 'X', 'f', 't', '/', 'D', 'P', 'I', 0, 0, 0, 0, 0,
        0x00, 0x80, 0x01, 0x00};
    // The same property, with only the numbers of more than one byte turned round; names, text,
    // padding and the single-byte types stay where they were.
    const std::vector<std::uint8_t> most_first = {
        0x01, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0x02,
        0x01, 0, 0x00, 0x0C, 'G', 't', 'k', '/', 'F', 'o', 'n', 't', 'N', 'a', 'm', 'e', 0, 0, 0, 0,
        0, 0, 0, 0x07, 'S', 'a', 'n', 's', ' ', '1', '0', 0,
        0x00, 0, 0x00, 0x07, 'X', 'f', 't', '/', 'D', 'P', 'I', 0, 0, 0, 0, 0,
        0x00, 0x01, 0x80, 0x00};
    const XSettings expected = {{"Gtk/FontName", std::string("Sans 10")}, {"Xft/DPI", 98304}};
    EXPECT_EQ(Parsed(least_first), expected) << Printed(Parsed(least_first));
    EXPECT_EQ(Parsed(most_first), expected) << Printed(Parsed(most_first));
}

struct Case {
    const char* label;
    // Takes the order as an argument so that one row serves both byte orders against the same
    // expected settings.
    std::function<Property(Order)> property;
    XSettings expected;
};

// Must stay above kCases: the rows copy it while they are initialised, and objects in one source
// file are initialised in the order they are defined.
const XSettings kNone;
// Four different channels, so that swapping any two shows; 0x1234 and 0xABCD also change when
// their bytes are read in the wrong order.
constexpr XSettingColour kColour{0x1234, 0xABCD, 0x0000, 0xFFFF};

// An unknown name or type costs only its own entry, while a repeated known name, or a count or
// length that runs past the end, costs the whole property. "Sans 10" is 7 bytes, 8 with padding,
// so a claimed length of 9 is the first that does not fit. Rounding 0xFFFFFFFF up to a multiple of
// four in 32 bits wraps to 0, which would pass a bounds check made after the rounding; 0xFFFFFFFC
// is a multiple already and stays huge.
const Case kCases[] = {
    {"no entries", [](Order o) { return Property(o); }, kNone},
    {"an integer, a string and a colour",
     [](Order o) {
         return Property(o)
             .integer("Net/DoubleClickTime", 400)
             .string("Net/ThemeName", "Adwaita-dark")
             .colour("Gtk/ColorScheme", kColour);
     },
     {{"Net/DoubleClickTime", 400}, {"Net/ThemeName", std::string("Adwaita-dark")}, {"Gtk/ColorScheme", kColour}}},
    {"integers keep their sign and their extremes",
     [](Order o) {
         // The bytes of -1 are the same in either order, so the extremes do the work: INT32_MIN
         // read the wrong way round is 128, and INT32_MAX is -129.
         return Property(o).integer("Xft/DPI", -1).integer("Xft/Hinting", INT32_MIN).integer("Xft/Antialias",
                                                                                            INT32_MAX);
     },
     {{"Xft/DPI", -1}, {"Xft/Hinting", INT32_MIN}, {"Xft/Antialias", INT32_MAX}}},
    {"strings of every length modulo four, and an empty one",
     [](Order o) {
         // Lengths 12, 1, 2, 3 and 0 need 0, 3, 2, 1 and 0 bytes of padding. Each of the first
         // four strings has an entry after it, so a wrong padding would put the parser off the
         // start of the next one.
         return Property(o)
             .string("Gtk/FontName", "Cantarell 11")
             .string("Net/ThemeName", "A")
             .string("Net/IconThemeName", "Ab")
             .string("Gtk/KeyThemeName", "Abc")
             .string("Gtk/Modules", "");
     },
     {{"Gtk/FontName", std::string("Cantarell 11")},
      {"Net/ThemeName", std::string("A")},
      {"Net/IconThemeName", std::string("Ab")},
      {"Gtk/KeyThemeName", std::string("Abc")},
      {"Gtk/Modules", std::string()}}},
    {"a string is kept up to its first NUL, and its bytes as they are",
     [](Order o) {
         // The explicit 13 counts the NUL; without it the view would end at "Sans" and the case
         // would test nothing. The second value mixes valid UTF-8 with the bytes E9 and FF, which
         // are not, to show that nothing is converted or rejected.
         return Property(o)
             .string("Gtk/FontName", std::string_view("Sans\0Serif 30", 13))
             .string("Net/ThemeName", "\xC3\xA9t\xE9\xFF");
     },
     {{"Gtk/FontName", std::string("Sans")}, {"Net/ThemeName", std::string("\xC3\xA9t\xE9\xFF")}}},
    {"a name is read up to its first NUL",
     [](Order o) { return Property(o).string(std::string_view("Gtk/FontName\0Bold", 17), "Sans 12"); },
     {{"Gtk/FontName", std::string("Sans 12")}}},
    {"a NUL inside a name can make a known name twice",
     [](Order o) {
         // The second name is 13 bytes long with its NUL. Cut there, it equals the first, so names
         // have to be compared after the cut and not as they are stored.
         return Property(o).string("Gtk/FontName", "Sans 12").string(std::string_view("Gtk/FontName\0", 13), "X");
     },
     kNone},
    {"names that GDK does not know are dropped, the rest kept",
     [](Order o) {
         // Names match exactly: a trailing blank, lower case or an empty name makes an entry
         // unknown. The known entries come after the dropped ones, so the parser has to step over
         // each dropped value by its right length to reach them.
         return Property(o)
             .string("Net/FallbackIconTheme", "gnome")
             .integer("Xft/lcdfilter", 1)
             .string("Gtk/FontName ", "trailing blank")
             .string("gtk/fontname", "lower case")
             .string("", "no name")
             .string("Gtk/FontName", "Noto Sans 10")
             .integer("Gdk/UnscaledDPI", 98304)
             .integer("Gdk/WindowScalingFactor", 2);
     },
     {{"Gtk/FontName", std::string("Noto Sans 10")}, {"Gdk/UnscaledDPI", 98304}, {"Gdk/WindowScalingFactor", 2}}},
    {"a known name twice refuses the whole property",
     [](Order o) { return Property(o).string("Net/ThemeName", "Adwaita").string("Net/ThemeName", "Adwaita"); },
     kNone},
    {"a known name twice, of two types",
     [](Order o) { return Property(o).integer("Gtk/FontName", 1).colour("Gtk/FontName", kColour); }, kNone},
    {"a known name twice, the second of a type GDK skips",
     [](Order o) { return Property(o).integer("Xft/DPI", 98304).ofType(3, "Xft/DPI"); }, kNone},
    {"a skipped type is no first entry of its name",
     [](Order o) { return Property(o).ofType(3, "Xft/DPI").ofType(255, "Xft/DPI").integer("Xft/DPI", 98304); },
     {{"Xft/DPI", 98304}}},
    {"an unknown name twice is no duplicate",
     [](Order o) {
         // The check for duplicates covers known names only, so these two entries are dropped
         // without refusing the font name after them.
         return Property(o)
             .string("Net/FallbackIconTheme", "gnome")
             .string("Net/FallbackIconTheme", "gnome")
             .string("Gtk/FontName", "Sans 9");
     },
     {{"Gtk/FontName", std::string("Sans 9")}}},
    {"an entry of an unknown type has no value: the next entry follows its serial",
     [](Order o) {
         // If the parser took some bytes as the value of a skipped entry, it would eat into the
         // next entry and lose Net/CursorBlink. Its value of 0 also has to come back as a setting,
         // not as a missing one.
         return Property(o).ofType(3, "Net/ThemeName").ofType(0x80, "Vendor/Thing").integer("Net/CursorBlink", 0);
     },
     {{"Net/CursorBlink", 0}}},
    {"entries after the count are not read",
     [](Order o) { return Property(o).integer("Net/CursorBlink", 1).integer("Net/CursorBlink", 0).claiming(1); },
     {{"Net/CursorBlink", 1}}},
    {"a count beyond the entries refuses the property",
     [](Order o) { return Property(o).integer("Net/CursorBlink", 1).claiming(2); }, kNone},
    {"a count of 2^32 - 1",
     [](Order o) { return Property(o).integer("Net/CursorBlink", 1).claiming(0xFFFFFFFF); }, kNone},
    {"a string longer than the property",
     [](Order o) { return Property(o).stringClaiming("Gtk/FontName", 9, "Sans 10"); }, kNone},
    {"a string length that padding overflows",
     [](Order o) { return Property(o).stringClaiming("Gtk/FontName", 0xFFFFFFFF, "Sans 10"); }, kNone},
    {"the longest string length that padding does not overflow",
     [](Order o) { return Property(o).stringClaiming("Gtk/FontName", 0xFFFFFFFC, "Sans 10"); }, kNone},
    {"a string length of 2^31 - 1",
     [](Order o) { return Property(o).stringClaiming("Gtk/FontName", 0x7FFFFFFF, "Sans 10"); }, kNone},
    {"a bad value under an unknown name still refuses the property",
     [](Order o) { return Property(o).string("Gtk/FontName", "Sans").stringClaiming("Vendor/Font", 1000, ""); },
     kNone},
    {"the serial is not read",
     [](Order o) { return Property(o).serial(0xFFFFFFFF).integer("Net/DndDragThreshold", 8); },
     {{"Net/DndDragThreshold", 8}}},
};

TEST(ParseXSettings, KeepsWhatGdkKeeps) {
    for (const Order order : kOrders) {
        for (const Case& c : kCases) {
            const XSettings parsed = Parsed(c.property(order).bytes());
            EXPECT_EQ(parsed, c.expected) << c.label << ", " << Named(order) << ": " << Printed(parsed);
        }
    }
}

// A property with every kind of entry, cut short at every byte: no prefix
// keeps anything, and bytes after the last entry change nothing.
TEST(ParseXSettings, KeepsNothingOfAPropertyCutShort) {
    for (const Order order : kOrders) {
        // The last string, "gnome", has 5 bytes and so ends in 3 bytes of padding: a cut that
        // loses only the last of these must still leave nothing. A cut exactly between two entries
        // is refused too, because the count in the header still promises six.
        const std::vector<std::uint8_t> whole = Property(order)
                                                    .string("Gtk/FontName", "DejaVu Sans 11")
                                                    .ofType(7, "Net/ThemeName")
                                                    .integer("Net/DoubleClickTime", 250)
                                                    .string("Vendor/Name", "abcde")
                                                    .colour("Gtk/ColorScheme", kColour)
                                                    .string("Net/IconThemeName", "gnome")
                                                    .bytes();
        // Two of the six entries are absent here: the one of type 7 and the one with the unknown
        // name Vendor/Name.
        const XSettings expected = {{"Gtk/FontName", std::string("DejaVu Sans 11")},
                                    {"Net/DoubleClickTime", 250},
                                    {"Gtk/ColorScheme", kColour},
                                    {"Net/IconThemeName", std::string("gnome")}};
        // An assertion, not an expectation: a parser that returned nothing for any input would
        // pass every prefix check below, so these mean something only once the whole property has
        // been read.
        ASSERT_EQ(Parsed(whole), expected) << Named(order);
        // Starts with an empty property and stops one byte short of the whole. Each prefix is a
        // vector of its own, so a read beyond the cut leaves its elements instead of finding the
        // rest of the property.
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const std::vector<std::uint8_t> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_EQ(Parsed(prefix), kNone) << "cut at byte " << size << ", " << Named(order);
        }
        std::vector<std::uint8_t> longer = whole;
        // Five bytes also leave the total size off a multiple of four, which must not matter once
        // the counted entries have been read.
        longer.insert(longer.end(), {0x01, 0x00, 0xFF, 0xFF, 0xFF});
        EXPECT_EQ(Parsed(longer), expected) << "bytes after the last entry, " << Named(order);
    }
}

// Only 0 reads these bytes; 1 reads them the other way round, and the count
// and the name's length run past the end.
TEST(ParseXSettings, KnowsOnlyTheTwoByteOrdersOfX) {
    std::vector<std::uint8_t> bytes = Property(Order::LeastSignificantFirst).integer("Xft/DPI", 1).bytes();
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int order = 0; order < 256; ++order) {
        bytes[0] = static_cast<std::uint8_t>(order);
        const XSettings parsed = Parsed(bytes);
        // Under order 1 the count 01 00 00 00 becomes 16777216 and the name length 07 00 becomes
        // 1792, far more than the property holds. The values from 2 to 255 name no order, so they
        // must be refused, not taken for one of the two.
        EXPECT_EQ(parsed, (order == 0 ? XSettings{{"Xft/DPI", 1}} : kNone))
            << "byte order " << order << ": " << Printed(parsed);
    }
}

}  // namespace
