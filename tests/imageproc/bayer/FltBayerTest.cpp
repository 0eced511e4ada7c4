/*
 * Runs the demosaic filter on its own over small made-up mosaics and compares the pixels, the
 * image attributes, the buffer locks and the log with known values. The fixture owns the converter
 * and the unpack image that its filters point to, so two filters of one test share both. Images
 * pass through run(), which gives back a filter's last result before asking for the next, as a
 * chain of stages would. Most mosaics hold one value per colour, so interpolating between
 * neighbours changes nothing and the expected output is exact arithmetic on the gains. The
 * remaining tests feed random samples and compare two routes, or look at the one byte whose value
 * is known.
 */
#include "imageproc/filters/FltBayer.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "imageproc/convert/FltFormatConvert.h"
#include "tests/imageproc/support/StageRig.h"

namespace ox {
namespace {

using test::isLocked;
using test::samplesOf;
using test::set;

class BayerFilter : public testing::Test, public test::StageRig {
protected:
    // The filter keeps pointers to the fixture's converter and unpack image, so it must not
    // outlive the test. Since the object is returned as a temporary, it is built directly in the
    // caller's variable and its address, the key in m_previous, stays the same.
    CFltBayer makeFilter() { return CFltBayer(&converter, &unpacked); }

    // As the next link would, the image of the filter's previous run is given back first.
    CImageLayout2D* run(CFltBayer& filter, CImageLayout2D& image) {
        // operator[] creates a null entry for a filter that has not run yet, so a first run gives
        // nothing back. Holding the entry by reference lets the assignment below store the new
        // result in the same place.
        CImageLayout2D*& previous = m_previous[&filter];
        // A refused image comes back as the result. If the caller then passes that same image in
        // again, unlocking it here would take the buffer away from the coming run.
        if (previous != nullptr && previous != &image) {
            previous->UnlockBuffer();
        }
        previous = filter.Execute(&driver, &request, &image);
        return previous;
    }

    BayerConverterHandle converter;
    // Receives the samples of packed 12-bit mosaics before they are demosaiced. A test can read it
    // after the run to see the intermediate step.
    CImageLayout2D unpacked{ibpfMono12};

private:
    std::map<const CFltBayer*, CImageLayout2D*> m_previous;
};

TEST_F(BayerFilter, ConvertsAMosaicIntoColourWithoutItsParity) {
    CFltBayer filter = makeFilter();
    // The values are red, green and blue in that order, while the colour pixels below carry blue
    // in byte 0 and red in byte 2.
    CImageLayout2D& mosaic = uniformMosaic(6, 4, 40, 80, 120);
    CImageLayout2D* result = run(filter, mosaic);
    ASSERT_NE(result, &mosaic);
    // No output format was set, so this is also the check of the filter's default.
    EXPECT_EQ(result->GetPixelFormat(), ibpfRGBx888Packed);
    EXPECT_EQ(result->GetWidth(), 6);
    EXPECT_EQ(result->GetHeight(), 4);
    EXPECT_FALSE(result->HasAttribute(CImageLayout2D::baBayerMosaicParity));
    EXPECT_FALSE(isLocked(mosaic)) << "the mosaic's buffer goes back";
    const std::vector<std::uint8_t> pixels = samplesOf<std::uint8_t>(*result);
    // Four bytes per pixel; the fourth is left out here and has a test of its own further down.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i], 120);  // blue first
        ASSERT_EQ(pixels[i + 1], 80);
        ASSERT_EQ(pixels[i + 2], 40);
    }
    EXPECT_EQ(log.take(), "");
}

TEST_F(BayerFilter, AnOffsetAloneChangesNothing) {
    CFltBayer filter = makeFilter();
    // After the mode come the gains of red, green and blue, then the offset, then the total gain.
    // With all gains at 1 the offset of 10 must have no effect: 120, 80 and 40 come out as they
    // went in.
    filter.SetGainOffsetParameters(wbcOff, 1.0, 1.0, 1.0, 10.0, 1.0);
    const std::vector<std::uint8_t> pixels = samplesOf<std::uint8_t>(*run(filter, uniformMosaic(4, 4, 40, 80, 120)));
    EXPECT_EQ(pixels[0], 120);
    EXPECT_EQ(pixels[1], 80);
    EXPECT_EQ(pixels[2], 40);
}

TEST_F(BayerFilter, EachFilterConvertsWithItsOwnGainsThoughTheyShareTheConverter) {
    CFltBayer bright = makeFilter();
    CFltBayer plain = makeFilter();
    bright.SetGainOffsetParameters(wbcOff, 2.0, 1.0, 1.0, 0.0, 1.0);
    plain.SetGainOffsetParameters(wbcOff, 1.0, 1.0, 1.0, 0.0, 1.0);
    // The second round matters for the bright filter, which then runs after the plain one has used
    // the converter. If the converter simply kept the last gains, red would come out as 40 instead
    // of 40 x 2 = 80.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(samplesOf<std::uint8_t>(*run(bright, uniformMosaic(4, 4, 40, 80, 120)))[2], 80) << round;
        EXPECT_EQ(samplesOf<std::uint8_t>(*run(plain, uniformMosaic(4, 4, 40, 80, 120)))[2], 40) << round;
    }
    EXPECT_EQ(log.take(), "");
}

