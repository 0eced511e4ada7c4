#include "platform/properties/internal/Value.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

#include "platform/properties/internal/Failure.h"

namespace ox::props {
namespace {

template <class T, class... Base>
std::optional<T> parseWhole(std::string_view text, Base... base) {
    T number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base...);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

std::optional<Value> parseInteger(ValueType type, std::string_view text) {
    const bool narrow = type == ValueType::Int;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        // Hexadecimal gives the bit pattern, so 0xFFFFFFFF is -1.
        const auto pattern = parseWhole<std::uint64_t>(text.substr(2), 16);
        if (!pattern || (narrow && !std::in_range<std::uint32_t>(*pattern))) {
            return std::nullopt;
        }
        return Value{narrow ? static_cast<std::int32_t>(*pattern) : static_cast<std::int64_t>(*pattern)};
    }
    const auto number = parseWhole<std::int64_t>(text);
    if (!number || (narrow && !std::in_range<std::int32_t>(*number))) {
        return std::nullopt;
    }
    return Value{*number};
}

template <class Argument>
std::string print(const std::string& conversion, Argument argument) {
    const int length = std::snprintf(nullptr, 0, conversion.c_str(), argument);
    require(length >= 0, PropError::InvalidInputParameter);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, conversion.c_str(), argument);
    return text;
}

// Formats come from applications and files, so only a conversion rebuilt here reaches printf.
std::string convert(ValueType type, const Value& value, std::string_view options, char letter) {
    constexpr std::size_t kLongestOptions = 6;  // keeps the width within bounds
    require(options.size() <= kLongestOptions, PropError::InvalidInputParameter);
    const std::string head = "%" + std::string(options);
    const auto isOneOf = [letter](std::string_view letters) { return letters.find(letter) != std::string_view::npos; };

    if (type == ValueType::Double && isOneOf("fFeEgG")) {
        return print(head + letter, value.asDouble());
    }
    if (type == ValueType::String && letter == 's') {
        return print(head + letter, value.text ? value.text->c_str() : "");
    }
    if (type == ValueType::Pointer && letter == 'p') {
        return print(head + letter, std::bit_cast<void*>(value.bits));
    }
    require(isInteger(type) && isOneOf("diuxXo"), PropError::InvalidInputParameter);
    return type == ValueType::Int ? print(head + letter, static_cast<int>(value.bits))
                                  : print(head + "ll" + letter, static_cast<long long>(value.bits));
}

std::string formatPlainly(ValueType type, const Value& value) {
    if (type == ValueType::String) {
        return std::string(value.asText());
    }
    if (type == ValueType::Pointer) {
        return print("0x%llx", static_cast<unsigned long long>(value.bits));
    }
    char digits[32];
    const auto result = type == ValueType::Double ? std::to_chars(digits, std::end(digits), value.asDouble())
                                                  : std::to_chars(digits, std::end(digits), value.bits);
    return {digits, result.ptr};
}

}  // namespace

const Translation* findByName(const Dictionary& dictionary, std::string_view name) {
    const auto found = std::ranges::find(dictionary, name, &Translation::name);
    return found != dictionary.end() ? &*found : nullptr;
}

const Translation* findByValue(const Dictionary& dictionary, std::int64_t value) {
    const auto found = std::ranges::find(dictionary, value, &Translation::value);
    return found != dictionary.end() ? &*found : nullptr;
}

Value valueOfSlot(ValueType type, const ValueSlot& slot) {
    switch (type) {
        case ValueType::Int:
            return {slot.i};
        case ValueType::Double:
            return Value::ofDouble(slot.f);
        case ValueType::Pointer:
            return {std::bit_cast<std::int64_t>(slot.pointer)};
        case ValueType::String:
            require(slot.text != nullptr, PropError::InvalidInputParameter);
            return Value::ofText(slot.text);
        case ValueType::Int64:
            return {slot.i64};
        case ValueType::None:
            break;
    }
    throw Failure{PropError::InvalidValueType};
}

std::optional<Value> parseNumber(ValueType type, std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
    text = text.substr(0, text.find_last_not_of(kBlanks) + 1);
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (type != ValueType::Double) {
        return parseInteger(type, text);
    }
    const auto number = parseWhole<double>(text);
    return number ? std::optional(Value::ofDouble(*number)) : std::nullopt;
}

std::string formatValue(ValueType type, const Value& value, std::string_view format) {
    if (format.empty()) {
        return formatPlainly(type, value);
    }
    std::string text;
    for (std::size_t percent = format.find('%'); percent != std::string_view::npos; percent = format.find('%')) {
        text += format.substr(0, percent);
        format.remove_prefix(percent + 1);
        const std::size_t optionsEnd = format.find_first_not_of("-+ #.0123456789");
        // The type decides the size, so a size in the format is skipped.
        const std::size_t letter = format.find_first_not_of("hlzI6432", optionsEnd);
        require(letter != std::string_view::npos, PropError::InvalidInputParameter);
        text += format[letter] == '%' ? "%" : convert(type, value, format.substr(0, optionsEnd), format[letter]);
        format.remove_prefix(letter + 1);
    }
    return text += format;
}

}  // namespace ox::props
