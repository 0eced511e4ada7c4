// Numbers in and out of byte strings. The caller checks the length.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ox::sim {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// Reads from the last byte down, so that the byte at `offset` ends up lowest: 82 00 00 00 gives
// 0x82. More than 4 bytes do not fit the result.
inline uint32_t littleEndian(ByteView bytes, size_t offset, size_t size) {
    uint32_t value = 0;
    for (size_t i = size; i-- > 0;) {
        value = value << 8 | bytes[offset + i];
    }
    return value;
}

inline uint32_t bigEndian(ByteView bytes, size_t offset, size_t size) {
    uint32_t value = 0;
    for (const uint8_t byte : bytes.subspan(offset, size)) {
        value = value << 8 | byte;
    }
    return value;
}

// Puts the lowest byte first. What does not fit in `size` bytes is dropped: 0x1234 in one byte
// leaves 0x34.
inline void putLittleEndian(std::span<uint8_t> bytes, size_t offset, size_t size, uint32_t value) {
    for (uint8_t& byte : bytes.subspan(offset, size)) {
        byte = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

// Appends four bytes whatever the value: 0x1234 becomes 00 00 12 34.
inline void appendBigEndian(Bytes& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}

}  // namespace ox::sim
