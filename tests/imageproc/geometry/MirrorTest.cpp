/*
 * Checks CFltMirror on packed, planar and mosaic images. A mode is a pair of bits, 1 for top to
 * bottom and 2 for left to right, and the filter takes one mode for each of three channels. With
 * equal modes the whole image is flipped, and one test compares this with the flip of OpenCV;
 * differing modes move single channels and leave the others in place. The fixture runs the filter
 * on one image and returns the resulting layout.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "imageproc/filters/FltMirror.h"
#include "tests/imageproc/support/FilterTest.h"

namespace ox {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

class Mirror : public test::FilterTest {
protected:
    CImageLayout2D* mirror(CImageLayout2D& image, CFltMirror::ChannelModes modes) {
        filter.SetEnabled(true);
        filter.SetChannelModes(modes);
        return run(filter, &image);
    }

    // Declared before the filter, which is given its address, so that it outlives the filter.
    CImageLayout2D scratch{ibpfMono8};
    CFltMirror filter{&scratch};
};

TEST_F(Mirror, FlipsLikeTheReferenceInEveryDirection) {
    // A smooth RGB image of 5 x 4, compared with the reference library's flip.
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            // The first byte, 10x + y, is different for each of the 20 pixels, so a pixel in the
            // wrong place cannot go unnoticed.
            samples.insert(samples.end(), {std::uint8_t(10 * x + y), std::uint8_t(20 + x * y), std::uint8_t(200 - x)});
        }
    }
    struct Case {
        std::uint32_t mode;
        int flipCode;
    };
    // OpenCV uses 0 for a flip of the rows, 1 for the columns and -1 for both, so the codes have
    // to be matched to the modes by hand.
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, -1}}) {
        const cv::Mat source(4, 5, CV_8UC3, samples.data());
        cv::Mat expected;
        cv::flip(source, expected, c.flipCode);
        CImageLayout2D* result = mirror(image<std::uint8_t>(ibpfRGB888Packed, 5, 4, samples), {c.mode, c.mode, c.mode});
        // The comparison below reads the expected image as one run of bytes, which works only if
        // its rows follow each other without gaps.
        ASSERT_TRUE(expected.isContinuous());
        EXPECT_THAT(test::samplesOf<std::uint8_t>(*result),
                    ElementsAreArray(expected.data, expected.data + expected.total() * 3))
            << c.mode;
    }
    EXPECT_EQ(log(), "");
}

TEST_F(Mirror, ARowOfSixteenBitsAndTheFourthByteOfRgbx) {
    CImageLayout2D& grey = image<std::uint16_t>(ibpfMono12, 3, 1, {1, 2, 4000});
    EXPECT_THAT(test::samplesOf<std::uint16_t>(*mirror(grey, {2, 2, 2})), ElementsAre(4000, 2, 1));
    CImageLayout2D& rgbx = image<std::uint8_t>(ibpfRGBx888Packed, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    // The two pixels change places, but the fourth bytes 4 and 8 stay where they were.
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*mirror(rgbx, {2, 2, 2})), ElementsAre(5, 6, 7, 4, 1, 2, 3, 8));
}

// Pairs change places and the two luma samples within a pair are exchanged, while U and V keep
// their positions in the pair. A plain reversal of the samples would put V where U belongs. The
// 16-bit format follows the same rule.
TEST_F(Mirror, KeepsTheChromaOfAPixelPairWithThePair) {
    // Y0 U Y1 V, two pairs; and U Y0 V Y1.
    CImageLayout2D& yuyv = image<std::uint8_t>(ibpfYUV422Packed, 4, 1, {1, 10, 2, 20, 3, 30, 4, 40});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*mirror(yuyv, {2, 2, 2})), ElementsAre(4, 30, 3, 40, 2, 10, 1, 20));
    CImageLayout2D& uyvy = image<std::uint8_t>(ibpfYUV422_UYVYPacked, 4, 1, {10, 1, 20, 2, 30, 3, 40, 4});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*mirror(uyvy, {2, 2, 2})), ElementsAre(30, 4, 40, 3, 10, 2, 20, 1));
    CImageLayout2D& deep = image<std::uint16_t>(ibpfYUV422_10Packed, 4, 1, {1, 10, 2, 20, 3, 30, 4, 40});
    EXPECT_THAT(test::samplesOf<std::uint16_t>(*mirror(deep, {2, 2, 2})), ElementsAre(4, 30, 3, 40, 2, 10, 1, 20));
    // A flip of the rows moves whole lines, so the pairs stay as they are.
    CImageLayout2D& rows = image<std::uint8_t>(ibpfYUV422Packed, 2, 2, {1, 10, 2, 20, 3, 30, 4, 40});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*mirror(rows, {1, 1, 1})), ElementsAre(3, 30, 4, 40, 1, 10, 2, 20));
}

TEST_F(Mirror, ChannelModesFlipOnlyTheirChannel) {
    // RGB888Packed keeps blue first: channel 0 (red) is the third byte.
    CImageLayout2D& rgb = image<std::uint8_t>(ibpfRGB888Packed, 1, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*mirror(rgb, {1, 0, 0})), ElementsAre(1, 2, 6, 4, 5, 3));
    // YUV 4:2:2 with only U flipped left to right: the chroma of the two pairs change places.
    CImageLayout2D& yuyv = image<std::uint8_t>(ibpfYUV422Packed, 4, 1, {1, 10, 2, 20, 3, 30, 4, 40});
    // Only 10 and 30 move; V stays at 20 and 40, and luma keeps its order.
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*mirror(yuyv, {0, 2, 0})), ElementsAre(1, 30, 2, 20, 3, 10, 4, 40));
    CImageLayout2D& deep = image<std::uint16_t>(ibpfRGB121212Packed, 2, 1, {1, 2, 3, 4, 5, 6});
    // Channel 2 is blue, the first sample of each pixel, so 1 and 4 are exchanged.
    EXPECT_THAT(test::samplesOf<std::uint16_t>(*mirror(deep, {0, 0, 2})), ElementsAre(4, 2, 3, 1, 5, 6));
    // The filter need not have used its scratch image, but a buffer it did use must not stay
    // locked after the run.
    EXPECT_EQ(scratch.GetBuffer() == nullptr || !scratch.GetBuffer()->IsLocked(), true);
    EXPECT_EQ(log(), "");
}

TEST_F(Mirror, PlanesHaveTheirOwnModes) {
    // 4:2:2 planar of 4 x 1: Y, then U and V at half width.
    CImageLayout2D& planar = image<std::uint8_t>(ibpfYUV422Planar, 4, 1, {1, 2, 3, 4, 10, 20, 30, 40});
    // Luma and V are reversed, each within its own plane, and U keeps 10, 20.
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*mirror(planar, {2, 0, 2})), ElementsAre(4, 3, 2, 1, 10, 20, 40, 30));
}

TEST_F(Mirror, RefusesAGreyImageWithDifferingChannelModes) {
    CImageLayout2D& grey = image<std::uint8_t>(ibpfMono8, 2, 1, {1, 2});
    // One channel cannot follow three different modes, so the samples stay as they were and a
    // report is written.
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*mirror(grey, {2, 0, 0})), ElementsAre(1, 2));
    EXPECT_THAT(log(), testing::HasSubstr("Mirror"));
}

TEST_F(Mirror, AFlippedMosaicGetsTheParityOfItsFirstPixels) {
    struct Case {
        int width, height, parity;
        std::uint32_t mode;
        int expected;
    };
    // A flip from left to right changes bit 0 of the parity only if the width is even, since an
    // odd line ends with the colour it starts with. The height decides bit 1 in the same way:
    // parity 1 flipped both ways becomes 2 at 4 x 2, but 0 at 4 x 3. The unknown parity 7 becomes
    // -1.
    const Case cases[] = {{4, 2, 0, 2, 1}, {3, 2, 0, 2, 0}, {4, 2, 1, 3, 2},
                          {4, 3, 1, 3, 0}, {4, 2, 3, 1, 1}, {4, 2, 7, 2, -1}};
    for (const Case& c : cases) {
        CImageLayout2D& mosaic = image(ibpfMono8, c.width, c.height);
        mosaic.SetAttribute(CImageLayout2D::baBayerMosaicParity, c.parity);
        // The fallback -9 is none of the expected values, so a missing attribute fails the test
        // even where -1 is expected.
        EXPECT_EQ(mirror(mosaic, {c.mode, c.mode, c.mode})->GetAttributeOr(CImageLayout2D::baBayerMosaicParity, -9),
                  c.expected)
            << c.width << "x" << c.height << " parity " << c.parity << " mode " << c.mode;
    }
}

}  // namespace
}  // namespace ox