TEST_F(BayerFilter, TheTablesFollowTheDepthOfTheMosaic) {
    CFltBayer filter = makeFilter();
    filter.SetGainOffsetParameters(wbcOff, 2.0, 1.0, 1.0, 0.0, 1.0);
    filter.SetOutputFormat(ibpfRGB101010Packed);
    // Ten-bit samples take two bytes, hence the 16-bit view. Red doubles to 800, which still fits
    // below 1023; a table made for 8-bit samples could not even be indexed with 400.
    const std::vector<std::uint16_t> pixels =
        samplesOf<std::uint16_t>(*run(filter, uniformMosaic(4, 4, 400, 800, 1000, ibpfMono10)));
    EXPECT_EQ(converter.converter().depth, 10u);
    EXPECT_EQ(pixels[0], 1000);
    EXPECT_EQ(pixels[1], 800);
    EXPECT_EQ(pixels[2], 800) << "red 400 x 2";
}

TEST_F(BayerFilter, PackedInterpolationHalvesTheHeight) {
    CFltBayer filter = makeFilter();
    filter.SetBayerConversionMode(BayerConversionMode::PackedInterpolation);
    // An odd height rounds down: 5 rows give 5 / 2 = 2, and the last mosaic row has no partner to
    // form a third.
    const CImageLayout2D* result = run(filter, uniformMosaic(8, 5, 10, 20, 30));
    EXPECT_EQ(result->GetWidth(), 8);
    EXPECT_EQ(result->GetHeight(), 2);
}

TEST_F(BayerFilter, TheAdaptiveModeGainsTheMosaicFirst) {
    // One pass with 8-bit and one with 16-bit samples. The output format changes along with the
    // input because the filter refuses to convert between sample sizes.
    for (const TImageBufferPixelFormat format : {ibpfMono8, ibpfMono12}) {
        CFltBayer filter = makeFilter();
        filter.SetOutputFormat(format == ibpfMono8 ? ibpfRGBx888Packed : ibpfRGB121212Packed);
        filter.SetBayerConversionMode(BayerConversionMode::AdaptiveEdgeSensing);
        // Red and blue get opposite gains so that a mix-up of the two shows: red is 40 x 2 = 80
        // and blue 120 x 0.5 = 60. Gained before the demosaic, each colour is still uniform, so
        // the edge detection has nothing to alter.
        filter.SetGainOffsetParameters(wbcOff, 2.0, 1.0, 0.5, 0.0, 1.0);
        CImageLayout2D* result = run(filter, uniformMosaic(8, 6, 40, 80, 120, format));
        const int blue =
            format == ibpfMono8 ? samplesOf<std::uint8_t>(*result)[0] : samplesOf<std::uint16_t>(*result)[0];
        const int red =
            format == ibpfMono8 ? samplesOf<std::uint8_t>(*result)[2] : samplesOf<std::uint16_t>(*result)[2];
        EXPECT_EQ(red, 80) << format;
        EXPECT_EQ(blue, 60) << format;
    }
    EXPECT_EQ(log.take(), "");
}

TEST_F(BayerFilter, UnpacksTwelveBitMosaicsFirst) {
    CFltBayer filter = makeFilter();
    filter.SetOutputFormat(ibpfRGB121212Packed);
    // Four pixels G R / B G of 0x123, 0x456, 0x789, 0xABC in the V2 packing: pixel n at byte 3n/2.
    CImageLayout2D& packed = image<std::uint8_t>(ibpfMono12Packed_V2, 2, 2, {0x12, 0x36, 0x45, 0x78, 0x9C, 0xAB}, 0);
    // In the packed bytes 0x12 0x36 0x45, pixel 0 is 0x12 followed by the high digit 3, and pixel
    // 1 is 0x45 followed by the low digit 6. The trailing 0 given to image() is the mosaic parity,
    // here G R / B G.
    const CImageLayout2D* result = run(filter, packed);
    EXPECT_EQ(result->GetPixelFormat(), ibpfRGB121212Packed);
    EXPECT_EQ(result->GetWidth(), 2);
    EXPECT_EQ(result->GetHeight(), 2);
    // Once the samples are in the unpack image the packed buffer is no longer needed, so it must
    // have been given back by now.
    EXPECT_FALSE(isLocked(packed));
    EXPECT_EQ(samplesOf<std::uint16_t>(unpacked), (std::vector<std::uint16_t>{0x123, 0x456, 0x789, 0xABC}));
    EXPECT_EQ(log.take(), "");

    // The same unpack image serves the next mosaic.
    run(filter, image<std::uint8_t>(ibpfMono12Packed_V2, 2, 2, {0x12, 0x36, 0x45, 0x78, 0x9C, 0xAB}, 0));
    EXPECT_EQ(log.take(), "");
}

