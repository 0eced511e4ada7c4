// Packs unsigned values of a fixed width, 1 to 31 bits, into a little-endian stream of 32-bit words and back. Value
// i takes stream bits w*i to w*i + w - 1, least significant first; stream bit k is bit k mod 32 of word k / 32. An
// object serves one call at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/UsageInfo.h"

namespace ox {

class CBitAlign {
public:
    CBitAlign() = default;
    virtual ~CBitAlign() = default;

    // Appends floor(w * n / 32) + 1 words: the last one is emitted even when it holds no bit. Values are not masked,
    // so one of 2^w or more spills into the following ones.
    void Pack(const std::vector<std::uint32_t>& values, std::uint32_t width, std::vector<std::uint32_t>& words);
    // Appends up to `count` values; one that does not end inside the words is not produced.
    void Unpack(const std::vector<std::uint32_t>& words, std::vector<std::uint32_t>& values, std::uint32_t width,
                std::uint32_t count);
    // The n low bits set, 1 <= n <= 32.
    static std::uint32_t Mask(std::uint32_t n) { return n >= kWordWidth ? 0xFFFFFFFFU : (1U << n) - 1U; }

private:
    static constexpr std::uint32_t kWordWidth = 32;

    std::uint32_t m_wordWidth = kWordWidth;
    std::uint32_t m_bitsLeft = 0;  // of the value being moved
    std::uint32_t m_freeBits = 0;  // of the current word

    USAGE(CBitAlign)
};

}  // namespace ox
