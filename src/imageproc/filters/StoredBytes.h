// Little-endian fields of stored calibration data, read and written with bounds checks. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ox {

class StoredBytesReader {
public:
    explicit StoredBytesReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t size() const { return m_bytes.size(); }
    // Empty when the field does not lie wholly inside the bytes.
    std::optional<std::uint32_t> u32(std::size_t offset) const { return field(offset, 4); }
    std::optional<std::uint16_t> u16(std::size_t offset) const {
        const auto value = field(offset, 2);
        return value ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*value)) : std::nullopt;
    }
    // Empty when fewer than `count` bytes follow `offset`.
    std::optional<std::span<const std::uint8_t>> bytes(std::size_t offset, std::size_t count) const {
        if (offset > m_bytes.size() || count > m_bytes.size() - offset) {
            return std::nullopt;
        }
        return m_bytes.subspan(offset, count);
    }

private:
    std::optional<std::uint32_t> field(std::size_t offset, std::size_t width) const {
        const auto raw = bytes(offset, width);
        if (!raw) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            value |= static_cast<std::uint32_t>((*raw)[i]) << (8 * i);
        }
        return value;
    }

    std::span<const std::uint8_t> m_bytes;
};

inline void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

inline void appendU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace ox
