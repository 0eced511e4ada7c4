// One value of a property, and its conversions from and to text. The holder knows the type.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/properties/PropTypes.h"

namespace ox::props {

// Never changed once made, so derived lists and readers share it without copying.
using Text = std::shared_ptr<const std::string>;

inline Text makeText(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

struct Value {
    std::int64_t bits = 0;  // an integer, a pointer or the pattern of a double
    Text text = nullptr;    // null stands for the empty text

    static Value ofDouble(double number) { return {std::bit_cast<std::int64_t>(number)}; }
    static Value ofText(std::string content) { return {0, makeText(std::move(content))}; }

    double asDouble() const { return std::bit_cast<double>(bits); }
    std::string_view asText() const { return text ? std::string_view(*text) : std::string_view(); }
    bool operator==(const Value& other) const { return bits == other.bits && asText() == other.asText(); }
};

struct Translation {
    std::string name;
    std::int64_t value = 0;
};
using Dictionary = std::vector<Translation>;

constexpr bool isInteger(ValueType type) {
    return type == ValueType::Int || type == ValueType::Int64;
}
constexpr bool isNumber(ValueType type) {
    return isInteger(type) || type == ValueType::Double;
}

const Translation* findByName(const Dictionary& dictionary, std::string_view name);
const Translation* findByValue(const Dictionary& dictionary, std::int64_t value);

Value valueOfSlot(ValueType type, const ValueSlot& slot);

// Integers are decimal or, after "0x", hexadecimal. Blanks around the number are ignored.
std::optional<Value> parseNumber(ValueType type, std::string_view text);

// Without a format, a number reads back exactly. A format that does not fit the type is a Failure.
std::string formatValue(ValueType type, const Value& value, std::string_view format = {});

}  // namespace ox::props
