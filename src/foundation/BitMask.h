// Masks of low bits and of single bits.
#pragma once

#include <concepts>
#include <stdexcept>

namespace ox {

// The `bits` lowest bits set: 1 for a count of 1 or less, all of them for a count beyond the width.
template <class T>
requires std::same_as<T, unsigned int>
constexpr T bitMask(int bits) {
    constexpr int kWidth = 32;
    if (bits <= 1) {
        return 1;
    }
    return bits >= kWidth ? ~0U : (1U << bits) - 1;
}

template <class T>
requires std::same_as<T, unsigned char>
constexpr T bitMask(unsigned char bits) {
    constexpr unsigned char kWidth = 8;
    if (bits <= 1) {
        return 1;
    }
    return bits >= kWidth ? T{0xFF} : static_cast<T>((1U << bits) - 1);
}

// 1 << bit. Throws std::invalid_argument for a bit outside 0 to 31.
constexpr unsigned int singleBitMask(int bit) {
    if (bit < 0 || bit >= 32) {
        throw std::invalid_argument("shift value too large for this data type");
    }
    return 1U << bit;
}

}  // namespace ox
