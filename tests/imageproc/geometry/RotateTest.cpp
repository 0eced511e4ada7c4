/*
 * Runs the rotation filter on small hand-made images and compares the outcome with OpenCV. The
 * fixture owns one filter, and its helper enables it, sets the angle and hands the image to the
 * filter base fixture, so a test only supplies pixels and an angle in degrees. Exact turns are
 * compared sample by sample. Free angles are compared within one grey step away from the picture's
 * edge, after the output size has been derived independently.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <opencv2/imgproc.hpp>

#include "imageproc/filters/FltRotate.h"
#include "tests/imageproc/support/FilterTest.h"

namespace ox {
namespace {

using testing::ElementsAre;

class Rotate : public test::FilterTest {
protected:
    CImageLayout2D* turn(CImageLayout2D& image, double angle) {
        filter.SetEnabled(true);
        filter.SetAngle(angle);
        return run(filter, &image);
    }

    CFltRotate filter;
};

TEST_F(Rotate, NoAngleIsTheIdentity) {
    CImageLayout2D& source = image<std::uint8_t>(ibpfRGB888Packed, 2, 1, {1, 2, 3, 4, 5, 6});
    source.SetAttribute(CImageLayout2D::baBayerMosaicParity, 2);
    CImageLayout2D* result = turn(source, 0.0);
    // Even at angle 0 the filter answers a separate image, so the checks below look at copied
    // samples and attributes and not at the source itself.
    ASSERT_NE(result, &source);
    EXPECT_EQ(result->GetPixelFormat(), ibpfRGB888Packed);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*result), ElementsAre(1, 2, 3, 4, 5, 6));
    // The fallback of -1 differs from the value set above, so an attribute that was not carried
    // over shows up here.
    EXPECT_EQ(result->GetAttributeOr(CImageLayout2D::baBayerMosaicParity, -1), 2);
    EXPECT_FALSE(source.GetBuffer()->IsLocked());
}

TEST_F(Rotate, AQuarterTurnIsTheReferenceTurnCounterClockwise) {
    std::vector<std::uint16_t> samples(5 * 3);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::uint16_t>(1000 + i);
    }
    cv::Mat expected;
    // The matrix only wraps the vector, without copying it. The right column of the 5 x 3 source
    // becomes the top row of the 3 x 5 result: 1004, 1009, 1014.
    cv::rotate(cv::Mat(3, 5, CV_16UC1, samples.data()), expected, cv::ROTATE_90_COUNTERCLOCKWISE);
    CImageLayout2D* result = turn(image<std::uint16_t>(ibpfMono12, 5, 3, samples), 90.0);
    ASSERT_EQ(result->GetWidth(), 3);
    ASSERT_EQ(result->GetHeight(), 5);
    const auto* first = expected.ptr<std::uint16_t>(0);
    EXPECT_THAT(test::samplesOf<std::uint16_t>(*result), testing::ElementsAreArray(first, first + 15));
}

TEST_F(Rotate, AnyAngleSamplesLikeTheReferenceAndBlacksOutTheRest) {
    // A gentle ramp, so that a neighbour chosen otherwise at a tie differs by one step at most.
    constexpr int kWidth = 40;
    constexpr int kHeight = 30;
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            samples.push_back(static_cast<std::uint8_t>(20 + (x + y) / 2));
        }
    }
    // Positive angles turn counter-clockwise. The three values put the box's origin at different
    // corners, so both signs of sine and cosine are covered.
    for (const double angle : {30.0, 135.0, -60.0}) {
        CImageLayout2D* result = turn(image<std::uint8_t>(ibpfMono8, kWidth, kHeight, samples), angle);
        const double a = angle * std::numbers::pi / 180.0;
        const double c = std::cos(a);
        const double s = std::sin(a);
        // The corners' box, worked out here from the turn of the header.
        double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        // The fourth corner is the origin, which stays at (0, 0) and is already covered by
        // starting the limits at 0.
        for (const auto& [x, y] : {std::pair{kWidth, 0}, std::pair{0, kHeight}, std::pair{kWidth, kHeight}}) {
            xMin = std::min(xMin, x * c + y * s);
            xMax = std::max(xMax, x * c + y * s);
            yMin = std::min(yMin, -x * s + y * c);
            yMax = std::max(yMax, -x * s + y * c);
        }
        // Each limit is cut to a whole number before the two are added. At 30 degrees x runs from
        // 0 to 40 * 0.866 + 30 * 0.5 = 49.64, which gives a width of 49.
        const int width = std::abs(int(xMin)) + std::abs(int(xMax));
        const int height = std::abs(int(yMin)) + std::abs(int(yMax));
        ASSERT_EQ(result->GetWidth(), width) << angle;
        ASSERT_EQ(result->GetHeight(), height) << angle;
        std::uint32_t reportedWidth = 0;
        filter.GetOutputDimension(image(ibpfMono8, kWidth, kHeight), &reportedWidth, nullptr);
        EXPECT_EQ(reportedWidth, std::uint32_t(width));

        // The reference maps destination pixels to the source, with pixel centres on whole numbers.
        const double u0 = 0.5 + xMin;
        const double v0 = 0.5 + yMin;
        const cv::Matx23d toSource(c, -s, c * u0 - s * v0 - 0.5, s, c, s * u0 + c * v0 - 0.5);
        cv::Mat expected;
        cv::warpAffine(cv::Mat(kHeight, kWidth, CV_8UC1, samples.data()), expected, toSource, cv::Size(width, height),
                       cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(0));
        const std::vector<std::uint8_t> ours = test::samplesOf<std::uint8_t>(*result);
        int compared = 0;
        for (int v = 0; v < height; ++v) {
            for (int u = 0; u < width; ++u) {
                // One pixel away from where the picture's edge crosses.
                bool inside = true;
                for (int dv = -1; dv <= 1; ++dv) {
                    for (int du = -1; du <= 1; ++du) {
                        const int nu = std::clamp(u + du, 0, width - 1), nv = std::clamp(v + dv, 0, height - 1);
                        // The ramp runs from 20 to 54, so a 0 in the reference can only be border
                        // fill. One such neighbour is enough to drop the pixel from the tolerance
                        // check.
                        inside = inside && expected.at<std::uint8_t>(nv, nu) != 0;
                    }
                }
                const int got = ours[static_cast<std::size_t>(v * width + u)];
                if (inside) {
                    EXPECT_NEAR(got, expected.at<std::uint8_t>(v, u), 1) << angle << " at " << u << "," << v;
                    ++compared;
                } else if (expected.at<std::uint8_t>(v, u) == 0) {
                    // Pixels that the reference fills but that touch its border reach neither
                    // check, as rounding may decide them differently.
                    EXPECT_EQ(got, 0) << angle << " at " << u << "," << v;
                }
            }
        }
        // Guards against a comparison that passes because hardly any pixel was inside: more than
        // 600 of them must have been compared.
        EXPECT_GT(compared, kWidth * kHeight / 2);
    }
}

TEST_F(Rotate, RefusesFormatsWithSharedChroma) {
    CImageLayout2D& yuv = image<std::uint8_t>(ibpfYUV422Packed, 2, 1, {1, 2, 3, 4});
    filter.SetEnabled(true);
    // A refused format comes back as the very image that was passed in, with the reason in the
    // log.
    EXPECT_EQ(run(filter, &yuv), &yuv);
    EXPECT_THAT(log(), testing::HasSubstr("not supported"));
}

}  // namespace
}  // namespace ox
