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

}  // namespace
}  // namespace ox
