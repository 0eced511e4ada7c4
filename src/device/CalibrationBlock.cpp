#include "device/CalibrationBlock.h"

#include <algorithm>
#include <climits>

#include "foundation/BitMask.h"

namespace ox {

namespace {

// Only ever asked for 1 to 8 bits.
constexpr std::uint8_t byteMask(std::uint8_t bits) {
    return bitMask<unsigned char>(bits);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string current;
    for (const char c : text) {
        if (c == separator) {
            if (!current.empty()) {
                parts.push_back(std::move(current));
                current.clear();
            }
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        parts.push_back(std::move(current));
    }
    return parts;
}

// Leading blanks, an optional sign, then digits; 0 without digits. Saturates at the int range.
int readDecimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL << 32);
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace

bool ReadBitField(std::span<const std::uint8_t> stream, BitCursor& cursor, std::uint32_t& value, std::uint8_t width) {
    value = 0;
    BitCursor at = cursor;
    if (at.remainingBitsInCurrentByte == 0) {
        ++at.position;
        at.remainingBitsInCurrentByte = 8;
    }
    std::uint8_t n = width;
    while (n > 0) {
        if (at.position >= stream.size()) {
            value = 0;
            return false;
        }
        const std::uint8_t byte = stream[at.position];
        if (n <= at.remainingBitsInCurrentByte) {
            value |= static_cast<std::uint32_t>((byte >> (at.remainingBitsInCurrentByte - n)) & byteMask(n));
            at.remainingBitsInCurrentByte = static_cast<std::uint8_t>(at.remainingBitsInCurrentByte - n);
            n = 0;
        } else {
            value |= static_cast<std::uint32_t>(byte & byteMask(at.remainingBitsInCurrentByte))
                     << (n - at.remainingBitsInCurrentByte);
            n = static_cast<std::uint8_t>(n - at.remainingBitsInCurrentByte);
            ++at.position;
            at.remainingBitsInCurrentByte = 8;
        }
    }
    cursor = at;
    return true;
}

bool WriteBitField(std::span<std::uint8_t> stream, BitCursor& cursor, std::uint32_t value, std::uint8_t width) {
    BitCursor at = cursor;
    if (at.remainingBitsInCurrentByte == 0) {
        ++at.position;
        at.remainingBitsInCurrentByte = 8;
    }
    // Check the whole field first, so that nothing is written of one that does not fit.
    const std::size_t bitsLeft =
        at.position < stream.size() ? (stream.size() - at.position - 1) * 8 + at.remainingBitsInCurrentByte : 0;
    if (width > bitsLeft) {
        return false;
    }
    std::uint8_t n = width;
    while (n > 0) {
        std::uint8_t& byte = stream[at.position];
        if (at.remainingBitsInCurrentByte < n) {
            byte |= static_cast<std::uint8_t>(byteMask(at.remainingBitsInCurrentByte) &
                                              (value >> (n - at.remainingBitsInCurrentByte)));
            n = static_cast<std::uint8_t>(n - at.remainingBitsInCurrentByte);
            ++at.position;
            at.remainingBitsInCurrentByte = 8;
        } else {
            const std::uint32_t low = n >= 32 ? value : value & ((1u << n) - 1);
            byte |= static_cast<std::uint8_t>(low << (at.remainingBitsInCurrentByte - n));
            at.remainingBitsInCurrentByte = static_cast<std::uint8_t>(at.remainingBitsInCurrentByte - n);
            n = 0;
        }
    }
    cursor = at;
    return true;
}

std::int32_t signExtend(std::uint32_t value, std::uint8_t width) {
    const std::uint32_t mask = width < 2 ? 1u : width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    value &= mask;
    if (width > 0 && width <= 32 && (value & (1u << (width - 1)))) {
        value |= ~mask;
    }
    return static_cast<std::int32_t>(value);
}

FieldDescriptor calibrationFieldFor(int min, int max) {
    const std::int64_t negated = -static_cast<std::int64_t>(min);
    const std::int64_t m = negated - 1 > max ? negated : max;
    FieldDescriptor field;
    for (std::int64_t rest = m; rest > 0; rest /= 2) {
        ++field.width;
    }
    if (min < 0) {
        ++field.width;
        field.isSigned = true;
    }
    field.width = std::min<std::uint8_t>(field.width, CalibrationBlock::kMaxStoredWidth);
    return field;
}

std::vector<std::uint8_t> encodeCalibrationBlock(const CalibrationMap& map, std::span<const FieldDescriptor> fields) {
    using namespace CalibrationBlock;
    if (map.empty() || map.size() > kMaxRecords) {
        return {};
    }
    const std::size_t entries = map.begin()->second.size();
    if (entries > kMaxEntries) {
        return {};
    }
    std::size_t totalWidth = 0;
    std::vector<std::uint8_t> widths(entries, 0);
    std::vector<std::uint8_t> block(kHeaderSize + entries, 0);
    block[2] = static_cast<std::uint8_t>(map.size());
    block[3] = static_cast<std::uint8_t>(entries);
    block[4] = kKeyDescriptor;
    for (std::size_t k = 0; k < entries && k < fields.size(); ++k) {
        block[kHeaderSize + k] = fields[k].byte();
        widths[k] = fields[k].width;
        totalWidth += fields[k].width;
    }
    const std::size_t recordBytes = (kKeyWidth + totalWidth + 7) / 8;
    block.resize(kHeaderSize + entries + map.size() * recordBytes, 0);
    const std::span<std::uint8_t> stream = std::span(block).subspan(kHeaderSize + entries);
    BitCursor cursor;
    for (const auto& [key, values] : map) {
        WriteBitField(stream, cursor, static_cast<std::uint32_t>(key) & kKeyMask, kKeyWidth);
        // A record longer than the first one is stored as long as the first.
        for (std::size_t k = 0; k < values.size() && k < entries; ++k) {
            WriteBitField(stream, cursor, static_cast<std::uint32_t>(values[k]), widths[k]);
        }
    }
    return block;
}

CalibrationDecode decodeCalibrationBlock(std::span<const std::uint8_t> block) {
    using namespace CalibrationBlock;
    CalibrationDecode result;
    if (block.empty()) {
        return result;
    }
    if (block.size() < kHeaderSize) {
        result.outcome = CalibrationDecode::Outcome::TooSmall;
        return result;
    }
    // The version bytes are signed.
    result.majorVersion = static_cast<std::int8_t>(block[0]);  // NOLINT(bugprone-signed-char-misuse)
    result.minorVersion = static_cast<std::int8_t>(block[1]);  // NOLINT(bugprone-signed-char-misuse)
    if (block[0] != 0 || block[1] != 0) {
        result.outcome = CalibrationDecode::Outcome::UnsupportedVersion;
        return result;
    }
    const std::size_t records = block[2];
    const std::size_t entries = block[3];
    const std::uint8_t keyWidth = block[4] & kWidthBits;
    if (block.size() < kHeaderSize + entries) {
        result.outcome = CalibrationDecode::Outcome::TooSmall;
        return result;
    }
    const auto descriptors = block.subspan(kHeaderSize, entries);
    bool widthsValid = keyWidth <= kMaxStoredWidth;
    for (const std::uint8_t descriptor : descriptors) {
        widthsValid = widthsValid && (descriptor & kWidthBits) <= kMaxStoredWidth;
    }
    if (!widthsValid) {
        result.outcome = CalibrationDecode::Outcome::BadDescriptor;
        return result;
    }
    result.outcome = CalibrationDecode::Outcome::Records;
    const auto stream = block.subspan(kHeaderSize + entries);
    BitCursor cursor;
    for (std::size_t r = 0; r < records; ++r) {
        std::uint32_t key = 0;
        std::vector<int> values;
        bool complete = ReadBitField(stream, cursor, key, keyWidth);
        for (std::size_t e = 0; complete && e < entries; ++e) {
            const std::uint8_t descriptor = descriptors[e];
            const std::uint8_t width = descriptor & kWidthBits;
            std::uint32_t raw = 0;
            complete = ReadBitField(stream, cursor, raw, width);
            values.push_back((descriptor & kSignBits) ? signExtend(raw, width) : static_cast<int>(raw));
        }
        if (!complete) {
            result.truncated = true;
            break;
        }
        result.records.emplace_back(static_cast<int>(key), std::move(values));
    }
    return result;
}

CalibrationDescription parseCalibrationDescription(const std::string& text) {
    CalibrationDescription description;
    for (const std::string& token : split(text, ' ')) {
        const std::vector<std::string> parts = split(token, '=');
        if (parts.size() < 2) {
            description.invalidTokens.push_back(token);
        } else if (parts[0] == "list") {
            description.lists.push_back(parts[1]);
        } else if (parts[0] == "param") {
            CalibrationParameter parameter;
            parameter.fieldText = parts[1];
            const std::vector<std::string> fields = split(parts[1], ';');
            if (!fields.empty()) {
                parameter.name = fields[0];
            }
            if (fields.size() > 1) {
                parameter.min = readDecimal(fields[1]);
            }
            if (fields.size() > 2) {
                parameter.max = readDecimal(fields[2]);
            }
            if (fields.size() > 3) {
                parameter.defaultValue = readDecimal(fields[3]);
            }
            description.parameters.push_back(std::move(parameter));
        } else {
            description.unknownTokens.push_back(token);
        }
    }
    return description;
}

std::uint32_t FrequencyFromListName(const std::string& name) {
    const std::size_t first = name.find_first_of("0123456789");
    if (first == std::string::npos) {
        return 0xFFFFFFFFu;
    }
    std::uint64_t value = 0;
    for (std::size_t i = first; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(name[i] - '0'), 0xFFFFFFFFu);
    }
    return static_cast<std::uint32_t>(value);
}

const char* CalibrationDataEntryName() {
    return "!SCD";
}

}  // namespace ox
