// Percent coding of texts such as file paths, and the small number reader that it uses. Any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>

namespace ox {

// False for control characters, the blank and \ " ^ & ` < > [ ] { }; true for all others.
bool isUrlSafeChar(unsigned char c);

// Backslashes become '/', and every character that is not safe becomes '%' and two lower-case
// hexadecimal digits.
std::string percentEncode(const std::string& text);

// Every '%' with two characters behind it becomes the character they give in hexadecimal (0 when
// they are no digits); a '%' with fewer behind it stays as it is.
std::string percentDecode(const std::string& text);

// Reads "0x1F", "-5" or digits into `value`, which keeps only its own bits. A hexadecimal number
// ends at the first character that is no hexadecimal digit, a decimal one also at a letter, of
// which only the digits to the right count. Returns -1 for more hexadecimal digits than T holds.
template <class T>
requires std::is_integral_v<T>
int parseInteger(const std::string& text, T& value, bool hexadecimal) {
    value = 0;
    if (text.empty()) {
        return 0;
    }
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
    std::string digits = text.substr(start);
    digits.resize(std::min(digits.size(), digits.find_first_not_of("0123456789abcdefABCDEF")));
    const int status = hexadecimal && digits.size() > 2 * sizeof(T) ? -1 : 0;
    const std::uint64_t base = hexadecimal ? 16 : 10;
    std::uint64_t number = 0, weight = 1;
    for (auto c = digits.rbegin(); c != digits.rend(); ++c) {
        std::uint64_t digit = 0;
        if (*c >= '0' && *c <= '9') {
            digit = static_cast<std::uint64_t>(*c - '0');
        } else if (!hexadecimal) {
            break;
        } else {
            digit = static_cast<std::uint64_t>((*c | 0x20) - 'a' + 10);
        }
        number += digit * weight;
        weight *= base;
    }
    value = static_cast<T>(negative ? 0 - number : number);
    return status;
}

}  // namespace ox