TEST_F(BayerFilter, MeasuresGainsThatBringEveryColourUpToTheBrightest) {
    CFltBayer filter = makeFilter();
    // Gains of 3 are set beforehand so that a measurement that left them alone would be noticed.
    filter.SetGainOffsetParameters(wbcCalibrateNextFrame, 3.0, 3.0, 3.0, 0.0, 1.0);
    filter.SetWhiteBalanceAoiMode(WhiteBalanceAoiMode::Full);
    run(filter, uniformMosaic(8, 6, 50, 200, 0));
    // Taking the flag also clears it, which is why the same call must answer false directly
    // afterwards.
    ASSERT_TRUE(filter.TakeCalibrationDone());
    EXPECT_FALSE(filter.TakeCalibrationDone());
    double red = 0, green = 0, blue = 0;
    filter.GetGains(red, green, blue);
    // Each gain is the brightest colour divided by the colour itself: red 200 / 50 = 4, green 200
    // / 200 = 1. Blue is 0 and would divide by zero, so it is treated as 1 and gets 200 / 1.
    EXPECT_EQ(red, 4.0);
    EXPECT_EQ(green, 1.0);
    EXPECT_EQ(blue, 200.0) << "a colour that is all 0 counts as 1";

    // The measurement is taken once: the next image converts with the new gains and measures nothing.
    run(filter, uniformMosaic(8, 6, 50, 200, 0));
    EXPECT_FALSE(filter.TakeCalibrationDone());
}

TEST_F(BayerFilter, AMeasurementIgnoresTheGainsBeforeIt) {
    for (const TImageBufferPixelFormat format : {ibpfMono8, ibpfMono12}) {
        CFltBayer filter = makeFilter();
        filter.SetOutputFormat(format == ibpfMono8 ? ibpfRGBx888Packed : ibpfRGB121212Packed);
        filter.SetGainOffsetParameters(wbcOff, 5.0, 0.5, 2.0, 0.0, 1.0);
        // This first run makes the filter convert with uneven gains, so that there is something
        // left over that could spoil the measurement that follows.
        run(filter, uniformMosaic(8, 6, 100, 50, 25, format));
        filter.SetGainOffsetParameters(wbcCalibrateNextFrame, 5.0, 0.5, 2.0, 0.0, 2.0);
        run(filter, uniformMosaic(8, 6, 100, 50, 25, format));
        double red = 0, green = 0, blue = 0;
        filter.GetGains(red, green, blue);
        // Red is the brightest with 100, and the total gain is 2: red 100 / 100 x 2 = 2, green 100
        // / 50 x 2 = 4, blue 100 / 25 x 2 = 8. Had the old gains been applied first, red would
        // have been measured as 500 and green as 25.
        EXPECT_EQ(red, 2.0) << format << ": the brightest, times the total gain";
        EXPECT_EQ(green, 4.0) << format;
        EXPECT_EQ(blue, 8.0) << format;
    }
}

TEST_F(BayerFilter, MeasuresInsideImagesSmallerThanTheCentredArea) {
    CFltBayer filter = makeFilter();
    // No area mode is chosen, so the default centred area applies. It has to be cut down to the 6
    // x 4 image, or the measurement would read outside the buffer.
    filter.SetGainOffsetParameters(wbcCalibrateNextFrame, 1.0, 1.0, 1.0, 0.0, 1.0);
    run(filter, uniformMosaic(6, 4, 100, 200, 50));
    double red = 0, green = 0, blue = 0;
    filter.GetGains(red, green, blue);
    EXPECT_EQ(red, 2.0);
    EXPECT_EQ(blue, 4.0);

    // An area of no pixels leaves every colour as it is.
    filter.SetGainOffsetParameters(wbcCalibrateNextFrame, 3.0, 3.0, 3.0, 0.0, 1.0);
    filter.SetWhiteBalanceAoiMode(WhiteBalanceAoiMode::UseAoi);
    // The third value makes the area 0 pixels wide. The gains then become 1 instead of keeping the
    // 3 set above or dividing by a count of zero.
    filter.SetWhiteBalanceAoi(1, 1, 0, 2);
    run(filter, uniformMosaic(6, 4, 100, 200, 50));
    filter.GetGains(red, green, blue);
    EXPECT_EQ(red, 1.0);
    EXPECT_EQ(green, 1.0);
    EXPECT_EQ(blue, 1.0);
}

