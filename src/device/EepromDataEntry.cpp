#include "device/EepromDataEntry.h"

#include <algorithm>

#include "device/Checksum.h"

namespace ox::EepromDataEntry {

namespace {
constexpr std::size_t kChecksumOffset = 2;
}

Decoded decode(const std::uint8_t* bytes, std::size_t size) {
    Decoded result;
    if (bytes == nullptr) {
        return result;
    }
    // The checksum covers the bytes up to the end of a whole entry, so a shorter buffer cannot hold one.
    if (size < kSize) {
        result.outcome = Decoded::Outcome::NotEnoughData;
        return result;
    }
    // Bytes behind a whole entry are not part of it: neither its terminator nor its text may lie there.
    size = kSize;
    if (bytes[0] != kFirstMarker || bytes[1] != kSecondMarker) {
        result.outcome = Decoded::Outcome::NoMarkers;
        return result;
    }
    if (bytes[size - 1] != 0) {
        result.outcome = Decoded::Outcome::Corrupted;
        return result;
    }
    std::uint32_t stored = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        stored |= static_cast<std::uint32_t>(bytes[kChecksumOffset + i]) << (8 * i);
    }
    const auto computed = recordCrc32(std::span(bytes + kTextOffset, kSize - kTextOffset));
    if (!computed || *computed != stored) {
        result.outcome = Decoded::Outcome::ChecksumError;
        return result;
    }
    const std::uint8_t* text = bytes + kTextOffset;
    const std::uint8_t* end = std::find(text, bytes + size, std::uint8_t{0});
    result.outcome = Decoded::Outcome::Text;
    result.text.assign(text, end);
    return result;
}

Built build(std::size_t capacity, const std::string& text) {
    Built result;
    if (text.size() + kOverhead > capacity) {
        result.outcome = Built::Outcome::TooMuchData;
        return result;
    }
    if (text == kClearText) {
        result.image.assign(capacity, 0xFF);
        return result;
    }
    result.image.assign(capacity, 0);
    result.image[0] = kFirstMarker;
    result.image[1] = kSecondMarker;
    std::copy(text.begin(), text.end(), result.image.begin() + kTextOffset);
    const auto crc = recordCrc32(std::span(result.image).subspan(kTextOffset));
    if (!crc) {
        result.outcome = Built::Outcome::ChecksumFailed;
        result.image.clear();
        return result;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        result.image[kChecksumOffset + i] = static_cast<std::uint8_t>(*crc >> (8 * i));
    }
    return result;
}

}  // namespace ox::EepromDataEntry
