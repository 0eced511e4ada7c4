// Single pixels of the formats whose samples do not fill whole bytes.
//
// The two packed 12-bit formats are one stream without gaps between rows, in which pixel n starts at byte 3n / 2.
// Each function touches only the two bytes that hold its pixel, so an image may end in the middle of a pair.
//
//               first byte    middle byte             last byte
//     _V1       P0 11..4      P0 3..0, P1 11..8       P1 7..0
//     _V2       P0 11..4      P0 3..0, P1 3..0        P1 11..4
#pragma once

#include <cstddef>
#include <cstdint>

namespace ox {

// Reads ibpfMono12Packed_V1.
inline std::uint16_t GetMono12PackedPixel_HighFirst(const std::uint8_t* buffer, std::ptrdiff_t n) {
    const std::uint8_t* bytes = buffer + n + n / 2;
    return static_cast<std::uint16_t>(n % 2 == 0 ? bytes[0] << 4 | bytes[1] >> 4 : (bytes[0] & 0x0F) << 8 | bytes[1]);
}

// Reads ibpfMono12Packed_V2.
inline std::uint16_t GetMono12PackedPixel_LowShared(const std::uint8_t* buffer, std::ptrdiff_t n) {
    const std::uint8_t* bytes = buffer + n + n / 2;
    return static_cast<std::uint16_t>(n % 2 == 0 ? bytes[0] << 4 | bytes[1] >> 4 : bytes[1] << 4 | (bytes[0] & 0x0F));
}

// The bits from `shift` upwards go to the pixel's own byte, the lowest four to its half of the middle byte.
inline void WritePixelMono12Packed_Shifted(std::uint8_t* buffer, std::ptrdiff_t n, std::uint16_t value,
                                           unsigned shift) {
    std::uint8_t* bytes = buffer + n + n / 2;
    if (n % 2 == 0) {
        bytes[0] = static_cast<std::uint8_t>(value >> shift);
        bytes[1] = static_cast<std::uint8_t>(value << 4 | (bytes[1] & 0x0F));
    } else {
        bytes[0] = static_cast<std::uint8_t>((bytes[0] & 0xF0) | (value & 0x0F));
        bytes[1] = static_cast<std::uint8_t>(value >> shift);
    }
}

inline void WritePixelMono12Packed_V2(std::uint8_t* buffer, std::ptrdiff_t n, std::uint16_t value) {
    WritePixelMono12Packed_Shifted(buffer, n, value, 4);
}

inline void WritePixelMono12Packed_V1(std::uint8_t* buffer, std::ptrdiff_t n, std::uint16_t value) {
    if (n % 2 == 0) {
        WritePixelMono12Packed_V2(buffer, n, value);
    } else {
        std::uint8_t* bytes = buffer + n + n / 2;
        bytes[0] = static_cast<std::uint8_t>((bytes[0] & 0xF0) | (value >> 8 & 0x0F));
        bytes[1] = static_cast<std::uint8_t>(value);
    }
}

// Field 0, 1 or 2 of an ibpfBGR101010Packed_V2 pixel, counted from the lowest bits.
constexpr std::uint32_t Get10BitComponent(std::uint32_t word, unsigned index) {
    return word >> (10 * index) & 0x3FF;
}

inline void Unpack10BitTriple(std::uint32_t word, std::uint16_t* first, std::uint16_t* second, std::uint16_t* third) {
    *first = static_cast<std::uint16_t>(Get10BitComponent(word, 0));
    *second = static_cast<std::uint16_t>(Get10BitComponent(word, 1));
    *third = static_cast<std::uint16_t>(Get10BitComponent(word, 2));
}

}  // namespace ox
