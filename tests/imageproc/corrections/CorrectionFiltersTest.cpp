/*
 * Calibrates the flat field and dark current filters with small images whose results can be worked
 * out by hand, then checks the correction values, their stored form and the corrected samples.
 * Both filters work on one shared correction image of 32-bit values. A calibration adds up frames
 * under changing modes, RestoreCorrectionImage turns the sums into gains or signed offsets and
 * stores them, and Apply mode uses them on later images. The remaining tests cover the conditions
 * under which an image is refused and passes through unchanged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imageproc/filters/FltDarkCurrent.h"
#include "imageproc/filters/FltFlatField.h"
#include "imageproc/filters/ParameterAccessFilter.h"
#include "imageproc/filters/StoredBytes.h"
#include "tests/imageproc/support/FilterTest.h"

namespace ox {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class CorrectionFilters : public test::FilterTest {
protected:
    // Runs one calibration over the images, as the stage does: the first resets, the last finishes.
    template <class Filter>
    void calibrate(Filter& filter, const std::vector<CImageLayout2D*>& images) {
        // The list must not be empty, since its last image is used below. With a single image only
        // the resetting mode occurs, and RestoreCorrectionImage alone completes the calibration.
        for (std::size_t i = 0; i < images.size(); ++i) {
            filter.SetMode(i == 0                   ? CFltPixelCorrectionBase::ResetAndAddFrame
                           : i + 1 == images.size() ? CFltPixelCorrectionBase::AddLastFrame
                                                    : CFltPixelCorrectionBase::AddFrame);
            run(filter, images[i]);
        }
        // The calculation comes after the last frame has been added and before Apply, which needs
        // finished values rather than sums.
        filter.RestoreCorrectionImage(&driver(), images.back(), static_cast<std::uint32_t>(images.size()));
        filter.SetMode(CFltPixelCorrectionBase::Apply);
    }

    // Walks the rows by their pitch and returns the raw 32-bit values. Dark current offsets are
    // signed, so -10 appears here as its unsigned equivalent and the tests convert it back.
    std::vector<std::uint32_t> correctionValues() {
        const CImageLayout2D& layout = correction.layout;
        std::vector<std::uint32_t> values;
        for (int y = 0; y < layout.GetHeight(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(layout.GetDataPtr() + y * layout.GetLinePitch(0));
            values.insert(values.end(), row, row + layout.GetWidth());
        }
        return values;
    }

    // Makes an image that claims to be a section of the sensor starting at x, y; the filters
    // compare this position with that of the correction image.
    template <class Sample>
    CImageLayout2D& at(int x, int y, TImageBufferPixelFormat format, int width, int height,
                       const std::vector<Sample>& samples) {
        CImageLayout2D& layout = image(format, width, height, samples);
        layout.SetAttribute(CImageLayout2D::baOffsetX, x);
        layout.SetAttribute(CImageLayout2D::baOffsetY, y);
        return layout;
    }

    // Shared by the filters of a test and kept between calibrations, so a reset has to clear what
    // an earlier run left.
    SharedCorrectionImage correction;
};

TEST_F(CorrectionFilters, FlatFieldBringsEveryPixelToTheMean) {
    CFltFlatField filter(&correction);
    calibrate(filter, {&image<std::uint16_t>(ibpfMono10, 4, 1, {100, 200, 300, 400})});
    // The mean is 250 and a gain of 1.0 is 1024 at 10 bits: 250 x 1024 / 300 = 853.3, cut to 853.
    EXPECT_THAT(correctionValues(), ElementsAre(2560, 1280, 853, 640));
    CImageLayout2D* corrected = run(filter, &image<std::uint16_t>(ibpfMono10, 4, 1, {100, 200, 300, 400}));
    // Cutting the gain costs the third pixel one step: 300 x 853 / 1024 = 249.9, which becomes
    // 249.
    EXPECT_THAT(test::samplesOf<std::uint16_t>(*corrected), ElementsAre(250, 250, 249, 250));
    EXPECT_EQ(log(), "");
}

TEST_F(CorrectionFilters, FlatFieldStoresItsGainsWithTheCalibratedArea) {
    CFltFlatField filter(&correction);
    calibrate(filter, {&at<std::uint16_t>(6, 2, ibpfMono10, 2, 1, {100, 300})});
    const std::vector<std::uint8_t> stored =
        driver().ReadDeviceSpecificData(DeviceSpecificDataEntry::FlatFieldFilterParameter);
    // Eight bytes of header, the fixed head and two gains of 16 bits. The size is asserted because
    // the reads below depend on it.
    ASSERT_EQ(stored.size(), 8 + CFltPixelCorrectionBase::kStoredHeadSize + 4);
    const StoredBytesReader record(std::span<const std::uint8_t>(stored).subspan(8));
    // The record starts with width, height, format and the number of attributes. Pairs of
    // attribute and value follow: x offset 6 and y offset 2. The gains start at byte 272 whatever
    // the number of pairs in use.
    EXPECT_EQ(*record.u32(0), 2U);
    EXPECT_EQ(*record.u32(4), 1U);
    EXPECT_EQ(*record.u32(8), 11U);
    EXPECT_EQ(*record.u32(12), 2U);
    EXPECT_THAT((std::vector<std::uint32_t>{*record.u32(16), *record.u32(20), *record.u32(24), *record.u32(28)}),
                ElementsAre(1, 6, 2, 2));
    // Mean 200 on the scale 1024: gains 2048 and 682.
    EXPECT_EQ(*record.u16(272), 2048);
    EXPECT_EQ(*record.u16(274), 682);
}

TEST_F(CorrectionFilters, FlatFieldTreatsEachColourOfAMosaicApart) {
    CFltFlatField filter(&correction);
    // Parity 0: G R / B G. Each colour has one pixel above and one below its mean.
    CImageLayout2D& mosaic = image<std::uint16_t>(ibpfMono10, 4, 2, {90, 180, 110, 220, 45, 100, 55, 100});
    mosaic.SetAttribute(CImageLayout2D::baBayerMosaicParity, bmpGreenRed);
    calibrate(filter, {&mosaic});
    // Means: green 100, red 200, blue 50.
    EXPECT_THAT(correctionValues(), ElementsAre(1137, 1137, 930, 930, 1137, 1024, 930, 1024));
}

TEST_F(CorrectionFilters, FlatFieldKeepsAPixelWithoutLightAndLimitsTheResult) {
    CFltFlatField filter(&correction);
    calibrate(filter, {&image<std::uint8_t>(ibpfMono8, 2, 1, {0, 100})});
    // Mean 50: the dark pixel gets the gain 1.0, the other 0.5.
    EXPECT_THAT(correctionValues(), ElementsAre(256, 128));
    calibrate(filter, {&image<std::uint8_t>(ibpfMono8, 2, 1, {120, 40})});
    // The new mean is 80, giving 80 x 256 / 120 = 170 and 80 x 256 / 40 = 512.
    EXPECT_THAT(correctionValues(), ElementsAre(170, 512));
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*run(filter, &image<std::uint8_t>(ibpfMono8, 2, 1, {255, 255}))),
                ElementsAre(169, 255));
}

TEST_F(CorrectionFilters, FlatFieldGainsBeyondSixteenBitsAreStoredSaturated) {
    CFltFlatField filter(&correction);
    calibrate(filter, {&image<std::uint16_t>(ibpfMono16, 2, 1, {10000, 50000})});
    // The mean is 30000 and 1.0 is 65536 at 16 bits, so the gains are 3.0 = 196608 and 0.6 =
    // 39321. In memory they keep their full 32 bits.
    ASSERT_THAT(correctionValues(), ElementsAre(196608, 39321));
    const std::vector<std::uint8_t> stored =
        driver().ReadDeviceSpecificData(DeviceSpecificDataEntry::FlatFieldFilterParameter);
    const StoredBytesReader record(std::span<const std::uint8_t>(stored).subspan(8));
    // A stored gain has 16 bits. Cutting 196608, which is 3 x 65536, to its low bits would leave
    // 0, so the largest value is stored instead.
    EXPECT_EQ(*record.u16(272), 65535);
    EXPECT_EQ(*record.u16(274), 39321);
}

TEST_F(CorrectionFilters, CalibrationAveragesItsImagesAndStartsAfresh) {
    CFltDarkCurrent filter(&correction);
    calibrate(filter, {&image<std::uint8_t>(ibpfMono8, 2, 1, {10, 1}), &image<std::uint8_t>(ibpfMono8, 2, 1, {20, 1}),
                       &image<std::uint8_t>(ibpfMono8, 2, 1, {33, 1})});
    // Averages 21 and 1, their mean 11.
    EXPECT_THAT(correctionValues(), ElementsAre(10, static_cast<std::uint32_t>(-10)));
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*run(filter, &image<std::uint8_t>(ibpfMono8, 2, 1, {50, 50}))),
                ElementsAre(40, 60));
    calibrate(filter, {&image<std::uint8_t>(ibpfMono8, 2, 1, {4, 8})});
    // Mean 6, offsets -2 and 2. Anything left of the earlier three frames would change both
    // values.
    EXPECT_THAT(correctionValues(), ElementsAre(static_cast<std::uint32_t>(-2), 2));
}

TEST_F(CorrectionFilters, DarkCurrentSubtractsTheOffsetFromTheTypicalValue) {
    CFltDarkCurrent filter(&correction);
    calibrate(filter, {&image<std::uint8_t>(ibpfMono8, 5, 1, {10, 12, 12, 14, 40})});
    // The sum 88 over five pixels gives a mean of 17 after cutting, and an offset is the pixel
    // minus that mean.
    const std::vector<std::uint32_t> offsets = correctionValues();
    EXPECT_EQ(std::vector<std::int32_t>(offsets.begin(), offsets.end()),
              (std::vector<std::int32_t>{-7, -5, -5, -3, 23}));
    // A negative offset brightens: 3 + 7 = 10, while the bright pixel loses 30 - 23 = 7.
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*run(filter, &image<std::uint8_t>(ibpfMono8, 5, 1, {3, 0, 0, 0, 30}))),
                ElementsAre(10, 5, 5, 3, 7));
    // Limited to the sample range rather than wrapped.
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*run(filter, &image<std::uint8_t>(ibpfMono8, 5, 1, {250, 0, 0, 0, 5}))),
                ElementsAre(255, 5, 5, 3, 0));
    const std::vector<std::uint8_t> stored =
        driver().ReadDeviceSpecificData(DeviceSpecificDataEntry::DarkCurrentFilterParameter);
    const StoredBytesReader record(std::span<const std::uint8_t>(stored).subspan(8));
    EXPECT_EQ(*record.u16(272), 0xFFF9);  // -7
    // The fifth offset lies at 272 + 4 x 2 = 280.
    EXPECT_EQ(*record.u16(280), 23);
}

TEST_F(CorrectionFilters, DarkCurrentUsesTheMeanOfEachColour) {
    CFltDarkCurrent filter(&correction);
    // Parity 3, G B / R G: greens 10 and 14, blue 100, red 50.
    CImageLayout2D& mosaic = image<std::uint8_t>(ibpfMono8, 2, 2, {10, 100, 50, 14});
    mosaic.SetAttribute(CImageLayout2D::baBayerMosaicParity, bmpGreenBlue);
    calibrate(filter, {&mosaic});
    const std::vector<std::uint32_t> offsets = correctionValues();
    // The greens have the mean 12 and offsets of -2 and 2. Blue and red occur once, so each equals
    // its own mean and gets 0.
    EXPECT_EQ(std::vector<std::int32_t>(offsets.begin(), offsets.end()), (std::vector<std::int32_t>{-2, 0, 0, 2}));
}

TEST_F(CorrectionFilters, ValuesAboveTheDepthStayInsideTheHistogram) {
    CFltDarkCurrent filter(&correction);
    // Mono10 samples that a camera should never send: counted in the last bin, 1023, for a mean of 1007.
    calibrate(filter, {&image<std::uint16_t>(ibpfMono10, 3, 1, {1000, 60000, 1000})});
    const std::vector<std::uint32_t> offsets = correctionValues();
    // Only the mean uses the limited bin: (1000 + 1023 + 1000) / 3 = 1007. The offset itself comes
    // from the real sample, 60000 - 1007 = 58993.
    EXPECT_EQ(std::vector<std::int32_t>(offsets.begin(), offsets.end()), (std::vector<std::int32_t>{-7, 58993, -7}));
}

TEST_F(CorrectionFilters, MeansOfALargeSensorDoNotOverflow) {
    // 2592 x 1944 values of 1000 sum to more than 2^32.
    constexpr int kWidth = 2592;
    constexpr int kHeight = 1944;
    // The values are put straight into the correction image, so the means are tested without
    // running a calibration.
    driver().InstallBuffer(&correction.layout, ibpfMono32, kWidth, kHeight);
    auto* values = reinterpret_cast<std::uint32_t*>(correction.layout.GetDataPtr());
    std::fill(values, values + kWidth * kHeight, 1000U);
    EXPECT_EQ(CFltFlatField(&correction).GetMean(), 1000U);
    EXPECT_EQ(CFltFlatField(&correction).GetBayerMeans(bmpGreenRed), (std::array<std::uint32_t, 3>{1000, 1000, 1000}));
    CFltDarkCurrent dark(&correction);
    // The histogram needs more than 1000 bins to count the value 1000 in a bin of its own.
    dark.ResetHistogram(CFltDarkCurrent::Grey, 1024);
    dark.FillHistogram(nullptr);
    EXPECT_EQ(dark.GetHistogramMean(CFltDarkCurrent::Grey), 1000U);
    // The buffer was installed by hand here, outside a calibration, so the test unlocks it itself.
    correction.layout.UnlockBuffer();
}

TEST_F(CorrectionFilters, AnImageMustLieInsideTheCorrectionImage) {
    CFltDarkCurrent filter(&correction);
    std::vector<std::uint8_t> dark(640 * 480, 1);
    // One bright pixel at (10, 20). The mean is still 1 after cutting, so its offset is 40 and the
    // others are 0.
    dark[20 * 640 + 10] = 41;
    calibrate(filter, {&image<std::uint8_t>(ibpfMono8, 640, 480, dark)});
    // Drops what the calibration may have logged, so that the next check sees the correction step
    // alone.
    log();

    CImageLayout2D& inside = at<std::uint8_t>(10, 20, ibpfMono8, 100, 50, std::vector<std::uint8_t>(5000, 50));
    // The first sample of this section is sensor pixel (10, 20), hence 50 - 40 = 10. Without
    // regard to the section's offset it would stay at 50.
    EXPECT_EQ(test::samplesOf<std::uint8_t>(*run(filter, &inside))[0], 10);
    EXPECT_EQ(log(), "");

    // The section ends at 600 + 100 = 700, beyond the width of 640. A partial overlap is refused
    // as a whole and the samples stay at 50.
    CImageLayout2D& beyond = at<std::uint8_t>(600, 0, ibpfMono8, 100, 50, std::vector<std::uint8_t>(5000, 50));
    EXPECT_EQ(test::samplesOf<std::uint8_t>(*run(filter, &beyond))[0], 50);
    EXPECT_THAT(log(), HasSubstr("DarkCurrent: Cannot process data. The ROI of the input image(600, 0(100x50)) does "
                                 "not intersect with the ROI of the correction image(0, 0(640x480))"));

    // Now the correction image starts at x = 8, so an image at x = 0 begins to the left of it and
    // is refused although it is small enough.
    correction.layout.SetAttribute(CImageLayout2D::baOffsetX, 8);
    run(filter, &image<std::uint8_t>(ibpfMono8, 4, 1, {50, 50, 50, 50}));
    EXPECT_THAT(log(), HasSubstr("The ROI of the input image(0, 0(4x1))"));
}

TEST_F(CorrectionFilters, AnImageOfAnotherAreaIsNotAddedToARunningCalibration) {
    CFltDarkCurrent filter(&correction);
    filter.SetMode(CFltPixelCorrectionBase::ResetAndAddFrame);
    run(filter, &image<std::uint8_t>(ibpfMono8, 2, 1, {10, 20}));
    filter.SetMode(CFltPixelCorrectionBase::AddFrame);
    run(filter, &image<std::uint8_t>(ibpfMono8, 4, 1, {99, 99, 99, 99}));
    EXPECT_THAT(log(), HasSubstr("does not cover the area of the running calibration"));
    // The size matches the running calibration but the position does not, and that alone is enough
    // for a refusal.
    run(filter, &at<std::uint8_t>(1, 0, ibpfMono8, 2, 1, {99, 99}));
    EXPECT_THAT(log(), HasSubstr("does not cover the area of the running calibration"));
    filter.SetMode(CFltPixelCorrectionBase::AddLastFrame);
    CImageLayout2D& last = image<std::uint8_t>(ibpfMono8, 2, 1, {12, 22});
    run(filter, &last);
    // The count passed is 4, but the divisor is the number of frames really added: (10 + 12) / 2 =
    // 11. Dividing by 4 would give 5.
    filter.RestoreCorrectionImage(&driver(), &last, 4);
    // The two frames that were added: averages 11 and 21, mean 16.
    const std::vector<std::uint32_t> offsets = correctionValues();
    EXPECT_EQ(std::vector<std::int32_t>(offsets.begin(), offsets.end()), (std::vector<std::int32_t>{-5, 5}));
}

TEST_F(CorrectionFilters, TransmitDeliversTheCorrectionValuesCutToTheSample) {
    CFltFlatField filter(&correction);
    calibrate(filter, {&image<std::uint8_t>(ibpfMono8, 2, 1, {100, 50})});
    // Mean 75 on the scale 256: 75 x 256 / 100 = 192 and 75 x 256 / 50 = 384.
    ASSERT_THAT(correctionValues(), ElementsAre(192, 384));
    filter.SetMode(CFltPixelCorrectionBase::TransmitCorrectionData);
    // The image content is replaced by the correction values. 384 does not fit in 8 bits and keeps
    // its low byte, 384 - 256 = 128; the 16-bit words of ibpfMono12 hold it whole.
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*run(filter, &image<std::uint8_t>(ibpfMono8, 2, 1, {7, 7}))),
                ElementsAre(192, 128));
    EXPECT_THAT(test::samplesOf<std::uint16_t>(*run(filter, &image<std::uint16_t>(ibpfMono12, 2, 1, {7, 7}))),
                ElementsAre(192, 384));
}

TEST_F(CorrectionFilters, AScanModeOtherThanTheImagesIsRefused) {
    CFltFlatField filter(&correction);
    calibrate(filter, {&image<std::uint8_t>(ibpfMono8, 2, 1, {100, 50})});
    // The attribute is set on the correction image only, so the two disagree and the samples must
    // pass unchanged.
    correction.layout.SetAttribute(CImageLayout2D::baSingleLineCorrection, 1);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*run(filter, &image<std::uint8_t>(ibpfMono8, 2, 1, {80, 80}))),
                ElementsAre(80, 80));
    EXPECT_THAT(log(), HasSubstr("FlatField"));
}

TEST_F(CorrectionFilters, NeitherFilterMakesANewImage) {
    CFltFlatField flat(&correction);
    CFltDarkCurrent dark(&correction);
    // Both filters correct the samples where they are, so switching them on must not announce a
    // new image.
    EXPECT_FALSE(flat.SetEnabled(true));
    EXPECT_FALSE(dark.SetEnabled(true));
}

}  // namespace
}  // namespace ox
