/*
 * Checks the cross-hair filter by running it on small images and comparing the samples that come
 * back. The fixture owns one enabled filter; a test sets its position, thickness or colour
 * options, hands an image to run and reads the result. Settings stay in the filter between runs,
 * so a later check in the same test builds on the options set before it. Position is judged by
 * which whole columns and rows changed, colour and pixel layout by exact values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "imageproc/filters/FltWatermark.h"
#include "tests/imageproc/support/FilterTest.h"

namespace ox {
namespace {

using testing::ElementsAre;

class Watermark : public test::FilterTest {
protected:
    Watermark() { filter.SetEnabled(true); }

    // The rows and columns of a grey image that the cross-hair has changed.
    struct Drawn {
        std::vector<int> columns, rows;
    };
    // Runs the filter on an all-zero image, so a non-zero sample is one the cross-hair has
    // changed. A column counts only when every row of it changed: the horizontal bar touches each
    // column somewhere and would otherwise make them all count. Rows work the same way. This needs
    // an image larger than the bars are thick.
    Drawn drawnOn(int width, int height) {
        CImageLayout2D* result = run(
            filter,
            &image<std::uint8_t>(ibpfMono8, width, height, std::vector<std::uint8_t>(std::size_t(width) * height, 0)));
        const std::vector<std::uint8_t> samples = test::samplesOf<std::uint8_t>(*result);
        const auto changed = [&](int x, int y) { return samples[std::size_t(y) * width + x] != 0; };
        Drawn drawn;
        for (int x = 0; x < width; ++x) {
            bool whole = true;
            for (int y = 0; y < height; ++y) {
                whole = whole && changed(x, y);
            }
            if (whole) {
                drawn.columns.push_back(x);
            }
        }
        for (int y = 0; y < height; ++y) {
            bool whole = true;
            for (int x = 0; x < width; ++x) {
                whole = whole && changed(x, y);
            }
            if (whole) {
                drawn.rows.push_back(y);
            }
        }
        return drawn;
    }

    CFltWatermark filter;
};

TEST_F(Watermark, PlacesTheCrossingPoint) {
    struct Case {
        int positionMode, x, y, thickness;
        int width, height;
        std::vector<int> columns, rows;
    };
    // In position mode 0 a one-pixel line sits at (640 - 1) / 2 = 319, while a bar of 10 starts at
    // 640 / 2 - 5 = 315. In mode 1 a bar starts half its thickness before the user's point: 17 - 4
    // / 2 = 15. A point outside is pulled to the edge, 700 to 639, and a bar that would start at 2
    // - 5 = -3 moves to 0 and keeps its full thickness.
    const Case cases[] = {
        {0, 0, 0, 1, 640, 480, {319}, {239}},
        {0,
         0,
         0,
         10,
         640,
         480,
         {315, 316, 317, 318, 319, 320, 321, 322, 323, 324},
         {235, 236, 237, 238, 239, 240, 241, 242, 243, 244}},
        {1, 700, 100, 1, 640, 480, {639}, {100}},
        {1, 2, 2, 3, 20, 20, {1, 2, 3}, {1, 2, 3}},
        {1, 2, 2, 10, 20, 20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // Near the bottom the horizontal bar ends a row early; at the last row it is that row alone.
        {1, 10, 17, 4, 20, 20, {8, 9, 10, 11}, {15, 16, 17, 18}},
        {1, 10, 19, 1, 20, 20, {10}, {19}},
        // A thick bar at the right edge is cut there.
        {1, 19, 10, 6, 20, 20, {16, 17, 18, 19}, {7, 8, 9, 10, 11, 12}},
        {2, 5, 5, 1, 20, 20, {0}, {0}},
    };
    for (const Case& c : cases) {
        // The cases share one filter, so each sets all four options again and inherits none from
        // the case before.
        filter.SetPositionMode(c.positionMode);
        filter.SetUserPosition(c.x, c.y);
        filter.SetThicknessMode(c.thickness > 1 ? 1 : 0);
        filter.SetThickness(c.thickness);
        const Drawn drawn = drawnOn(c.width, c.height);
        EXPECT_EQ(drawn.columns, c.columns) << c.x << "," << c.y << " thickness " << c.thickness;
        EXPECT_EQ(drawn.rows, c.rows) << c.x << "," << c.y << " thickness " << c.thickness;
    }
    EXPECT_EQ(log(), "");
}

TEST_F(Watermark, ColoursByAddingAQuarterInvertingOrTheUsersValues) {
    // Two rows: the vertical bar in column 0, the horizontal one in row 1, so the crossing gets both.
    filter.SetPositionMode(1);
    filter.SetUserPosition(0, 1);
    filter.SetColorMode(0);
    // A quarter of 256 is added modulo 256, and twice where the bars cross: 200 + 64 = 264 gives
    // 8, 200 + 128 = 328 gives 72. The 100 at the upper right lies under neither bar.
    CImageLayout2D& grey = image<std::uint8_t>(ibpfMono8, 2, 2, {200, 100, 200, 100});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*run(filter, &grey)), ElementsAre(8, 100, 72, 164));
    // At 12 bits the quarter is 1024 and the sum wraps at 4096: 3500 + 1024 = 4524 gives 428.
    CImageLayout2D& deep = image<std::uint16_t>(ibpfMono12, 2, 2, {3500, 1000, 0, 1000});
    EXPECT_THAT(test::samplesOf<std::uint16_t>(*run(filter, &deep)), ElementsAre(428, 1000, 2048, 2024));
    filter.SetColorMode(1);
    // Inverting at 10 bits gives 1023 - 1000 = 23; the crossing is inverted twice and so is back
    // at 0.
    CImageLayout2D& ten = image<std::uint16_t>(ibpfMono10, 2, 2, {1000, 5, 0, 0});
    EXPECT_THAT(test::samplesOf<std::uint16_t>(*run(filter, &ten)), ElementsAre(23, 5, 0, 1023));
    filter.SetColorMode(2);
    // Of six values the first four are kept. A shorter list, such as the single value below,
    // replaces only the leading ones.
    const int colour[] = {0x1FF, 0x80, 0x40, 0, 7, 7};
    filter.SetChannelValues(colour);
    EXPECT_THAT(filter.GetChannelValues(), ElementsAre(0x1FF, 0x80, 0x40, 0));
    // A channel value is cut to the bits of the sample: 0x1FF becomes 0xFF in a byte, 0x1234
    // becomes 0x234 at 12 bits.
    CImageLayout2D& rgb = image<std::uint8_t>(ibpfRGB888Packed, 1, 1, {1, 2, 3});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*run(filter, &rgb)), ElementsAre(0xFF, 0x80, 0x40));
    filter.SetChannelValues(std::vector<int>{0x1234});
    EXPECT_THAT(filter.GetChannelValues(), ElementsAre(0x1234, 0x80, 0x40, 0));
    CImageLayout2D& twelve = image<std::uint16_t>(ibpfMono12, 1, 1, {0});
    EXPECT_THAT(test::samplesOf<std::uint16_t>(*run(filter, &twelve)), ElementsAre(0x234));
}

TEST_F(Watermark, TouchesOnlyTheSamplesOfItsRoute) {
    // One row: the horizontal bar covers all of it.
    filter.SetColorMode(2);
    filter.SetChannelValues(std::vector<int>{9, 9, 9, 9});
    CImageLayout2D& rgbx = image<std::uint8_t>(ibpfRGBx888Packed, 1, 1, {1, 2, 3, 4});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*run(filter, &rgbx)), ElementsAre(9, 9, 9, 4));
    // UYVY holds chroma in bytes 0 and 2, so only the luma in bytes 1 and 3 changes.
    CImageLayout2D& uyvy = image<std::uint8_t>(ibpfYUV422_UYVYPacked, 2, 1, {1, 2, 3, 4});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*run(filter, &uyvy)), ElementsAre(1, 9, 3, 9));
    // Two pixels give four planes of two bytes; the fourth plane, 7 and 8, stays as it was.
    CImageLayout2D& planar = image<std::uint8_t>(ibpfRGBx888Planar, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    const std::uint8_t* planes = run(filter, &planar)->GetDataPtr();
    EXPECT_THAT(std::vector(planes, planes + 8), ElementsAre(9, 9, 9, 9, 9, 9, 7, 8));
    filter.SetLayout(1);
    CImageLayout2D& untouched = image<std::uint8_t>(ibpfMono8, 1, 1, {1});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*run(filter, &untouched)), ElementsAre(1));
}

TEST_F(Watermark, InvertingTwiceRestoresTheCrossing) {
    filter.SetColorMode(1);
    // Row 1 and column 1 are drawn: 2 becomes 255 - 2 = 253, while the 5 at the crossing goes to
    // 250 and back to 5.
    CImageLayout2D& grey = image<std::uint8_t>(ibpfMono8, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*run(filter, &grey)), ElementsAre(1, 253, 3, 251, 5, 249, 7, 247, 9));
}

}  // namespace
}  // namespace ox
