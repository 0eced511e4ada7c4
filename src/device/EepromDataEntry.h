// The camera's data entry: one short text of the user's choice in a fixed 30-byte record of the
// EEPROM. Any thread may use these; they keep no state.
//
//     0xF0 0xCA, u32 CRC-32 of bytes 6 to the end (least significant byte first), the text padded with
//     zero bytes; the last byte is always 0. Thirty 0xFF bytes are the erased entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ox {

namespace EepromDataEntry {
constexpr std::size_t kSize = 30;
constexpr std::uint8_t kFirstMarker = 0xF0;
constexpr std::uint8_t kSecondMarker = 0xCA;
constexpr std::size_t kTextOffset = 6;
// The marker bytes, the checksum and the terminator.
constexpr std::size_t kOverhead = 7;
constexpr const char* kClearText = "clear";

struct Decoded {
    enum class Outcome { Text, NoData, NotEnoughData, NoMarkers, Corrupted, ChecksumError };
    Outcome outcome = Outcome::NoData;
    std::string text;  // empty unless the outcome is Text
};

Decoded decode(const std::uint8_t* bytes, std::size_t size);

struct Built {
    enum class Outcome { Image, TooMuchData, ChecksumFailed };
    Outcome outcome = Outcome::Image;
    std::vector<std::uint8_t> image;
};

// The entry of `capacity` bytes for a text; "clear" gives the erased entry.
Built build(std::size_t capacity, const std::string& text);

}  // namespace EepromDataEntry

}  // namespace ox
