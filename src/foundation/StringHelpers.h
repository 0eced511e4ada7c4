// Small operations on texts that the logging, configuration and device code share. A "set" is a
// text of single characters, any of which matches. Any thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace ox {

// The maximal runs of characters that are not separators, in order; never an empty one.
std::size_t split(const std::string& text, const std::string& separators, std::vector<std::string>& pieces);

// The replacement must not be in the set. Both return how many characters they changed.
std::size_t replaceChars(std::string& text, const std::string& set, char replacement);
std::size_t removeChars(std::string& text, const std::string& set);

// -1, 0 or 1, comparing the upper-case forms; a prefix is the smaller.
int compareNoCase(const std::string& a, const std::string& b);
// Without regard to case.
bool endsWith(const std::string& text, const std::string& suffix);

// Bit 31 first, a separator before each group of `groupSize` digits counted from the right.
void bitsToString(std::string& out, const std::uint32_t* value, const std::string& separator, char one, char zero,
                  std::size_t groupSize, bool skipLeadingZeros);

// Ascending byte order, equal neighbours removed.
void sortUnique(std::vector<std::string>& list);

// Sets bit i for each `one` at position i counted from the right, the last character being bit 0.
template <class Word>
void parseBinaryDigits(const std::string& digits, char one, Word* value) {
    *value = 0;
    const std::size_t length = digits.size();
    for (std::size_t i = 0; i < length; ++i) {
        if (digits[length - 1 - i] == one) {
            *value |= static_cast<Word>(Word{1} << (i % 32));
        }
    }
}

// Adds the number that begins at `start` to *value (callers set it to 0 first), in the arithmetic of
// the unsigned type T. The number ends at the first character that is not a hexadecimal digit; in
// decimal a letter also ends it, so only the digits to its right count ("12a" gives 0, "a12" gives
// 12). Returns -1 for more hexadecimal digits than T holds, else 0.
template <class T>
requires std::is_unsigned_v<T>
int parseUnsignedAs(const std::string& text, T* value, bool hexadecimal, std::size_t start) {
    std::string digits = start < text.size() ? text.substr(start) : std::string();
    digits.resize(std::min(digits.size(), digits.find_first_not_of("0123456789abcdefABCDEF")));
    const int result = hexadecimal && digits.size() > 2 * sizeof(T) ? -1 : 0;
    const T base = hexadecimal ? 16 : 10;
    T multiplier = 1;
    for (auto c = digits.rbegin(); c != digits.rend(); ++c) {
        T contribution = 0;
        if (*c >= '0' && *c <= '9') {
            contribution = static_cast<T>(*c - '0');
        } else if (!hexadecimal) {
            break;
        } else {
            contribution = static_cast<T>((*c | 0x20) - 'a' + 10);
        }
        *value = static_cast<T>(*value + contribution * multiplier);
        multiplier = static_cast<T>(multiplier * base);
    }
    return result;
}

inline int parseUnsigned(const std::string& text, std::uint32_t* value, bool hexadecimal, std::size_t start) {
    return parseUnsignedAs(text, value, hexadecimal, start);
}

// Each returns how many characters it removed.
std::size_t trimLeft(std::string& text, const std::string& set);
std::size_t trimRight(std::string& text, const std::string& set);

}  // namespace ox
