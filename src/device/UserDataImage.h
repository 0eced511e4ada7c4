// The user-data image: the block of the camera's EEPROM that holds the user-data records, in the two
// formats that cameras carry. The first is only read; the second is read and written. Any thread may
// use these; they keep no state.
//
// Format 1: magic, u16 payload size, u16 byte sum, then records of one length byte and that many bytes.
// Format 2: magic, u32 payload size, u32 CRC-32, then records of
//           u8 name length, name, u16 data length, data, u8 access (0 ends the table),
//           and with the password bit: u8 password length, password.
// Numbers are little-endian. Names and passwords end at their first zero byte; format-2 data is taken
// by its length, zero bytes included, since binary records such as the calibration block begin with
// zeros. Format-1 data ends at its first zero byte, as it always has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ox {

namespace UserDataAccess {
enum : std::uint32_t {
    Read = 1,
    Write = 2,
    Password = 4,
    ReadWrite = Read | Write,
    ReadWithPassword = Read | Password,
    WriteWithPassword = Write | Password,
    ReadWriteWithPassword = ReadWrite | Password,
};
}

struct UserDataEntry {
    std::string name;
    std::string data;      // bytes, zero bytes included
    std::string password;  // empty unless the access mode has the password bit
    std::uint32_t access = 0;
    std::uint8_t flag = 0;  // 1: read from the camera or written to it
};

namespace UserDataFormat {
constexpr std::uint32_t kMagicV1 = 0xC2324242;
constexpr std::uint32_t kMagicV2 = 0x029A0002;
constexpr std::size_t kHeaderSizeV1 = 8;
constexpr std::size_t kHeaderSizeV2 = 12;
constexpr std::size_t kMaxNameLength = 255;
constexpr std::size_t kMaxDataLength = 65535;
constexpr std::size_t kMaxPasswordLength = 255;
}  // namespace UserDataFormat

// What the parser found, for the caller's messages.
struct UserDataParse {
    enum class Outcome {
        Records,      // the records are in `records`; perhaps none
        NoMagic,      // an erased or unknown image
        BadChecksum,  // format 1: the byte sum differs
        BadCrc,       // format 2: the CRC differs or could not be computed
        TooShort,     // the header, or the payload it announces, lies beyond the image
    };

    Outcome outcome = Outcome::NoMagic;
    std::uint32_t magic = 0;
    int version = 0;  // 1 or 2 once the magic is known
    std::uint32_t payloadSize = 0;
    std::uint32_t storedChecksum = 0;
    std::uint32_t computedChecksum = 0;
    int crcError = 0;
    // A record reaches beyond the payload: the records before it are kept.
    bool truncated = false;
    std::vector<UserDataEntry> records;
};

UserDataParse parseUserDataImage(std::span<const std::uint8_t> image);

// The sum of the bytes, modulo 65536.
std::uint16_t userDataChecksum16(std::span<const std::uint8_t> bytes);

// The bytes that a format-2 record of these (already cut) lengths takes.
std::size_t userDataRecordSize(std::size_t nameLength, std::size_t dataLength, std::size_t passwordLength,
                               std::uint32_t access);

// Lays out format-2 records in an image of a fixed size; the payload is the whole image behind the header.
class UserDataImageWriter {
public:
    explicit UserDataImageWriter(std::size_t imageSize);

    std::size_t remaining() const { return m_remaining; }
    std::size_t position() const { return m_position; }
    // False, writing nothing, when the record does not fit. Texts must be within the limits.
    bool add(const std::string& name, const std::string& data, const std::string& password, std::uint32_t access);
    // Completes the header; false when the checksum cannot be computed.
    bool finish();
    const std::vector<std::uint8_t>& image() const { return m_image; }

private:
    std::vector<std::uint8_t> m_image;
    std::size_t m_position;
    std::size_t m_remaining;
};

}  // namespace ox
