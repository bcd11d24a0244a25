// An _XSETTINGS_SETTINGS property written as a manager writes it, for the
// tests and the fuzz target of the parser.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "x11/xsettings.h"

namespace x11::test {

enum class Order : std::uint8_t { LeastSignificantFirst = 0, MostSignificantFirst = 1 };

// An _XSETTINGS_SETTINGS property as a manager writes it. The bytes that
// the format leaves unused are not zero, to show that they are not read.
class Property {
public:
    explicit Property(Order order) : order_(order) {}

    Property& integer(std::string_view name, std::int32_t value) {
        entry(0, name);
        card32(std::bit_cast<std::uint32_t>(value));
        return *this;
    }
    Property& string(std::string_view name, std::string_view value) {
        return stringClaiming(name, static_cast<std::uint32_t>(value.size()), value);
    }
    Property& colour(std::string_view name, XSettingColour value) {
        entry(2, name);
        for (const std::uint16_t channel : {value.red, value.green, value.blue, value.alpha}) card16(channel);
        return *this;
    }
    Property& setting(std::string_view name, const XSettingValue& value) {
        if (const auto* number = std::get_if<std::int32_t>(&value)) return integer(name, *number);
        if (const auto* text = std::get_if<std::string>(&value)) return string(name, *text);
        return colour(name, std::get<XSettingColour>(value));
    }
    // An entry of a type that no manager writes, with no value after it.
    Property& ofType(std::uint8_t type, std::string_view name) {
        entry(type, name);
        return *this;
    }
    // A string entry whose length says `length` but which holds `value`.
    Property& stringClaiming(std::string_view name, std::uint32_t length, std::string_view value) {
        entry(1, name);
        card32(length);
        padded(value);
        return *this;
    }
    // The count in the header, where it is not the number of entries.
    Property& claiming(std::uint32_t count) {
        claimed_ = count;
        return *this;
    }
    Property& serial(std::uint32_t serial) {
        serial_ = serial;
        return *this;
    }

    std::vector<std::uint8_t> bytes() const {
        Property header(order_);
        header.body_ = {static_cast<std::uint8_t>(order_), 0xA5, 0x5A, 0xFF};
        header.card32(serial_);
        header.card32(claimed_.value_or(entries_));
        std::vector<std::uint8_t> all = header.body_;
        all.insert(all.end(), body_.begin(), body_.end());
        return all;
    }

private:
    void entry(std::uint8_t type, std::string_view name) {
        ++entries_;
        body_.push_back(type);
        body_.push_back(0xEE);
        card16(static_cast<std::uint16_t>(name.size()));
        padded(name);
        card32(0xDEADBEEF);  // the entry's last change, which nothing reads
    }
    void padded(std::string_view bytes) {
        body_.insert(body_.end(), bytes.begin(), bytes.end());
        while (body_.size() % 4 != 0) body_.push_back(0xCC);
    }
    void card16(std::uint16_t value) { number(value, 2); }
    void card32(std::uint32_t value) { number(value, 4); }
    void number(std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = order_ == Order::MostSignificantFirst ? 8 * (size - 1 - i) : 8 * i;
            body_.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }

    Order order_;
    std::vector<std::uint8_t> body_;
    std::uint32_t entries_ = 0;
    std::optional<std::uint32_t> claimed_;
    std::uint32_t serial_ = 7;
};

}  // namespace x11::test
