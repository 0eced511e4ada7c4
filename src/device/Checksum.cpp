#include "device/Checksum.h"

#include "foundation/Crc32Dynamic.h"

namespace ox {

std::optional<std::uint32_t> recordCrc32(std::span<const std::uint8_t> bytes) {
    Crc32Dynamic crc;
    crc.Init();
    // The checksum of nothing is still a checksum; only a missing buffer is refused.
    static constexpr std::uint8_t kNothing = 0;
    std::uint32_t value = 0;
    if (crc.BufferCrc32(bytes.empty() ? &kNothing : bytes.data(), static_cast<std::uint32_t>(bytes.size()), &value) !=
        0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace ox
