#include "device/EepromDataEntry.h"

#include <gtest/gtest.h>

namespace ox {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Outcome = EepromDataEntry::Decoded::Outcome;

EepromDataEntry::Decoded decode(const Bytes& bytes) {
    return EepromDataEntry::decode(bytes.data(), bytes.size());
}

TEST(EepromDataEntry, BuildsTheDocumentedBytes) {
    const auto built = EepromDataEntry::build(30, "abc");
    ASSERT_EQ(built.outcome, EepromDataEntry::Built::Outcome::Image);
    Bytes expected{0xF0, 0xCA, 0xCD, 0x71, 0xFE, 0x6B, 0x61, 0x62, 0x63};
    expected.resize(30, 0);
    EXPECT_EQ(built.image, expected);
    EXPECT_EQ(decode(built.image).text, "abc");
}

TEST(EepromDataEntry, TextsUpToTwentyThreeBytesFit) {
    const std::string longest(23, 'x');
    EXPECT_EQ(decode(EepromDataEntry::build(30, longest).image).text, longest);
    EXPECT_EQ(EepromDataEntry::build(30, longest + "x").outcome, EepromDataEntry::Built::Outcome::TooMuchData);
    EXPECT_TRUE(EepromDataEntry::build(30, longest + "x").image.empty());
}

TEST(EepromDataEntry, ClearGivesTheErasedEntry) {
    const auto built = EepromDataEntry::build(30, "clear");
    EXPECT_EQ(built.image, Bytes(30, 0xFF));
    EXPECT_EQ(decode(built.image).outcome, Outcome::NoMarkers);
    EXPECT_EQ(decode(EepromDataEntry::build(30, "").image).outcome, Outcome::Text);
    EXPECT_EQ(decode(EepromDataEntry::build(30, "").image).text, "");
}

TEST(EepromDataEntry, DecodingNamesWhatIsWrong) {
    const Bytes good = EepromDataEntry::build(30, "camera one").image;
    const auto changed = [&](std::size_t offset, std::uint8_t mask) {
        Bytes bytes = good;
        bytes[offset] ^= mask;
        return decode(bytes).outcome;
    };
    EXPECT_EQ(changed(0, 0x01), Outcome::NoMarkers);
    EXPECT_EQ(changed(1, 0x01), Outcome::NoMarkers);
    EXPECT_EQ(changed(3, 0x10), Outcome::ChecksumError);
    EXPECT_EQ(changed(6, 0x01), Outcome::ChecksumError);
    EXPECT_EQ(changed(28, 0x80), Outcome::ChecksumError);
    EXPECT_EQ(changed(29, 0x01), Outcome::Corrupted);
    EXPECT_EQ(decode(Bytes(30, 0)).outcome, Outcome::NoMarkers);
    EXPECT_EQ(EepromDataEntry::decode(nullptr, 30).outcome, Outcome::NoData);
    EXPECT_EQ(decode(Bytes(6, 0)).outcome, Outcome::NotEnoughData);
    EXPECT_EQ(decode(Bytes(good.begin(), good.begin() + 20)).outcome, Outcome::NotEnoughData);
}

TEST(EepromDataEntry, ATextEndsInsideTheEntryWhateverFollowsIt) {
    // 23 times 'x' and a 'y' where the terminator belongs, with their checksum 0xD06C1A04.
    Bytes bytes{0xF0, 0xCA, 0x04, 0x1A, 0x6C, 0xD0};
    bytes.resize(29, 'x');
    bytes.push_back('y');
    EXPECT_EQ(decode(bytes).outcome, Outcome::Corrupted);
    for (const char c : std::string("behind")) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    bytes.push_back(0);
    const auto decoded = decode(bytes);
    EXPECT_EQ(decoded.outcome, Outcome::Corrupted);
    EXPECT_EQ(decoded.text, "");

    Bytes longer = EepromDataEntry::build(30, "abc").image;
    longer.insert(longer.end(), {'d', 'e', 0});
    EXPECT_EQ(decode(longer).text, "abc");
}

}  // namespace
}  // namespace ox
