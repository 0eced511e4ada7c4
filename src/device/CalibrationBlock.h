// The sensor calibration values of a camera in their three forms' common ground: the text with which a
// sensor describes its parameters, and the compact block in which the values are stored as the data of
// a user-data entry. Any thread may use these; they keep no state.
//
// Block: u8 major 0, u8 minor 0, u8 record count R, u8 entries per record E, u8 key descriptor,
// E entry descriptors, then R records packed most significant bit first: the pixel clock in kHz
// (18 bits, unsigned) and E values. A descriptor holds the width in bits 0-5 and a sign flag in bits 6-7.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ox {

using CalibrationMap = std::map<int, std::vector<int>>;

namespace CalibrationBlock {
constexpr std::size_t kHeaderSize = 5;
constexpr std::size_t kMaxRecords = 255;
constexpr std::size_t kMaxEntries = 255;
constexpr std::uint8_t kKeyWidth = 18;
constexpr std::uint32_t kKeyMask = 0x3FFFF;
constexpr std::uint8_t kKeyDescriptor = kKeyWidth;
constexpr std::uint8_t kWidthBits = 0x3F;
constexpr std::uint8_t kSignBits = 0xC0;
constexpr std::uint8_t kSignedFlag = 0x80;
constexpr std::uint8_t kMaxStoredWidth = 32;
}  // namespace CalibrationBlock

// A position in a packed bit stream: the byte, and how many of its bits are still free. A field that
// would run past the end of the stream is neither read nor written.
struct BitCursor {
    std::size_t position = 0;
    std::uint8_t remainingBitsInCurrentByte = 8;
};

bool ReadBitField(std::span<const std::uint8_t> stream, BitCursor& cursor, std::uint32_t& value, std::uint8_t width);
bool WriteBitField(std::span<std::uint8_t> stream, BitCursor& cursor, std::uint32_t value, std::uint8_t width);

// The low `width` bits of the value, sign-extended.
std::int32_t signExtend(std::uint32_t value, std::uint8_t width);

struct FieldDescriptor {
    std::uint8_t width = 0;
    bool isSigned = false;
    std::uint8_t byte() const {
        return static_cast<std::uint8_t>(width | (isSigned ? CalibrationBlock::kSignedFlag : 0));
    }
};

// The narrowest field that holds every value from min to max.
FieldDescriptor calibrationFieldFor(int min, int max);

// The block for a map and the descriptors of its values. Empty when the map is empty, has more than
// 255 records, or the first record has more than 255 values.
std::vector<std::uint8_t> encodeCalibrationBlock(const CalibrationMap& map, std::span<const FieldDescriptor> fields);

struct CalibrationDecode {
    enum class Outcome { Records, Empty, TooSmall, UnsupportedVersion, BadDescriptor };
    Outcome outcome = Outcome::Empty;
    int majorVersion = 0;
    int minorVersion = 0;
    // In block order; a record cut off by the end of the block is left out, with those after it.
    std::vector<std::pair<int, std::vector<int>>> records;
    bool truncated = false;
};

CalibrationDecode decodeCalibrationBlock(std::span<const std::uint8_t> block);

// The text a sensor gives: "list=40000 list=20000 param=SensorResetDelayDelta;-8;7;0 ...".
struct CalibrationParameter {
    std::string fieldText;            // what followed "param="
    std::optional<std::string> name;  // none when the text holds no field at all
    int min = -2147483647 - 1;
    int max = 2147483647;
    std::optional<int> defaultValue;
};

struct CalibrationDescription {
    std::vector<std::string> lists;
    std::vector<CalibrationParameter> parameters;
    std::vector<std::string> invalidTokens;
    std::vector<std::string> unknownTokens;
};

CalibrationDescription parseCalibrationDescription(const std::string& text);

// The number that starts at the first digit of the name; 0xFFFFFFFF when it holds none.
std::uint32_t FrequencyFromListName(const std::string& name);

// The name of the user-data entry that holds the block.
const char* CalibrationDataEntryName();

}  // namespace ox