// A refusal has to leave the image usable for whatever comes next: the filter returns the input
// itself, still locked and still marked as a mosaic, and reports the reason in the log with an
// error code.
TEST_F(BayerFilter, ARouteThatDoesNotExistLeavesTheMosaicAsItWas) {
    struct Case {
        TImageBufferPixelFormat mosaic, output;
        BayerConversionMode mode;
        const char* message;
    };
    const Case cases[] = {
        {ibpfMono8, ibpfYUV444Packed, BayerConversionMode::LinearInterpolation,
         "Invalid output format(ibpfYUV444Packed) reached filter BayerConversion/-4001"},
        {ibpfMono8, ibpfRGBx888Planar, BayerConversionMode::AdaptiveEdgeSensing,
         "Invalid bayer conversion mode selected/-4002"},
        // Only the linear demosaic writes red first.
        {ibpfMono8, ibpfBGR888Packed, BayerConversionMode::AdaptiveEdgeSensing,
         "Invalid output format(ibpfBGR888Packed) reached filter BayerConversion/-4001"},
        // No routine reads samples of one size and writes another.
        {ibpfMono8, ibpfRGB121212Packed, BayerConversionMode::LinearInterpolation,
         "Invalid output format(ibpfRGB121212Packed) for input format(ibpfMono8) reached filter BayerConversion/-4001"},
        {ibpfMono8, ibpfMono16, BayerConversionMode::LinearInterpolation,
         "Invalid output format(ibpfMono16) for input format(ibpfMono8) reached filter BayerConversion/-4001"},
        {ibpfMono12, ibpfRGB888Packed, BayerConversionMode::AdaptiveEdgeSensing,
         "Invalid output format(ibpfRGB888Packed) for input format(ibpfMono12) reached filter BayerConversion/-4001"},
    };
    for (const Case& c : cases) {
        CFltBayer filter = makeFilter();
        filter.SetOutputFormat(c.output);
        filter.SetBayerConversionMode(c.mode);
        CImageLayout2D& mosaic = uniformMosaic(9, 7, 1, 2, 3, c.mosaic);
        // The returned pointer is the input, not a half-written output image.
        EXPECT_EQ(run(filter, mosaic), &mosaic);
        EXPECT_TRUE(isLocked(mosaic));
        // The fallback of -1 tells a missing attribute apart from parity 0, which is the value
        // this mosaic carries.
        EXPECT_EQ(mosaic.GetAttributeOr(CImageLayout2D::baBayerMosaicParity, -1), 0);
        EXPECT_NE(log.take().find(c.message), std::string::npos) << c.message;
    }
}

// Buffers that held other pixels before, as MemoryInit shows them: no route leaves such a byte in the fourth.
TEST_F(BayerFilter, EveryRouteIntoFourByteColourWritesZeroIntoTheFourthByte) {
    set(driver.GetLists().system, "MemoryInit/MemoryInitValue", 171);
    set(driver.GetLists().system, "MemoryInit/MemoryInitEnable", "On");
    // Drops whatever changing the two settings has logged, so that the check at the end sees
    // messages of the runs alone.
    log.take();
    std::mt19937 random(5);
    // The width of 37 is not a multiple of 4, 8 or 16, so a routine that works in blocks also has
    // to handle a remainder at the end of each row.
    std::vector<std::uint8_t> samples(37 * 9);
    for (std::uint8_t& sample : samples) {
        sample = static_cast<std::uint8_t>(random());
    }
    for (const BayerConversionMode mode :
         {BayerConversionMode::LinearInterpolation, BayerConversionMode::AdaptiveEdgeSensing,
          BayerConversionMode::PackedInterpolation, BayerConversionMode::LinearPacked}) {
        for (const bool gains : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << static_cast<std::uint32_t>(mode) << ", gains " << gains);
            CFltBayer filter = makeFilter();
            filter.SetBayerConversionMode(mode);
            // Gains other than 1 are tried separately because a route may handle them with
            // different code.
            filter.SetGainOffsetParameters(wbcOff, gains ? 1.4 : 1.0, 1.0, gains ? 1.8 : 1.0, 0.0, 1.0);
            CImageLayout2D* result = run(filter, image(ibpfMono8, 37, 9, samples, 1));
            ASSERT_EQ(result->GetPixelFormat(), ibpfRGBx888Packed);
            const std::vector<std::uint8_t> pixels = samplesOf<std::uint8_t>(*result);
            // The height comes from the result because packed interpolation turns the 9 rows into
            // 4.
            ASSERT_EQ(pixels.size(), std::size_t{4} * 37 * result->GetHeight());
            // Counting first gives one message per combination in place of one for each bad pixel.
            // A fourth byte that nobody wrote would still hold the fill value 171.
            std::size_t stale = 0;
            for (std::size_t i = 3; i < pixels.size(); i += 4) {
                stale += pixels[i] != 0 ? 1 : 0;
            }
            EXPECT_EQ(stale, 0u) << "fourth bytes that are not 0";
        }
    }
    EXPECT_EQ(log.take(), "");
}

