#include "foundation/TextValue.h"

#include "foundation/StringHelpers.h"

namespace ox {

int stringToValue(const std::string& text, std::uint32_t* value, bool hexadecimal) {
    *value = 0;
    if (text.empty()) {
        return 0;
    }
    std::size_t start = 0;
    bool negative = false;
    // A lone character is always read as digits, even a sign.
    if (text.size() >= 2) {
        if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            hexadecimal = true;
            start = 2;
        } else if (text[0] == '-') {
            start = 1;
            negative = true;
        }
    }
    const int result = parseUnsigned(text, value, hexadecimal, start);
    if (negative) {
        *value = 0U - *value;
    }
    return result;
}

std::size_t trim(std::string& text, const std::string& set) {
    const std::size_t left = trimLeft(text, set);
    return left + trimRight(text, set);
}

}  // namespace ox
