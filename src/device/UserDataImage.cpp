#include "device/UserDataImage.h"

#include <algorithm>
#include <cstring>

#include "device/Checksum.h"

namespace ox {

namespace {

// Reads little-endian numbers and fields; never beyond its span.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_position >= m_bytes.size(); }
    bool has(std::size_t count) const { return count <= m_bytes.size() - std::min(m_position, m_bytes.size()); }

    std::optional<std::uint32_t> number(std::size_t size) {
        if (!has(size)) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            value |= static_cast<std::uint32_t>(m_bytes[m_position + i]) << (8 * i);
        }
        m_position += size;
        return value;
    }

    std::optional<std::span<const std::uint8_t>> field(std::size_t size) {
        if (!has(size)) {
            return std::nullopt;
        }
        const auto bytes = m_bytes.subspan(m_position, size);
        m_position += size;
        return bytes;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

std::string textUpToZero(std::span<const std::uint8_t> field) {
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return std::string(field.begin(), end);
}

std::string wholeField(std::span<const std::uint8_t> field) {
    return std::string(field.begin(), field.end());
}

std::uint32_t readHeader(std::span<const std::uint8_t> image, std::size_t offset, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value |= static_cast<std::uint32_t>(image[offset + i]) << (8 * i);
    }
    return value;
}

void parseVersion1(std::span<const std::uint8_t> payload, UserDataParse& result) {
    Reader reader(payload);
    for (int index = 0; !reader.atEnd(); ++index) {
        const std::uint32_t length = *reader.number(1);
        const auto bytes = reader.field(length);
        if (!bytes) {
            result.truncated = true;
            return;
        }
        if (length > 0) {
            result.records.push_back(
                {"Entry" + std::to_string(index), textUpToZero(*bytes), {}, UserDataAccess::ReadWrite, 1});
        }
    }
}

void parseVersion2(std::span<const std::uint8_t> payload, UserDataParse& result) {
    Reader reader(payload);
    while (!reader.atEnd()) {
        UserDataEntry entry;
        const auto nameLength = reader.number(1);
        const auto name = nameLength ? reader.field(*nameLength) : std::nullopt;
        const auto dataLength = name ? reader.number(2) : std::nullopt;
        const auto data = dataLength ? reader.field(*dataLength) : std::nullopt;
        const auto access = data ? reader.number(1) : std::nullopt;
        if (!access) {
            result.truncated = true;
            return;
        }
        if (*access == 0) {
            return;
        }
        if (*access & UserDataAccess::Password) {
            const auto passwordLength = reader.number(1);
            const auto password = passwordLength ? reader.field(*passwordLength) : std::nullopt;
            if (!password) {
                result.truncated = true;
                return;
            }
            entry.password = textUpToZero(*password);
        }
        if (*nameLength == 0 && *dataLength == 0) {
            continue;
        }
        entry.name = textUpToZero(*name);
        entry.data = wholeField(*data);
        entry.access = *access;
        entry.flag = 1;
        result.records.push_back(std::move(entry));
    }
}

void putNumber(std::uint8_t* at, std::uint32_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::uint16_t userDataChecksum16(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    for (const std::uint8_t byte : bytes) {
        sum += byte;
    }
    return static_cast<std::uint16_t>(sum);
}

namespace {

// What tells the two formats apart: where their header keeps the payload's size and checksum.
struct Layout {
    std::uint32_t magic;
    int version;
    std::size_t headerSize;
    std::size_t fieldSize;  // of the size and of the checksum, one after the other from offset 4
};
constexpr Layout kLayouts[] = {
    {UserDataFormat::kMagicV1, 1, UserDataFormat::kHeaderSizeV1, 2},
    {UserDataFormat::kMagicV2, 2, UserDataFormat::kHeaderSizeV2, 4},
};

// Checks the payload against its checksum; false with the outcome set when it does not match.
bool checkPayload(int version, std::span<const std::uint8_t> payload, UserDataParse& result) {
    if (version == 1) {
        result.computedChecksum = userDataChecksum16(payload);
        if (result.computedChecksum != result.storedChecksum) {
            result.outcome = UserDataParse::Outcome::BadChecksum;
            return false;
        }
        return true;
    }
    const auto crc = recordCrc32(payload);
    result.crcError = crc ? 0 : 1;
    result.computedChecksum = crc.value_or(0);
    if (!crc || *crc != result.storedChecksum) {
        result.outcome = UserDataParse::Outcome::BadCrc;
        return false;
    }
    return true;
}

}  // namespace

UserDataParse parseUserDataImage(std::span<const std::uint8_t> image) {
    UserDataParse result;
    if (image.size() < 4) {
        result.outcome = UserDataParse::Outcome::TooShort;
        return result;
    }
    result.magic = readHeader(image, 0, 4);
    for (const Layout& layout : kLayouts) {
        if (layout.magic != result.magic) {
            continue;
        }
        result.version = layout.version;
        if (image.size() < layout.headerSize) {
            result.outcome = UserDataParse::Outcome::TooShort;
            return result;
        }
        result.payloadSize = readHeader(image, 4, layout.fieldSize);
        result.storedChecksum = readHeader(image, 4 + layout.fieldSize, layout.fieldSize);
        if (result.payloadSize > image.size() - layout.headerSize) {
            result.outcome = UserDataParse::Outcome::TooShort;
            return result;
        }
        const auto payload = image.subspan(layout.headerSize, result.payloadSize);
        if (checkPayload(layout.version, payload, result)) {
            result.outcome = UserDataParse::Outcome::Records;
            if (layout.version == 1) {
                parseVersion1(payload, result);
            } else {
                parseVersion2(payload, result);
            }
        }
        break;
    }
    return result;
}

std::size_t userDataRecordSize(std::size_t nameLength, std::size_t dataLength, std::size_t passwordLength,
                               std::uint32_t access) {
    std::size_t size = nameLength + dataLength + 4;
    if (access & UserDataAccess::Password) {
        size += passwordLength + 1;
    }
    return size;
}

UserDataImageWriter::UserDataImageWriter(std::size_t imageSize)
    : m_image(imageSize, 0),
      m_position(UserDataFormat::kHeaderSizeV2),
      m_remaining(imageSize > UserDataFormat::kHeaderSizeV2 ? imageSize - UserDataFormat::kHeaderSizeV2 : 0) {}

bool UserDataImageWriter::add(const std::string& name, const std::string& data, const std::string& password,
                              std::uint32_t access) {
    const bool protectedEntry = (access & UserDataAccess::Password) != 0;
    const std::size_t needed = userDataRecordSize(name.size(), data.size(), password.size(), access);
    if (needed > m_remaining || name.size() > UserDataFormat::kMaxNameLength ||
        data.size() > UserDataFormat::kMaxDataLength || password.size() > UserDataFormat::kMaxPasswordLength) {
        return false;
    }
    std::uint8_t* at = m_image.data() + m_position;
    *at++ = static_cast<std::uint8_t>(name.size());
    std::memcpy(at, name.data(), name.size());
    at += name.size();
    putNumber(at, static_cast<std::uint32_t>(data.size()), 2);
    at += 2;
    std::memcpy(at, data.data(), data.size());
    at += data.size();
    *at++ = static_cast<std::uint8_t>(access);
    if (protectedEntry) {
        *at++ = static_cast<std::uint8_t>(password.size());
        std::memcpy(at, password.data(), password.size());
    }
    m_position += needed;
    m_remaining -= needed;
    return true;
}

bool UserDataImageWriter::finish() {
    using namespace UserDataFormat;
    if (m_image.size() < kHeaderSizeV2) {
        return false;
    }
    const std::size_t payloadSize = m_image.size() - kHeaderSizeV2;
    const auto crc = recordCrc32(std::span(m_image).subspan(kHeaderSizeV2));
    if (!crc) {
        return false;
    }
    putNumber(m_image.data() + 8, *crc, 4);
    putNumber(m_image.data(), kMagicV2, 4);
    putNumber(m_image.data() + 4, static_cast<std::uint32_t>(payloadSize), 4);
    return true;
}

}  // namespace ox
