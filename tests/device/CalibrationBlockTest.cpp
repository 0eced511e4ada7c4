/*
 * Pins down the bit-packed calibration format and the text description that goes with it. A block
 * starts with two version bytes, the record count, the entries per record, a descriptor for the
 * key and one for each entry; the records follow as a stream of bits, highest bit first. The tests
 * compare encoded bytes with worked examples, decode them again, and feed the decoder damaged
 * input. The last two tests cover the description's tokens and the pixel clock taken from a list
 * name.
 */
#include "device/CalibrationBlock.h"

#include <gtest/gtest.h>

#include <climits>

namespace ox {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Two entries per record, each a signed field of four bits.
const FieldDescriptor kCcdFields[] = {calibrationFieldFor(-8, 7), calibrationFieldFor(-8, 7)};

TEST(CalibrationBlock, FieldWidthsFollowTheLimits) {
    const struct {
        int min, max;
        std::uint8_t descriptor;
    } cases[] = {
        {-8, 7, 0x84},
        {0, 7, 0x03},
        {0, 0, 0x00},
        {-1, 0, 0x81},
        {0, 255, 0x08},
        {-9, 7, 0x85},
        {INT_MIN, INT_MAX, 0xA0},
    };
    // The top bit of a descriptor marks a signed field and the low bits give its width. -8..7 fits
    // four signed bits, so 0x80 + 4 = 0x84; -9 needs a fifth, 0x85. A field limited to 0 takes no
    // bits at all.
    for (const auto& each : cases) {
        EXPECT_EQ(calibrationFieldFor(each.min, each.max).byte(), each.descriptor) << each.min << ".." << each.max;
    }
}

TEST(CalibrationBlock, EncodesTheWorkedExamples) {
    // The key takes 18 bits (0x12): 40000 is 001001110001000000, then -3 is 1101 and 5 is 0101.
    // These 26 bits, filled up with zeros, give 27 10 35 40.
    EXPECT_EQ(encodeCalibrationBlock({{40000, {-3, 5}}}, kCcdFields),
              (Bytes{0x00, 0x00, 0x01, 0x02, 0x12, 0x84, 0x84, 0x27, 0x10, 0x35, 0x40}));
    // Records are not aligned to bytes: the first ends after 26 bits, so 0xC9 holds its last two
    // bits and the first six of the next key. The 52 bits fill seven bytes, and the block still
    // ends with an eighth that is zero.
    EXPECT_EQ(encodeCalibrationBlock({{20000, {1, -1}}, {40000, {-8, 7}}}, kCcdFields),
              (Bytes{0x00, 0x00, 0x02, 0x02, 0x12, 0x84, 0x84, 0x13, 0x88, 0x07, 0xC9, 0xC4, 0x08, 0x70, 0x00}));
}

TEST(CalibrationBlock, DecodesWhatItEncodes) {
    const CalibrationMap map{{20000, {1, -1}}, {40000, {-8, 7}}, {65000, {0, -4}}};
    const auto decoded = decodeCalibrationBlock(encodeCalibrationBlock(map, kCcdFields));
    ASSERT_EQ(decoded.outcome, CalibrationDecode::Outcome::Records);
    EXPECT_FALSE(decoded.truncated);
    // The decoder returns the records as a sequence, so they are put into a map for the
    // comparison.
    EXPECT_EQ(CalibrationMap(decoded.records.begin(), decoded.records.end()), map);
}

TEST(CalibrationBlock, KeysKeepOnlyEighteenBits) {
    // 262144 is 2 to the power of 18, so just the 5 is left of this key.
    const auto decoded = decodeCalibrationBlock(encodeCalibrationBlock({{262144 + 5, {1, 2}}}, kCcdFields));
    ASSERT_EQ(decoded.records.size(), 1u);
    EXPECT_EQ(decoded.records[0].first, 5);
}

TEST(CalibrationBlock, RefusesWhatItCannotStore) {
    CalibrationMap tooMany;
    // The header has one byte for the number of records and one for the entries in each, so 255 is
    // the most it can state. The encoder answers 256 of either, and an empty map, with an empty
    // block.
    for (int key = 1; key <= 256; ++key) {
        tooMany[key] = {0};
    }
    EXPECT_TRUE(encodeCalibrationBlock(tooMany, kCcdFields).empty());
    EXPECT_TRUE(encodeCalibrationBlock({{1, std::vector<int>(256, 0)}}, kCcdFields).empty());
    EXPECT_TRUE(encodeCalibrationBlock({}, kCcdFields).empty());
}

TEST(CalibrationBlock, DecodingChecksSizeAndVersion) {
    EXPECT_EQ(decodeCalibrationBlock({}).outcome, CalibrationDecode::Outcome::Empty);
    // Four bytes end before the key's descriptor.
    EXPECT_EQ(decodeCalibrationBlock(Bytes{0, 0, 1, 2}).outcome, CalibrationDecode::Outcome::TooSmall);
    // The first worked example with its second byte changed to 1. The decoder refuses it but still
    // reports the version it found.
    const auto version =
        decodeCalibrationBlock(Bytes{0x00, 0x01, 0x01, 0x02, 0x12, 0x84, 0x84, 0x27, 0x10, 0x35, 0x40});
    EXPECT_EQ(version.outcome, CalibrationDecode::Outcome::UnsupportedVersion);
    EXPECT_EQ(version.minorVersion, 1);
    // The descriptor 0x3F asks for 63 bits, more than a value of type int can hold.
    EXPECT_EQ(decodeCalibrationBlock(Bytes{0, 0, 1, 1, 0x12, 0x3F, 0, 0, 0}).outcome,
              CalibrationDecode::Outcome::BadDescriptor);
}

TEST(CalibrationBlock, ABlockShorterThanItsHeaderSaysKeepsTheWholeRecords) {
    // Says 200 records of 2 entries but holds one and a half.
    const Bytes block{0x00, 0x00, 200, 0x02, 0x12, 0x84, 0x84, 0x27, 0x10, 0x35, 0x40, 0x13};
    const auto decoded = decodeCalibrationBlock(block);
    EXPECT_TRUE(decoded.truncated);
    ASSERT_EQ(decoded.records.size(), 1u);
    EXPECT_EQ(decoded.records[0], (std::pair<int, std::vector<int>>{40000, {-3, 5}}));
    // Descriptors that run past the end.
    EXPECT_EQ(decodeCalibrationBlock(Bytes{0, 0, 1, 200, 0x12, 0x84}).outcome, CalibrationDecode::Outcome::TooSmall);
}

TEST(CalibrationBlock, SignExtension) {
    // 0xD is 1101; with its top bit set, it stands for 13 - 16 = -3.
    EXPECT_EQ(signExtend(0xD, 4), -3);
    EXPECT_EQ(signExtend(0x5, 4), 5);
    // Full width is an edge case: shifting a 32-bit value by 32 is undefined in C++.
    EXPECT_EQ(signExtend(0xFFFFFFFF, 32), -1);
    EXPECT_EQ(signExtend(0x1, 1), -1);
}

TEST(CalibrationDescription, SplitsTokensAndFields) {
    const auto description = parseCalibrationDescription(
        "  list=40000   list=a=b param=SensorResetDelayDelta;-8;7;0 param=OnlyName bogus=1 list= nothing param=;;; ");
    // Runs of blanks separate the tokens. From "list=a=b" the part between the equals signs is
    // kept.
    EXPECT_EQ(description.lists, (std::vector<std::string>{"40000", "a"}));
    ASSERT_EQ(description.parameters.size(), 3u);
    // The fields of a parameter are name, minimum, maximum and default, separated by semicolons.
    EXPECT_EQ(description.parameters[0].name, "SensorResetDelayDelta");
    EXPECT_EQ(description.parameters[0].min, -8);
    EXPECT_EQ(description.parameters[0].max, 7);
    EXPECT_EQ(description.parameters[0].defaultValue, 0);
    // Limits that are left out become the whole range of int, while a missing default stays
    // missing.
    EXPECT_EQ(description.parameters[1].min, INT_MIN);
    EXPECT_EQ(description.parameters[1].max, INT_MAX);
    EXPECT_FALSE(description.parameters[1].defaultValue);
    EXPECT_FALSE(description.parameters[2].name);  // counts, but makes no property
    // A token without a value or without an equals sign is invalid; one that is well formed but
    // has an unknown key is listed apart from those.
    EXPECT_EQ(description.invalidTokens, (std::vector<std::string>{"list=", "nothing"}));
    EXPECT_EQ(description.unknownTokens, (std::vector<std::string>{"bogus=1"}));
}

TEST(CalibrationDescription, ListNamesGiveTheirPixelClock) {
    EXPECT_EQ(FrequencyFromListName("40000"), 40000u);
    // The digits are found inside the name, and the text around them is ignored. A name without
    // digits gives the largest 32-bit value as its marker.
    EXPECT_EQ(FrequencyFromListName("Clock_20000kHz"), 20000u);
    EXPECT_EQ(FrequencyFromListName("none"), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace ox
