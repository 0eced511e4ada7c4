/*
 * Compares the scaling filter with OpenCV's resize and pins down its behaviour on clamping,
 * formats and chroma pairs. The fixture's helper sets mode, size and format on one filter and runs
 * it, so settings persist between calls until they are overwritten. Bulk comparisons use a smooth
 * picture and allow one step of rounding, and small images are checked against samples worked out
 * by hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "imageproc/filters/FltSoftScaler.h"
#include "tests/imageproc/geometry/Smooth.h"
#include "tests/imageproc/support/FilterTest.h"

namespace ox {
namespace {

using testing::ElementsAre;

class SoftScaler : public test::FilterTest {
protected:
    CImageLayout2D* scale(CImageLayout2D& image, int width, int height, ScalerInterpolation mode) {
        filter.SetEnabled(true);
        filter.SetInterpolationMode(static_cast<int>(mode));
        filter.SetOutputSize(width, height);
        filter.SetOutputFormat(image.GetPixelFormat());
        return run(filter, &image);
    }

    CFltSoftScaler filter;
};

// The largest difference from the reference, one pixel away from the borders.
template <class Sample>
int largestDifference(const std::vector<Sample>& ours, const cv::Mat& reference, int channels) {
    int largest = 0;
    // The outermost rows and columns are left out, since border handling may differ. A reference
    // with fewer than three rows or columns compares nothing and gives 0.
    for (int y = 1; y + 1 < reference.rows; ++y) {
        for (int x = 1; x + 1 < reference.cols; ++x) {
            for (int c = 0; c < channels; ++c) {
                const int expected = reference.ptr<Sample>(y)[x * channels + c];
                // Expects samples without padding and with the reference's width. For 60 columns
                // of 3 channels, pixel (1, 1) starts at (60 + 1) * 3 = 183.
                const int got = ours[static_cast<std::size_t>((y * reference.cols + x) * channels + c)];
                largest = std::max(largest, std::abs(expected - got));
            }
        }
    }
    return largest;
}

TEST_F(SoftScaler, ResamplesLikeTheReference) {
    struct Case {
        ScalerInterpolation mode;
        int reference;
        int width, height;
    };
    // The exact nearest mode picks by pixel centres, which plain INTER_NEAREST does not. Going
    // from 40 to 23 columns, output column 1 reads source 1.5 * 40 / 23 = 2.6, so column 2, where
    // the plain mode takes column 1. Linear and cubic each run once enlarging and once reducing.
    const Case cases[] = {{ScalerInterpolation::NearestNeighbor, cv::INTER_NEAREST_EXACT, 23, 17},
                          {ScalerInterpolation::Linear, cv::INTER_LINEAR, 60, 50},
                          {ScalerInterpolation::Linear, cv::INTER_LINEAR, 20, 15},
                          {ScalerInterpolation::Cubic, cv::INTER_CUBIC, 64, 45},
                          {ScalerInterpolation::Cubic, cv::INTER_CUBIC, 17, 22}};
    std::vector<std::uint8_t> rgb = test::smoothImage<std::uint8_t>(40, 30, 3);
    std::vector<std::uint16_t> grey = test::smoothImage<std::uint16_t>(40, 30, 1, 4095);
    for (const Case& c : cases) {
        cv::Mat expected;
        cv::resize(cv::Mat(30, 40, CV_8UC3, rgb.data()), expected, cv::Size(c.width, c.height), 0, 0, c.reference);
        CImageLayout2D* colour = scale(image<std::uint8_t>(ibpfRGB888Packed, 40, 30, rgb), c.width, c.height, c.mode);
        ASSERT_EQ(colour->GetWidth(), c.width);
        // The 8-bit wave climbs by up to 0.4 * 255 * 0.11, about 11 steps a pixel, so a tolerance
        // of 1 absorbs rounding but not a neighbour picked wrongly.
        EXPECT_LE(largestDifference(test::samplesOf<std::uint8_t>(*colour), expected, 3), 1) << c.width;

        cv::resize(cv::Mat(30, 40, CV_16UC1, grey.data()), expected, cv::Size(c.width, c.height), 0, 0, c.reference);
        CImageLayout2D* deep = scale(image<std::uint16_t>(ibpfMono12, 40, 30, grey), c.width, c.height, c.mode);
        EXPECT_EQ(deep->GetPixelFormat(), ibpfMono12);
        EXPECT_LE(largestDifference(test::samplesOf<std::uint16_t>(*deep), expected, 1), 1) << c.width;
    }
    EXPECT_EQ(log(), "");
}

TEST_F(SoftScaler, CubicOvershootIsClampedToTheDepth) {
    // A step from 0 to the top overshoots on both sides with cubic weights: by -9 and -27 below, as far above.
    CImageLayout2D& step8 = image<std::uint8_t>(ibpfMono8, 4, 1, {0, 0, 255, 255});
    // Output pixel 3 lies at source position 3.5 / 2 - 0.5 = 1.25. It takes 0.262 of pixel 2 and
    // -0.035 of pixel 3, so 0.227 * 255 gives 58, and its mirror image gives 197.
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*scale(step8, 8, 1, ScalerInterpolation::Cubic)),
                ElementsAre(0, 0, 0, 58, 197, 255, 255, 255));
    CImageLayout2D& step12 = image<std::uint16_t>(ibpfMono12, 4, 1, {0, 0, 4095, 4095});
    for (const std::uint16_t sample :
         test::samplesOf<std::uint16_t>(*scale(step12, 8, 1, ScalerInterpolation::Cubic))) {
        // A 16-bit sample could hold the overshoot, roughly 4095 + 432, so the limit has to come
        // from the 12 bits of the format and not from the storage type.
        EXPECT_LE(sample, 4095);
    }
}

TEST_F(SoftScaler, KeepsTheFormatOfTheSourceAndRunsAtTheSameSize) {
    CImageLayout2D& source = image<std::uint8_t>(ibpfMono8, 2, 2, {1, 2, 3, 4});
    filter.SetEnabled(true);
    filter.SetOutputFormat(ibpfMono16);  // predicted, but the image arrives otherwise
    filter.SetOutputSize(2, 2);
    CImageLayout2D* result = run(filter, &source);
    // Equal sizes are no shortcut: the filter still writes a new image, and its format follows the
    // image that arrived instead of the predicted one.
    ASSERT_NE(result, &source);
    EXPECT_EQ(result->GetPixelFormat(), ibpfMono8);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*result), ElementsAre(1, 2, 3, 4));
}

TEST_F(SoftScaler, KeepsThePixelPairsOf422) {
    // Doubling by nearest neighbour repeats each pixel; the chroma of a pair goes with it.
    CImageLayout2D& yuyv = image<std::uint8_t>(ibpfYUV422Packed, 2, 1, {1, 10, 2, 20});
    // Luma 1, 2 becomes 1, 1, 2, 2, while the chroma pair 10, 20 is repeated as a unit. Repeating
    // single chroma bytes would put 10, 10 into one pair and break the order of its two
    // components.
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*scale(yuyv, 4, 1, ScalerInterpolation::NearestNeighbor)),
                ElementsAre(1, 10, 1, 20, 2, 10, 2, 20));
    CImageLayout2D& uyvy = image<std::uint8_t>(ibpfYUV422_UYVYPacked, 2, 1, {10, 1, 20, 2});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*scale(uyvy, 4, 1, ScalerInterpolation::NearestNeighbor)),
                ElementsAre(10, 1, 20, 1, 10, 2, 20, 2));
    // Planar: only the three colour planes.
    CImageLayout2D& planar = image<std::uint8_t>(ibpfRGBx888Planar, 1, 1, {5, 6, 7, 0});
    const std::vector<std::uint8_t> planes =
        test::samplesOf<std::uint8_t>(*scale(planar, 2, 1, ScalerInterpolation::NearestNeighbor));
    // The result holds four planes of 2 samples. Only the first 6 samples are compared, which
    // leaves the content of the fourth plane open.
    EXPECT_THAT(std::vector(planes.begin(), planes.begin() + 6), ElementsAre(5, 5, 6, 6, 7, 7));
}

TEST_F(SoftScaler, AnUnknownInterpolationKeepsThePreviousOne) {
    filter.SetInterpolationMode(static_cast<int>(ScalerInterpolation::Cubic));
    // 3 matches no interpolation mode. The setter ignores it, so the cubic mode set just before
    // must survive.
    filter.SetInterpolationMode(3);
    EXPECT_EQ(filter.GetInterpolation(), prim::Interpolation::Cubic);
}

}  // namespace
}  // namespace ox
