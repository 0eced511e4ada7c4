/*
 * Checks the byte formats of values kept on the device, from the outer header down to the packed
 * bits. A stored value is a header with magic and length followed by a payload; for defects that
 * payload is a record with a 16-byte head and 12-bit coordinates packed into 32-bit words. The
 * header tests go through a driver fixture, while the packing and record tests work on plain
 * vectors. Expected bytes are written out literally, so a change that still round-trips but breaks
 * the stored layout is caught.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imageproc/filters/BitAlign.h"
#include "imageproc/filters/DefectList.h"
#include "imageproc/filters/ParameterAccessFilter.h"
#include "tests/driverbase/DriverTesting.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using Bytes = std::vector<std::uint8_t>;

class StoredValue : public testing::Test {
protected:
    // Writes through the driver directly, with no header added, so a test can plant old or damaged
    // headers.
    void store(DeviceSpecificDataEntry entry, const Bytes& bytes) {
        rig.driver.WriteDeviceSpecificData(entry, bytes.data(), bytes.size());
    }

    // The payload that a read hands out, with its magic; the magic reads 0xEEEEEEEE when Read left it alone.
    struct Payload {
        bool found;
        Bytes bytes;
        std::uint32_t magic;
    };
    Payload read(DeviceSpecificDataEntry entry) {
        ParameterAccessFilter access(&rig.driver);
        std::uint64_t size = 0;
        std::uint32_t magic = 0xEEEEEEEE;
        const std::uint8_t* payload = access.Read(entry, size, magic);
        if (payload == nullptr) {
            return {false, {}, magic};
        }
        // The bytes are copied while the access filter still exists, so the result does not depend
        // on who owns the memory behind the pointer.
        return {true, Bytes(payload, payload + size), magic};
    }

    DriverFixture rig;
};

TEST_F(StoredValue, WriteAddsTheDAEDHeaderAndReadTakesItOff) {
    const Bytes payload = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ParameterAccessFilter(&rig.driver)
        .Write(DeviceSpecificDataEntry::FlatFieldFilterParameter, payload.data(), payload.size());
    const Bytes stored = rig.driver.ReadDeviceSpecificData(DeviceSpecificDataEntry::FlatFieldFilterParameter);
    EXPECT_THAT(stored, ElementsAre(0x44, 0x41, 0x45, 0x44, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12));
    const Payload back = read(DeviceSpecificDataEntry::FlatFieldFilterParameter);
    EXPECT_TRUE(back.found);
    EXPECT_EQ(back.bytes, payload);
    EXPECT_EQ(back.magic, 0x44454144U);
}

TEST_F(StoredValue, ReadsTheOlderHeaders) {
    // With this magic the length counts only what follows the first 8 bytes: 8 + 4 = 12, so the
    // payload starts at byte 12. Read as a full header length, 4 would not even cover the magic
    // and length.
    store(DeviceSpecificDataEntry::DarkCurrentFilterParameter,
          {0x78, 0x56, 0x34, 0x12, 4, 0, 0, 0, 9, 9, 9, 9, 1, 2, 3, 4, 5, 6});
    const Payload oldest = read(DeviceSpecificDataEntry::DarkCurrentFilterParameter);
    EXPECT_THAT(oldest.bytes, ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(oldest.magic, 0x12345678U);

    // Here the length is that of the whole header, so 12 leads to the same payload start.
    store(DeviceSpecificDataEntry::DarkCurrentFilterParameter, {0xFF, 0x00, 0xFF, 0x00, 12, 0, 0, 0, 9, 9, 9, 9, 7, 8});
    const Payload older = read(DeviceSpecificDataEntry::DarkCurrentFilterParameter);
    EXPECT_THAT(older.bytes, ElementsAre(7, 8));
    EXPECT_EQ(older.magic, 0x00FF00FFU);
}

TEST_F(StoredValue, AnEmptyValueIsNoData) {
    const Payload empty = read(DeviceSpecificDataEntry::DefectiveFilterParameter);
    EXPECT_FALSE(empty.found);
    // The untouched magic tells an empty value from a damaged one, for which the read sets it to
    // 0.
    EXPECT_EQ(empty.magic, 0xEEEEEEEEU);
}

TEST_F(StoredValue, ABadHeaderIsNoDataWithAnErrorLine) {
    const struct {
        const char* what;
        Bytes stored;
    } cases[] = {
        {"unknown magic", {1, 2, 3, 4, 8, 0, 0, 0, 5}},
        {"shorter than a header", {0x44, 0x41, 0x45, 0x44, 8}},
        {"header longer than the value", {0x44, 0x41, 0x45, 0x44, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2}},
        {"oldest header beyond the value", {0x78, 0x56, 0x34, 0x12, 4, 0, 0, 0, 1, 2, 3}},
        {"header shorter than its fields", {0x44, 0x41, 0x45, 0x44, 2, 0, 0, 0, 1, 2}},
    };
    for (const auto& c : cases) {
        store(DeviceSpecificDataEntry::FlatFieldFilterParameter, c.stored);
        // Drops earlier log output, so that the error line checked below must come from this
        // case's read.
        rig.log.take();
        const Payload bad = read(DeviceSpecificDataEntry::FlatFieldFilterParameter);
        EXPECT_FALSE(bad.found) << c.what;
        EXPECT_EQ(bad.magic, 0U) << c.what;
        EXPECT_THAT(rig.log.take(), testing::HasSubstr("no valid header")) << c.what;
    }
}

TEST(BitAlign, PacksAndUnpacksTwelveBitValues) {
    CBitAlign packer;
    std::vector<std::uint32_t> words;
    // Values fill each word from its low bits up. In hex they are ABC, 123, 456 and 005: the first
    // word takes ABC, 123 and the low 8 bits of 456, and the remaining 4 starts the second word
    // below the 5.
    packer.Pack({2748, 291, 1110, 5}, 12, words);
    EXPECT_THAT(words, ElementsAre(0x56123ABCU, 0x00000054U));
    std::vector<std::uint32_t> values;
    // The count is needed because two words have room for a fifth 12-bit value, which would come
    // out as a zero.
    packer.Unpack(words, values, 12, 4);
    EXPECT_THAT(values, ElementsAre(2748, 291, 1110, 5));
}

TEST(BitAlign, AlwaysEmitsALastWord) {
    const struct {
        std::size_t values;
        // The word count is the number of bits divided by 32, rounded down, plus one. Eight values
        // fill three words exactly (96 bits) and still get a fourth; no values give one word.
        std::size_t words;
    } cases[] = {{0, 1}, {8, 4}, {16, 7}, {3, 2}};
    for (const auto& c : cases) {
        std::vector<std::uint32_t> words;
        CBitAlign().Pack(std::vector<std::uint32_t>(c.values, 0xFFF), 12, words);
        EXPECT_EQ(words.size(), c.words) << c.values;
        std::vector<std::uint32_t> values;
        CBitAlign().Unpack(words, values, 12, static_cast<std::uint32_t>(c.values));
        EXPECT_EQ(values, std::vector<std::uint32_t>(c.values, 0xFFF)) << c.values;
    }
}

TEST(BitAlign, UnpacksOnlyTheValuesThatTheWordsHold) {
    std::vector<std::uint32_t> values;
    // 64 bits hold five 12-bit values and a part of a sixth.
    CBitAlign().Unpack({0xFFFFFFFF, 0xFFFFFFFF}, values, 12, 100);
    EXPECT_EQ(values.size(), 5U);
    values.clear();
    CBitAlign().Unpack({0x12345678}, values, 7, 100);
    // Seven-bit steps from the low end give four values from 28 bits; the top 4 bits are too few
    // for another and are dropped.
    EXPECT_THAT(values, ElementsAre(0x78, 0x2C, 0x51, 0x11));
}

TEST(DefectListRecord, HasTheStoredLayout) {
    // The count at byte 2 is 4 for two positions, since it counts coordinates. The packed words
    // follow the head with their low byte first.
    EXPECT_THAT(buildDefectListRecord({{2748, 291}, {1110, 5}}),
                ElementsAre(0x0C, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xBC, 0x3A, 0x12, 0x56, 0x54, 0, 0, 0));
    EXPECT_THAT(buildDefectListRecord({}),
                ElementsAreArray(Bytes{0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(DefectListRecord, ReadsBackWhatWasWritten) {
    // Includes both ends of the 12-bit range and is deliberately unsorted, as the order has to
    // survive too.
    const DefectList list = {{0, 0}, {4095, 1}, {17, 4095}, {640, 480}, {3, 2}};
    const auto parsed = parseDefectListRecord(buildDefectListRecord(list));
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->complete);
    EXPECT_EQ(parsed->positions, list);
}

TEST(DefectListRecord, ShortAndOverCountedRecords) {
    // A head alone is refused: even an empty list is stored with one word behind it, 20 bytes in
    // all.
    EXPECT_FALSE(parseDefectListRecord(Bytes(16, 0)));
    // A count of 40 values with words for 2 of them.
    Bytes record = buildDefectListRecord({{1, 2}});
    // 40 values would need 480 bits, and one word is present. Such a record still parses, but is
    // flagged as incomplete.
    record[2] = 40;
    const auto parsed = parseDefectListRecord(record);
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->complete);
}

}  // namespace
}  // namespace ox::test
