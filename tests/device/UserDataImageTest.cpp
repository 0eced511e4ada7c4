/*
 * Tests the parser and the writer for the user data image as plain byte work, without a device.
 * The helpers build images of both formats by hand, so the parser is checked against bytes that
 * the writer had no part in; the writer is then checked against expected bytes and by parsing its
 * result. The refusal tests each spoil one thing, such as a payload byte, the magic number or the
 * announced length, and expect the outcome that belongs to it.
 */
#include "device/UserDataImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/Checksum.h"

namespace ox {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low byte first and drops what does not fit: with size 2 the upper 16 bits of the
// value are lost, which the format-1 checksum relies on.
void put(Bytes& image, std::size_t offset, std::uint32_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Goes by the string's length and not by a terminator, so zero bytes inside the text are copied
// too.
void append(Bytes& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// A format-2 image of `size` bytes around the given payload bytes.
Bytes imageV2(const Bytes& records, std::size_t size = 512) {
    // The records must fit into size - 12 bytes. The default of 512 leaves 500 for them, and a
    // test can pass a smaller size to let the payload end right behind its last record.
    Bytes image(size, 0);
    std::copy(records.begin(), records.end(), image.begin() + 12);
    put(image, 0, 0x029A0002, 4);
    put(image, 4, static_cast<std::uint32_t>(size - 12), 4);
    // The CRC has to come last, since it covers the whole payload as it stands, with the zeros
    // behind the records.
    put(image, 8, *recordCrc32(std::span(image).subspan(12)), 4);
    return image;
}

// The name length takes one byte and the data length two, low byte first. For ("one", "first", 3)
// this gives 1 + 3 + 2 + 5 + 1 = 12 bytes; access bit 4 adds a length byte and the password.
Bytes recordV2(const std::string& name, const std::string& data, std::uint8_t access,
               const std::string& password = {}) {
    Bytes record{static_cast<std::uint8_t>(name.size())};
    append(record, name);
    record.push_back(static_cast<std::uint8_t>(data.size()));
    record.push_back(static_cast<std::uint8_t>(data.size() >> 8));
    append(record, data);
    record.push_back(access);
    if (access & 4) {
        record.push_back(static_cast<std::uint8_t>(password.size()));
        append(record, password);
    }
    return record;
}

// Format 1 has an 8-byte header (magic, payload length, byte sum) and records that are just a
// length byte and text. For {"abc", "", "de"} the payload has 4 + 1 + 3 = 8 bytes, and their sum,
// length bytes included, is 500; a checksumError of 1 stores 501.
Bytes imageV1(const std::vector<std::string>& records, int checksumError = 0) {
    Bytes payload;
    for (const auto& each : records) {
        payload.push_back(static_cast<std::uint8_t>(each.size()));
        append(payload, each);
    }
    Bytes image(8, 0);
    put(image, 0, 0xC2324242, 4);
    put(image, 4, static_cast<std::uint32_t>(payload.size()), 2);
    std::uint32_t sum = 0;
    for (auto byte : payload) {
        sum += byte;
    }
    put(image, 6, sum + checksumError, 2);
    image.insert(image.end(), payload.begin(), payload.end());
    // The zeros added here lie outside the announced payload length, so they are neither summed
    // nor read as records.
    image.resize(513, 0);
    return image;
}

TEST(RecordCrc32, IsTheStandardCheckValue) {
    // The CRC of these nine digits is the usual published check value for CRC-32, so a wrong
    // polynomial, bit order or final inversion would show here.
    const std::string text = "123456789";
    EXPECT_EQ(recordCrc32(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())), 0xCBF43926u);
}

TEST(UserDataImage, ChecksumSixteenWrapsAround) {
    // 255 + 255 + 2 = 512, or 0x0200: the bytes are added one by one into a sum wider than a byte.
    const Bytes bytes{0xFF, 0xFF, 0x02};
    EXPECT_EQ(userDataChecksum16(bytes), 0x0200);
}

TEST(UserDataImage, FormatOneSkipsEmptyRecordsButCountsThem) {
    const auto parsed = parseUserDataImage(imageV1({"abc", "", "de"}));
    ASSERT_EQ(parsed.outcome, UserDataParse::Outcome::Records);
    ASSERT_EQ(parsed.records.size(), 2u);
    EXPECT_EQ(parsed.records[0].name, "Entry0");
    EXPECT_EQ(parsed.records[0].data, "abc");
    // The name comes from the position in the image, not in the result: the empty record at
    // position 1 is dropped, yet the next one is still Entry2.
    EXPECT_EQ(parsed.records[1].name, "Entry2");
    EXPECT_EQ(parsed.records[1].data, "de");
    for (const auto& record : parsed.records) {
        EXPECT_EQ(record.access, 3u);
        EXPECT_EQ(record.flag, 1);
        EXPECT_TRUE(record.password.empty());
    }
    EXPECT_EQ(parseUserDataImage(imageV1({"abc", "", "de"}, 1)).outcome, UserDataParse::Outcome::BadChecksum);
    EXPECT_TRUE(parseUserDataImage(imageV1({"abc", "", "de"}, 1)).records.empty());
}

TEST(UserDataImage, FormatOneDataEndsAtItsFirstZeroByte) {
    // The explicit length 5 matters; without it the literal would end at its zero byte and the
    // image would never hold "cd".
    const auto parsed = parseUserDataImage(imageV1({std::string("ab\0cd", 5)}));
    ASSERT_EQ(parsed.records.size(), 1u);
    EXPECT_EQ(parsed.records[0].data, "ab");
}

TEST(UserDataImage, FormatTwoReadsRecordsUpToTheZeroAccessByte) {
    Bytes records = recordV2("one", "first", 3);
    // A record with neither name nor data but with access 3 is skipped without ending the list;
    // the zero fill behind "two" is what ends it.
    const Bytes empty = recordV2("", "", 3);
    const Bytes secret = recordV2("two", "second", 7, "pw");
    records.insert(records.end(), empty.begin(), empty.end());
    records.insert(records.end(), secret.begin(), secret.end());
    const auto parsed = parseUserDataImage(imageV2(records));
    ASSERT_EQ(parsed.outcome, UserDataParse::Outcome::Records);
    ASSERT_EQ(parsed.records.size(), 2u);
    EXPECT_EQ(parsed.records[0].name, "one");
    EXPECT_EQ(parsed.records[0].data, "first");
    EXPECT_EQ(parsed.records[0].access, 3u);
    EXPECT_TRUE(parsed.records[0].password.empty());
    EXPECT_EQ(parsed.records[1].name, "two");
    EXPECT_EQ(parsed.records[1].password, "pw");
    EXPECT_EQ(parsed.records[1].access, 7u);
    EXPECT_EQ(parsed.records[1].flag, 1);
}

TEST(UserDataImage, FormatTwoDataKeepsItsZeroBytes) {
    // Begins with zero bytes, so reading it as format 1 reads data would leave nothing of it;
    // binary blocks need the full stored length.
    const std::string block("\0\0\x01\x02\x12", 5);
    const auto parsed = parseUserDataImage(imageV2(recordV2("!SCD", block, 1)));
    ASSERT_EQ(parsed.records.size(), 1u);
    EXPECT_EQ(parsed.records[0].data, block);
}

TEST(UserDataImage, RefusesBadOrForeignImages) {
    Bytes corrupt = imageV2(recordV2("one", "first", 3));
    // Byte 20 is payload byte 8, the "r" of "first". The lengths stay right, so the CRC alone can
    // give the change away.
    corrupt[20] ^= 1;
    EXPECT_EQ(parseUserDataImage(corrupt).outcome, UserDataParse::Outcome::BadCrc);
    EXPECT_TRUE(parseUserDataImage(corrupt).records.empty());
    EXPECT_EQ(parseUserDataImage(Bytes(513, 0xFF)).outcome, UserDataParse::Outcome::NoMagic);
    EXPECT_EQ(parseUserDataImage(Bytes(513, 0)).outcome, UserDataParse::Outcome::NoMagic);
    // A header that announces more payload than the image holds.
    Bytes tooLong = imageV2(recordV2("one", "first", 3), 64);
    // Announces 1000 bytes where 64 - 12 = 52 exist. The length has to be checked before the CRC,
    // which would otherwise run past the end of the image.
    put(tooLong, 4, 1000, 4);
    EXPECT_EQ(parseUserDataImage(tooLong).outcome, UserDataParse::Outcome::TooShort);
}

TEST(UserDataImage, ARecordRunningPastThePayloadKeepsTheOnesBefore) {
    Bytes records = recordV2("one", "first", 3);
    // A data length of 0x4000 with only a few bytes behind it.
    const Bytes broken{3, 'b', 'a', 'd', 0x00, 0x40, 'x'};
    records.insert(records.end(), broken.begin(), broken.end());
    // The payload ends directly behind the broken record, so there is no zero fill that could be
    // taken for its missing data.
    const auto parsed = parseUserDataImage(imageV2(records, 12 + records.size()));
    EXPECT_EQ(parsed.outcome, UserDataParse::Outcome::Records);
    // The cut is reported beside the outcome, which stays Records, because the record before it is
    // still good.
    EXPECT_TRUE(parsed.truncated);
    ASSERT_EQ(parsed.records.size(), 1u);
    EXPECT_EQ(parsed.records[0].name, "one");
}

TEST(UserDataImageWriter, LaysOutRecordsThatParseBack) {
    UserDataImageWriter writer(512);
    EXPECT_EQ(writer.remaining(), 500u);
    ASSERT_TRUE(writer.add("one", std::string("a\0b", 3), "", 3));
    ASSERT_TRUE(writer.add("two", "x", "", 7));  // a protected record with an empty password
    // Each record costs its name and data plus 4 bytes for the two lengths and the access byte.
    // The second has access 7, so one more byte is spent on the length of its empty password; 500
    // - 10 - 9 leaves 481.
    EXPECT_EQ(writer.remaining(), 500u - (3 + 3 + 4) - (3 + 1 + 5));
    ASSERT_TRUE(writer.finish());
    const Bytes expectedStart{0x02, 0x00, 0x9A, 0x02, 0xF4, 0x01, 0x00, 0x00};
    EXPECT_EQ(Bytes(writer.image().begin(), writer.image().begin() + 8), expectedStart);
    const Bytes firstRecord{3, 'o', 'n', 'e', 3, 0, 'a', 0, 'b', 3};
    EXPECT_EQ(Bytes(writer.image().begin() + 12, writer.image().begin() + 22), firstRecord);
    const auto parsed = parseUserDataImage(writer.image());
    ASSERT_EQ(parsed.records.size(), 2u);
    EXPECT_EQ(parsed.records[0].data, std::string("a\0b", 3));
    EXPECT_EQ(parsed.records[1].access, 7u);
}

TEST(UserDataImageWriter, RefusesARecordThatDoesNotFit) {
    UserDataImageWriter writer(512);
    // 1 + 1 + 2 + 495 + 1 = 500 fills the payload to the last byte, so even an empty record, which
    // needs 4 bytes, is refused next.
    ASSERT_TRUE(writer.add("n", std::string(495, 'd'), "", 3));  // exactly 500 bytes
    EXPECT_EQ(writer.remaining(), 0u);
    EXPECT_FALSE(writer.add("", "", "", 3));
    UserDataImageWriter other(512);
    EXPECT_FALSE(other.add("n", std::string(496, 'd'), "", 3));
    // A refused record leaves the writer as it was, so the space is still all there.
    EXPECT_EQ(other.remaining(), 500u);
}

}  // namespace
}  // namespace ox
