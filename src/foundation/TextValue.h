// Numbers and padding in texts that a user has typed into a command property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "foundation/StringHelpers.h"

namespace ox {

// Reads "0x1F" (hexadecimal whatever the default), "-5" (negated in T's arithmetic) or digits in
// the default base, as parseUnsignedAs does; a lone character is always a digit, even a sign.
// Returns 0, or -1 for more hexadecimal digits than T holds; an empty text gives 0 and a value of 0.
template <class T>
requires std::is_integral_v<T>
int parseInteger(const std::string& text, T& value, bool hexadecimal) {
    using Unsigned = std::make_unsigned_t<T>;
    Unsigned number = 0;
    std::size_t start = 0;
    bool negative = false;
    if (text.size() >= 2) {
        if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            hexadecimal = true;
            start = 2;
        } else if (text[0] == '-') {
            start = 1;
            negative = true;
        }
    }
    const int result = text.empty() ? 0 : parseUnsignedAs(text, &number, hexadecimal, start);
    value = static_cast<T>(negative ? static_cast<Unsigned>(0U - number) : number);
    return result;
}

// parseInteger into a u32, hexadecimal by default: "-5" gives the pattern of -5.
inline int stringToValue(const std::string& text, std::uint32_t* value, bool hexadecimal = true) {
    return parseInteger(text, *value, hexadecimal);
}

// Removes the characters of the set from both ends; returns how many.
std::size_t trim(std::string& text, const std::string& set);

}  // namespace ox
