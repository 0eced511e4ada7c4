/*
 * Checks the 8 bit line helpers, the checkerboard fillers, the region markers and the grey-world
 * estimate on images small enough to work out by hand. Each test lays out its own samples, calls
 * the routines and compares the bytes they leave, both where a write is wanted and where none is.
 */
#include "imageproc/routines/LinesAndRegions.h"

#include <gtest/gtest.h>

#include "tests/imageproc/routines/Images.h"

namespace ox {
namespace {

using Byte = std::uint8_t;

TEST(LinesAndRegions, LinesAverageAndCopyWithTheirStrides) {
    const Byte a[3] = {10, 20, 30}, b[3] = {11, 21, 31};
    Byte out[3] = {};
    // Means truncate: (10 + 11) >> 1 is 10.
    averageLines8(a, 1, b, 1, out, 1, 3);
    EXPECT_EQ((std::vector<Byte>(out, out + 3)), (std::vector<Byte>{10, 20, 30}));
    // With a destination stride of 0 all three means land in out[0], and the last one, 30, stays.
    averageLines8(a, 1, b, 1, out, 0, 3);
    EXPECT_EQ(out[0], 30);
    copyLine8(a, 2, out, 1, 2);
    EXPECT_EQ(out[1], 30);
}

TEST(LinesAndRegions, CheckerboardsAreFilled) {
    std::vector<Byte> image(6 * 10, 0);
    for (int y = 0; y < 10; y += 2) {
        image[y * 6 + 1] = 10;
        image[y * 6 + 3] = 20;
        image[y * 6 + 5] = 30;
    }
    std::vector<Byte> eight(image.begin(), image.begin() + 48);
    interpolateOddRows8(eight.data(), 6, 8);
    EXPECT_EQ(eight[6 + 1], 10);
    // Row 3 keeps its 0 although rows 2 and 4 both hold 10 here.
    EXPECT_EQ(eight[3 * 6 + 1], 0);
    upsampleCheckerboard8(image.data(), 6, 10);
    EXPECT_EQ((std::vector<Byte>(image.begin(), image.begin() + 6)), (std::vector<Byte>{10, 10, 15, 20, 25, 30}));
    EXPECT_EQ(image[3 * 6 + 2], 15);
    EXPECT_EQ(image[5 * 6 + 2], 0);
}

TEST(LinesAndRegions, MarksFollowTheAbsoluteParities) {
    std::vector<Byte> memory;
    const TIMAGE image = test::describe(memory, 6, 6, 1, 8, 1, 2);
    const auto marked = [&] {
        std::vector<std::pair<int, int>> at;
        // Scans 8 columns of an image 6 wide, so a mark past the right edge would show. Each mark
        // found is reset to 0, which gives the next call a blank image.
        for (std::uint32_t y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (imageRowAddress(image, y)[x] == 255) {
                    at.emplace_back(x, y);
                    imageRowAddress(image, y)[x] = 0;
                }
            }
        }
        return at;
    };
    using At = std::vector<std::pair<int, int>>;
    // The region starts at (1, 1), yet rows 2 and 4 are marked: parity counts from the image's
    // origin, not the region's.
    markOddColumnsOfEvenRows(image, 1, 1, 4, 4);
    EXPECT_EQ(marked(), (At{{1, 2}, {3, 2}, {1, 4}, {3, 4}}));
    markEvenColumnsOfOddRows(image, 1, 1, 4, 2);
    EXPECT_EQ(marked(), (At{{2, 1}, {4, 1}}));
    markCheckerboard(image, 0, 0, 3, 2);
    EXPECT_EQ(marked(), (At{{0, 0}, {2, 0}, {1, 1}}));
    // A region beyond the image is clipped to it.
    markCheckerboard(image, 4, 5, 10, 10);
    EXPECT_EQ(marked(), (At{{5, 5}}));
}

TEST(LinesAndRegions, GreyWorldCountsNearGreyWellExposedPixels) {
    std::vector<Byte> memory = {100, 110, 115, 0, 100, 100, 116, 0, 10, 10, 10, 0, 120, 120, 130, 9};
    const TIMAGE image = test::describe(memory, 4, 1, 4, 32, 4);
    std::uint32_t r = 0, g = 0, b = 0;
    // Pixels 0 and 3 count: blue (100 + 120) / 2 = 110, green 115, red 245 / 2 = 122. Pixel 1
    // spreads over 16 levels, one more than pixel 0, and pixel 2 is too dark.
    EXPECT_EQ(estimateGreyWorld(image, 0, 0, 4, 1, &r, &g, &b), 2U);
    EXPECT_EQ((std::vector<std::uint32_t>{r, g, b}), (std::vector<std::uint32_t>{122, 115, 110}));
    r = 7;
    // Neither pixel 1 nor 2 counts, so red keeps its 7.
    EXPECT_EQ(estimateGreyWorld(image, 1, 0, 2, 1, &r, nullptr, nullptr), 0U);
    EXPECT_EQ(r, 7U);
}

}  // namespace
}  // namespace ox
