/*
 * Checks that footer fields are decoded from raw bytes, and that footers and images are dumped to
 * disk as numbered pairs of files. The decoding runs on an area built from indexed words, the
 * dumps on real files in the test home.
 */
#include "camera/ImageFooter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

// Word n fills bytes 4n to 4n + 3, lowest byte first, and the rest stays zero: {8, 0x01020304}
// puts 04 03 02 01 at bytes 32 to 35.
std::vector<std::uint8_t> footerArea(std::initializer_list<std::pair<int, std::uint32_t>> words) {
    std::vector<std::uint8_t> area(ImageFooter::kSize, 0);
    for (const auto& [index, word] : words) {
        for (int b = 0; b < 4; ++b) {
            area[static_cast<std::size_t>(index * 4 + b)] = static_cast<std::uint8_t>(word >> (8 * b));
        }
    }
    return area;
}

TEST(ImageFooter, ReadsItsWordsLittleEndian) {
    const auto footer = ImageFooter::read(
        footerArea({{0, 0xFF0000FF}, {8, 0x01020304}, {9, 0xA5123456}, {10, 77}, {11, 3000}, {12, 1000}}));
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->magic(), ImageFooter::kMagic);
    EXPECT_EQ(footer->frameNr(), 0x01020304u);
    // Word 9 is shared: of 0xA5123456 the lowest byte is the frame's id and the highest the
    // inputs.
    EXPECT_EQ(footer->frameId(), 0x56);
    EXPECT_EQ(footer->inputsAtExposureStart(), 0xA5);
    EXPECT_EQ(footer->transferDelay_us(), 77u);
    // The camera counts in 32 bits: an exposure that began before the counter's zero shows as negative.
    EXPECT_EQ(static_cast<std::int32_t>(footer->exposeStart_us(footer->expose_us())), -2000);
    // Word 12 occupies bytes 48 to 51, so 51 bytes are one too few.
    EXPECT_FALSE(ImageFooter::read(std::vector<std::uint8_t>(51)));
}

TEST(FooterDumps, KeepTenNumberedPairs) {
    const auto folder = testHome() / "dumps";
    std::filesystem::create_directories(folder);
    FooterDumps dumps(folder);
    const std::vector<std::uint8_t> footer(512, 1);
    const std::vector<std::uint8_t> image(16, 2);
    for (int i = 0; i < 11; ++i) {
        dumps.write(footer, image, 4, 4, 0x20000);
    }
    // Eleven writes take the numbers 0 to 9 and then 0 again, so 1 is next.
    EXPECT_EQ(dumps.next(), 1);
    EXPECT_EQ(std::filesystem::file_size(folder / "9.footer.512x1.raw"), 512u);
    EXPECT_EQ(std::filesystem::file_size(folder / "0.image.4x4.131072.raw"), 16u);
    EXPECT_FALSE(std::filesystem::exists(folder / "10.footer.512x1.raw"));

    FooterDumps nowhere(folder / "missing");
    nowhere.write(footer, image, 4, 4, 1);
    // A dump that cannot be written still uses up its number.
    EXPECT_EQ(nowhere.next(), 1);

    // Without a folder they are not written into the current one.
    const auto current = std::filesystem::current_path();
    FooterDumps homeless({});
    homeless.write(footer, image, 4, 4, 1);
    EXPECT_EQ(homeless.next(), 1);
    EXPECT_FALSE(std::filesystem::exists(current / "0.footer.512x1.raw"));
    EXPECT_FALSE(std::filesystem::exists(current / "0.image.4x4.1.raw"));
}

}  // namespace
}  // namespace ox::test
