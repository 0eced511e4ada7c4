/*
 * Checks the lookup-table filter and the gamma filter by running them on small images and
 * comparing the samples with values worked out apart from the filter. The lookup-table filter
 * takes its tables from the request's prepare message, so a test fills m_LUTValues, and
 * m_LUTLevels for support points, before it calls run. The gamma filter needs no table, as its
 * curve is fixed and the fixture repeats it in plain arithmetic. Both work in place: run hands
 * back the image it was given, and an image that is refused comes back with its samples unchanged
 * and the reason in the log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/core.hpp>

#include "imageproc/filters/FltGamma.h"
#include "imageproc/filters/FltLUT.h"
#include "tests/imageproc/support/FilterTest.h"

namespace ox {
namespace {

using test::samplesOf;
using testing::ElementsAre;
using testing::HasSubstr;

class LUTFilter : public test::FilterTest {
protected:
    LUTFilter() { filter.SetEnabled(true); }

    // Every LUT a table of its own: LUT n adds 10 * n + 1, by values for every input of 8 bits.
    void distinctTables() {
        // With these offsets a sample of 0 becomes 1, 11, 21 or 31 and so names the table it went
        // through. High inputs stop at 255, to stay within 8 bits: LUT 3 maps 240 to 255, not to
        // 271.
        for (int lut = 0; lut < CPrepareMsg::LUT_COUNT; ++lut) {
            std::vector<int>& values = request().m_prepareMsg.m_LUTValues[static_cast<std::size_t>(lut)];
            values.clear();
            for (int i = 0; i < 256; ++i) {
                values.push_back(std::min(255, i + 10 * lut + 1));
            }
        }
    }

    CFltLUT filter;
};

TEST_F(LUTFilter, EachSampleGoesThroughTheTableOfItsChannel) {
    filter.SetLUTMode(static_cast<int>(LUTMode::Direct));
    distinctTables();
    struct Case {
        TImageBufferPixelFormat format;
        std::vector<std::uint8_t> expected;  // from a pixel of zeros: 10 * LUT + 1 for each sample
    };
    // Table 0 serves grey, and tables 1 to 3 serve red, green, blue or Y, U, V, whatever the order
    // in memory. In ibpfRGB888Packed the first byte turns into 31 = 10 * 3 + 1, so it is blue and
    // used table 3.
    const Case cases[] = {
        {ibpfRGB888Packed, {31, 21, 11}},      // blue, green, red
        {ibpfBGR888Packed, {11, 21, 31}},      // red, green, blue
        {ibpfYUV444Packed, {11, 21, 31}},      // Y, U, V
        {ibpfYUV444_UYVPacked, {21, 11, 31}},  // U, Y, V
        {ibpfRGBx888Packed, {31, 21, 11, 0}},  // the fourth byte is no colour
        {ibpfMono8, {1}},
    };
    for (const Case& c : cases) {
        CImageLayout2D& pixel = image(c.format, 1, 1);
        EXPECT_EQ(run(filter, &pixel), &pixel);
        EXPECT_EQ(samplesOf<std::uint8_t>(pixel), c.expected) << c.format;
    }
    // The tables have entries for 256 inputs only, so the 10-bit samples are 0 and stay within
    // them.
    CImageLayout2D& wide = image<std::uint16_t>(ibpfYUV444_UYV_10Packed, 1, 1, {0, 0, 0});
    run(filter, &wide);
    EXPECT_THAT(samplesOf<std::uint16_t>(wide), ElementsAre(21, 11, 31));
    EXPECT_EQ(log(), "");
}

// The ramp runs from 0 to 63 * 4 + 15 / 4 = 255 and holds each of the 256 values four times, so
// every table entry is exercised.
TEST_F(LUTFilter, MapsASmoothImageAsTheReferenceDoes) {
    constexpr int kWidth = 64, kHeight = 16;
    std::vector<std::uint8_t> ramp;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            ramp.push_back(static_cast<std::uint8_t>(x * 4 + y / 4));
        }
    }
    cv::Mat table(1, 256, CV_8U), reference;
    std::vector<int>& values = request().m_prepareMsg.m_LUTValues[0];
    values.clear();
    for (int i = 0; i < 256; ++i) {
        // Truncated, not rounded: input 1 gives 255 * sqrt(1 / 255) = 15.97, stored as 15. Both
        // tables get the same integer, so a difference in the images can come only from the
        // mapping.
        values.push_back(static_cast<int>(255.0 * std::sqrt(i / 255.0)));
        table.at<std::uint8_t>(i) = static_cast<std::uint8_t>(values.back());
    }
    cv::LUT(cv::Mat(kHeight, kWidth, CV_8U, ramp.data()), table, reference);

    filter.SetLUTMode(static_cast<int>(LUTMode::Gamma));
    CImageLayout2D& grey = image(ibpfMono8, kWidth, kHeight, ramp);
    run(filter, &grey);
    const std::vector<std::uint8_t> mapped = samplesOf<std::uint8_t>(grey);
    // NORM_INF is the largest difference of any one sample, so 0 means identical images. The
    // const_cast is needed because cv::Mat takes a non-const pointer even for data that is only
    // read.
    EXPECT_EQ(
        cv::norm(cv::Mat(kHeight, kWidth, CV_8U, const_cast<std::uint8_t*>(mapped.data())), reference, cv::NORM_INF),
        0);
}

TEST_F(LUTFilter, InterpolatesBetweenTheSupportPointsOfTheRequest) {
    CPrepareMsg& message = request().m_prepareMsg;
    // Two points make a falling line from (0, 1000) to (1000, 0). Sample 250 lies a quarter of the
    // way along, hence 1000 - 250 = 750.
    message.m_LUTLevels[0] = {0, 1000};
    message.m_LUTValues[0] = {1000, 0};
    CImageLayout2D& grey = image<std::uint16_t>(ibpfMono10, 3, 1, {0, 250, 1000});
    run(filter, &grey);  // linear by default
    EXPECT_THAT(samplesOf<std::uint16_t>(grey), ElementsAre(1000, 750, 0));

    // Levels that do not rise are refused, and the image goes on as it was.
    message.m_LUTLevels[0] = {5, 5};
    // The image still holds the result of the first run, so 1000, 750, 0 here means that nothing
    // was mapped a second time.
    run(filter, &grey);
    EXPECT_THAT(samplesOf<std::uint16_t>(grey), ElementsAre(1000, 750, 0));
    EXPECT_THAT(log(), HasSubstr("Returning unprocessed image"));
}

TEST_F(LUTFilter, RefusesUnknownModesAndFormats) {
    // With these tables a processed image would show: table 0 would turn 3 and 4 into 4 and 5.
    distinctTables();
    CImageLayout2D& grey = image<std::uint8_t>(ibpfMono8, 2, 1, {3, 4});
    filter.SetLUTMode(7);
    run(filter, &grey);
    EXPECT_THAT(samplesOf<std::uint8_t>(grey), ElementsAre(3, 4));
    EXPECT_THAT(log(), HasSubstr("ox::CFltLUT::DoExecute(188): Unsupported LUT mode(7)."));

    // The LUT mode has to be a known one again, or 7 would be refused before the interpolation
    // mode is looked at.
    filter.SetLUTMode(static_cast<int>(LUTMode::Interpolated));
    filter.SetInterpolationMode(9);
    CImageLayout2D& colour = image(ibpfRGB888Packed, 1, 1);
    run(filter, &colour);
    EXPECT_THAT(samplesOf<std::uint8_t>(colour), ElementsAre(0, 0, 0));
    EXPECT_THAT(log(), HasSubstr("ox::CFltLUT::Process_8u_C3_Data(364): Unsupported LUT interpolation mode(9)."));

    CImageLayout2D& wide = image(ibpfMono32, 1, 1);
    EXPECT_EQ(run(filter, &wide), &wide);
    EXPECT_THAT(log(), HasSubstr("is not supported by this filter"));
}

class GammaFilter : public test::FilterTest {
protected:
    GammaFilter() { filter.SetEnabled(true); }

    // The curve in plain arithmetic, for a sample of `maximum` full scale.
    static int curve(int sample, int maximum) {
        // The curve is a straight line near black and a power above it, with floor(v + 0.5)
        // rounding to the nearest integer. Of 255, sample 2 is 0.0078 and gives 4.5 * 2 = 9;
        // sample 128 is 0.502 and gives 0.7069 * 255 = 180.3, so 180.
        const double x = static_cast<double>(sample) / maximum;
        const double y = x < 0.018 ? 4.5 * x : 1.099 * std::pow(x, 0.45) - 0.099;
        return static_cast<int>(std::floor(y * maximum + 0.5));
    }

    CFltGamma filter;
};

TEST_F(GammaFilter, BrightensTheMidTonesOfEveryColourByte) {
    // Both ends of the range, one sample on the straight part (2) and three on the power part. One
    // curve serves all channels, so the expected bytes are the same for both channel orders.
    const std::vector<std::uint8_t> samples = {0, 2, 64, 128, 200, 255};
    for (const TImageBufferPixelFormat format : {ibpfRGB888Packed, ibpfBGR888Packed}) {
        CImageLayout2D& colour = image(format, 2, 1, samples);
        run(filter, &colour);
        std::vector<std::uint8_t> expected;
        for (const std::uint8_t sample : samples) {
            expected.push_back(static_cast<std::uint8_t>(curve(sample, 255)));
        }
        EXPECT_EQ(samplesOf<std::uint8_t>(colour), expected);
    }
    EXPECT_EQ(curve(128, 255), 180);  // the curve's mid-grey, for a sanity check of the formula itself
    CImageLayout2D& padded = image<std::uint8_t>(ibpfRGBx888Packed, 1, 1, {128, 128, 128, 128});
    run(filter, &padded);
    EXPECT_THAT(samplesOf<std::uint8_t>(padded), ElementsAre(180, 180, 180, 128));
}

TEST_F(GammaFilter, WorksOnDeepSamplesAtTheirFullScaleAndOnPlanes) {
    // Sample 1024 becomes 16384, the curve gives 32108, and shifting back drops the low four bits
    // to leave 2006. Full scale stays 4095, although 4095 << 4 is 65520 and falls short of 65535.
    CImageLayout2D& colour = image<std::uint16_t>(ibpfRGB121212Packed, 1, 1, {0, 1024, 4095});
    run(filter, &colour);
    // Shifted to 16 bits, through the curve of 16 bits, shifted back.
    EXPECT_THAT(samplesOf<std::uint16_t>(colour),
                ElementsAre(0, curve(1024 << 4, 65535) >> 4, curve(4095 << 4, 65535) >> 4));
    // Samples of 16 bits need no shift. 100 is on the straight part and becomes 450.
    CImageLayout2D& deep = image<std::uint16_t>(ibpfRGB161616Packed, 1, 1, {100, 30000, 65535});
    run(filter, &deep);
    EXPECT_THAT(samplesOf<std::uint16_t>(deep), ElementsAre(curve(100, 65535), curve(30000, 65535), 65535));
    // Three colour planes; the fourth is no colour.
    CImageLayout2D& planes = image<std::uint8_t>(ibpfRGBx888Planar, 1, 1, {128, 2, 255, 128});
    run(filter, &planes);
    EXPECT_THAT(samplesOf<std::uint8_t>(planes), ElementsAre(180, curve(2, 255), 255, 128));
    CImageLayout2D& yuv = image(ibpfYUV444Packed, 1, 1);
    EXPECT_EQ(run(filter, &yuv), &yuv);
    EXPECT_THAT(log(), HasSubstr("is not supported by this filter"));
}

}  // namespace
}  // namespace ox