// The colour of a linear demosaic goes straight into red-first pixels, in place of 4-byte colour that the format
// conversion turns into them.
TEST_F(BayerFilter, RedFirstColourEqualsTheFourByteColourConvertedAfterwards) {
    // The generator is seeded with a constant, and its sequence is fixed by the standard, so a
    // failure can be repeated with the same samples.
    std::mt19937 random(9);
    struct Shape {
        int width, height;
    };
    // From a single pixel, which has no neighbours to interpolate from, to rows of 259 pixels.
    // Apart from the 2 x 3 image the widths are odd, so pairs of columns do not come out even.
    const Shape shapes[] = {{1, 1}, {2, 3}, {5, 2}, {37, 5}, {101, 7}, {259, 3}};
    const double balanced[] = {1.4, 1.0, 1.8};
    for (const bool gains : {false, true}) {
        CFltBayer fourBytes = makeFilter(), redFirst = makeFilter();
        redFirst.SetOutputFormat(ibpfBGR888Packed);
        for (CFltBayer* filter : {&fourBytes, &redFirst}) {
            filter->SetGainOffsetParameters(wbcOff, gains ? balanced[0] : 1.0, 1.0, gains ? balanced[2] : 1.0, 0.0,
                                            1.0);
        }
        // The reference route: demosaic into four bytes, then let the format conversion drop the
        // fourth and swap red and blue.
        CFltFormatConvert convert;
        convert.SetInputFormat(ibpfRGBx888Packed);
        convert.SetOutputFormat(ibpfBGR888Packed);
        ASSERT_TRUE(convert.SetEnabled(true));
        for (const Shape shape : shapes) {
            // The four parities are the four places in the 2 x 2 pattern at which a mosaic can
            // start.
            for (int parity = 0; parity < 4; ++parity) {
                SCOPED_TRACE(testing::Message()
                             << shape.width << " x " << shape.height << ", parity " << parity << ", gains " << gains);
                std::vector<std::uint8_t> samples(static_cast<std::size_t>(shape.width) * shape.height);
                for (std::uint8_t& sample : samples) {
                    sample = static_cast<std::uint8_t>(random());
                }
                // Both routes get the same samples, each in an image of its own, since a
                // successful run gives its mosaic's buffer back.
                CImageLayout2D* converted = convert.Execute(
                    &driver, &request, run(fourBytes, image(ibpfMono8, shape.width, shape.height, samples, parity)));
                CImageLayout2D* direct = run(redFirst, image(ibpfMono8, shape.width, shape.height, samples, parity));
                ASSERT_NE(converted, nullptr);
                ASSERT_NE(direct, nullptr);
                EXPECT_EQ(direct->GetPixelFormat(), ibpfBGR888Packed);
                EXPECT_EQ(samplesOf<std::uint8_t>(*direct), samplesOf<std::uint8_t>(*converted));
                // run() looks after the Bayer filters' results only, so the conversion's image is
                // given back by hand before the next turn.
                converted->UnlockBuffer();
            }
        }
    }
    EXPECT_EQ(log.take(), "");
}

TEST_F(BayerFilter, RefusesImagesThatAreNoMosaic) {
    CFltBayer filter = makeFilter();
    // Without the parity argument the image lacks the attribute that marks a mosaic. Its format
    // alone, ibpfMono8, would have been accepted.
    CImageLayout2D& grey = image<std::uint8_t>(ibpfMono8, 2, 2, {1, 2, 3, 4});
    EXPECT_EQ(run(filter, grey), &grey);
    EXPECT_NE(log.take().find("Wrong image format. ibpfMono8 is not supported"), std::string::npos);
}

}  // namespace
}  // namespace ox
