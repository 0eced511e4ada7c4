/*
 * Builds the 256-entry table for a byte-wise CRC-32 and runs buffers through it. The table's
 * presence also marks the object as counted in the usage statistics, so Init and Free change the
 * count only when that state changes.
 */
#include "foundation/Crc32Dynamic.h"

#include "foundation/UsageInfo.h"

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320;
constexpr std::size_t kTableSize = 256;
// An initialised calculator counts as one live object.
constexpr std::size_t kUsageSlot = ox::usage::slotOf("Crc32Dynamic");
[[maybe_unused]] const bool g_sizeRecorded = ox::usage::recordSize(kUsageSlot, sizeof(Crc32Dynamic));

}  // namespace

void Crc32Dynamic::Init() {
    if (m_table == nullptr) {
        ox::usage::add(kUsageSlot, 1);
    }
    m_table = std::make_unique<std::uint32_t[]>(kTableSize);
    for (std::uint32_t n = 0; n < kTableSize; ++n) {
        std::uint32_t c = n;
        // Eight shifts stand for one input byte: 0x80 reaches 1 after seven, and the eighth yields
        // 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1U) != 0 ? (c >> 1) ^ kPolynomial : c >> 1;
        }
        m_table[n] = c;
    }
}

void Crc32Dynamic::Free() {
    if (m_table != nullptr) {
        m_table.reset();
        ox::usage::add(kUsageSlot, -1);
    }
}

int Crc32Dynamic::BufferCrc32(const std::uint8_t* data, std::uint32_t length, std::uint32_t* crc) const {
    *crc = 0xFFFFFFFF;
    if (data == nullptr) {
        return 1;
    }
    // Each call starts afresh, so results cannot be chained; length 0 gives 0.
    for (std::uint32_t i = 0; i < length; ++i) {
        *crc = (*crc >> 8) ^ m_table[(*crc ^ data[i]) & 0xFF];
    }
    *crc = ~*crc;
    return 0;
}
