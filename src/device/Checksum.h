// The checksum of the camera's stored records: the reflected CRC-32 (polynomial 0xEDB88320, start
// 0xFFFFFFFF, final complement). Any thread may call it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace ox {

// Empty when the checksum cannot be computed.
std::optional<std::uint32_t> recordCrc32(std::span<const std::uint8_t> bytes);

}  // namespace ox
