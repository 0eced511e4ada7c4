/*
 * Feeds the tap sorting filter with short interleaved sequences whose values show which tap each
 * sample came from. The fixture's helper sets geometry and in-place mode on one filter before each
 * run. Sorting is checked for rows, lines and whole pixels, followed by the log messages for tap
 * counts that have no kernel.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "imageproc/filters/FltTapSort.h"
#include "tests/imageproc/support/FilterTest.h"

namespace ox {
namespace {

using testing::ElementsAreArray;

class TapSort : public test::FilterTest {
protected:
    CImageLayout2D* sort(CImageLayout2D& image, int x, int y, bool inPlace = false) {
        filter.SetEnabled(true);
        filter.SetTapGeometryX(x);
        filter.SetTapGeometryY(y);
        filter.SetInPlace(inPlace);
        return run(filter, &image);
    }

    CFltTapSort filter;
};

// a0 b0 a1 b1 ... as numbers: tap a is 10 + i, tap b 20 + i.
const std::vector<std::uint8_t> kTwoTaps = {10, 20, 11, 21, 12, 22, 13, 23};

TEST_F(TapSort, PutsTheTapsBackInOrder) {
    struct Case {
        int x, y, width, height;
        std::vector<std::uint8_t> expected;
    };
    // 2_0 lays tap a and then tap b from left to right. 3_0 fills the second half from its right
    // end, so b comes out as 23 to 20, and 4_0 does the same to the first half. 0_1 gives each tap
    // a line of its own.
    const Case cases[] = {
        {2, 0, 8, 1, {10, 11, 12, 13, 20, 21, 22, 23}},
        {3, 0, 8, 1, {10, 11, 12, 13, 23, 22, 21, 20}},
        {4, 0, 8, 1, {13, 12, 11, 10, 20, 21, 22, 23}},
        {0, 1, 4, 2, {10, 11, 12, 13, 20, 21, 22, 23}},
    };
    for (const Case& c : cases) {
        for (const bool inPlace : {false, true}) {
            // Geometries that move samples between lines are run only into a new image here.
            if (inPlace && c.y != 0) {
                continue;
            }
            // Needs this-> because the new local name already hides the fixture's method in its
            // own initialiser. A fresh image is made on each pass, since sorting in place
            // overwrites it.
            CImageLayout2D& image = this->image<std::uint8_t>(ibpfMono8, c.width, c.height, kTwoTaps);
            CImageLayout2D* result = sort(image, c.x, c.y, inPlace);
            EXPECT_EQ(result == &image, inPlace);
            EXPECT_THAT(test::samplesOf<std::uint8_t>(*result), ElementsAreArray(c.expected))
                << c.x << "_" << c.y << (inPlace ? " in place" : "");
        }
    }
    EXPECT_EQ(log(), "");
}

TEST_F(TapSort, TopAndBottomTapsFillTheLinesFromBothEnds) {
    // Two source rows of two taps, 2 x 4: row 0 goes to lines 0 and 3, row 1 to lines 1 and 2.
    CImageLayout2D& image = this->image<std::uint8_t>(ibpfMono8, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*sort(image, 0, 2)), ElementsAreArray({1, 3, 5, 7, 6, 8, 2, 4}));
}

TEST_F(TapSort, MovesWholeSamplesAndPixels) {
    CImageLayout2D& deep = image<std::uint16_t>(ibpfMono16, 4, 1, {1000, 2000, 1001, 2001});
    EXPECT_THAT(test::samplesOf<std::uint16_t>(*sort(deep, 2, 0)), ElementsAreArray({1000, 1001, 2000, 2001}));
    CImageLayout2D& rgb = image<std::uint8_t>(ibpfRGB888Packed, 2, 1, {1, 2, 3, 4, 5, 6});
    // Each tap holds a single pixel, so reversing the second one changes nothing. Reversing bytes
    // instead of pixels would give 6 5 4 at the end.
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*sort(rgb, 3, 0)), ElementsAreArray({1, 2, 3, 4, 5, 6}));
}

TEST_F(TapSort, ReportsTapCountsWithoutAKernel) {
    struct Case {
        TImageBufferPixelFormat format;
        int x;
        const char* message;
    };
    const Case cases[] = {
        {ibpfMono16, 14, "(395): Unsupported number of taps(8) specified for pixel format ibpfMono16"},
        {ibpfRGB888Packed, 6, "(408): Unsupported number of taps(3)"},
        {ibpfMono8, 5, "(365): Unsupported number of taps(0)"}};
    for (const Case& c : cases) {
        CImageLayout2D& input = image(c.format, 16, 1);
        sort(input, c.x, 0, true);
        // The match includes the number in parentheses, so the log text has to keep it exactly.
        EXPECT_THAT(log(), testing::HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace ox
