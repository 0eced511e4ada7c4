#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driverbase/ProcHead.h"
#include "imageproc/filters/ParameterAccessFilter.h"
#include "imageproc/stages/DefectivePixelsFunc.h"
#include "imageproc/stages/PixelCorrectionFunc.h"
#include "tests/imageproc/support/StageRig.h"

namespace ox {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Stands for the device: tells the stages in which format the image comes.
class Head final : public CFuncObj {
public:
    using CFuncObj::CFuncObj;
    // Leaves the announced format in the request for the stages behind it. Nothing is derived from
    // an image, so a test may announce one format and then send another.
    int Prepare(CProcHead* request) override {
        request->m_prepareMsg.m_pixelFormat = format;
        return 0;
    }
    int Execute(CProcHead*) override { return 0; }

    TImageBufferPixelFormat format = ibpfMono8;

private:
    // This stage keeps nothing for a request.
    std::unique_ptr<CFuncObjData> CreateData() override { return nullptr; }
};

class CorrectionStages : public testing::Test, public test::StageRig {
protected:
    CorrectionStages() {
        // The order decides what a stage sees: defective pixels are replaced first, then offsets
        // are subtracted, and the gains are applied to the result.
        head.SetNext(&defective);
        defective.SetNext(&dark);
        dark.SetNext(&flat);
        useFirstSetting(request);
    }

    // The entry is looked up below the first child of the filter's settings; the two functions
    // that follow do the same for their filters.
    CCompAccess darkSetting(PixelCorrectionEntry entry) const {
        return processing(ImageProcessingEntry::DarkCurrentFilter).compFirstChild()[entry];
    }
    CCompAccess flatSetting(PixelCorrectionEntry entry) const {
        return processing(ImageProcessingEntry::FlatFieldFilter).compFirstChild()[entry];
    }
    CCompAccess defectSetting(DefectivePixelsEntry entry) const {
        return processing(ImageProcessingEntry::DefectivePixelsFilter).compFirstChild()[entry];
    }

    int prepare() {
        // The same request serves all captures of a test, so the count from the previous
        // preparation must not carry over.
        request.m_prepareMsg.m_newImageCount = 0;
        request.UpdateFromRequestControl();
        // Called on the end of the chain; the format set by Head reaches the stages through this
        // call.
        return flat.Prepare(&request);
    }
    // Prepares and runs the stages on the image, and answers the image's samples afterwards.
    std::vector<std::uint8_t> capture(CImageLayout2D& input) {
        EXPECT_EQ(prepare(), 0);
        // The image is put into the request only after preparing, so the stages have to prepare
        // from the announced format alone.
        request.m_pImageLayout = &input;
        EXPECT_EQ(defective.Execute(&request), 0);
        // Read from the layout the request holds at the end, not from input, in case a stage has
        // put another there. The samples come back as bytes, so a 16-bit image yields two entries
        // per pixel.
        return test::samplesOf<std::uint8_t>(*request.m_pImageLayout);
    }
    // One row, as wide as the list is long.
    CImageLayout2D& grey(std::vector<std::uint8_t> samples) {
        return image<std::uint8_t>(ibpfMono8, static_cast<int>(samples.size()), 1, samples);
    }

    Head head{&driver};
    CDefectivePixelsFunc defective{&driver};
    CDarkCurrentFunc dark{&driver, "DarkCurrentFilter", DeviceSpecificDataEntry::DarkCurrentFilterParameter,
                          ImageProcessingEntry::DarkCurrentFilter, true};
    CFlatFieldFunc flat{&driver, "FlatFieldFilter", DeviceSpecificDataEntry::FlatFieldFilterParameter,
                        ImageProcessingEntry::FlatFieldFilter, true};
};

TEST_F(CorrectionStages, PublishTheirFeatures) {
    TranslationDict modes;
    darkSetting(PixelCorrectionEntry::Mode).propGetTranslationDict(modes);
    EXPECT_EQ(modes, (TranslationDict{{"Off", 0}, {"On", 1}, {"Calibrate", 2}, {"TransmitCorrectionData", 3}}));
    EXPECT_EQ(flatSetting(PixelCorrectionEntry::CalibrationImageCount).propReadI(), 5);
    defectSetting(DefectivePixelsEntry::Mode).propGetTranslationDict(modes);
    // The dictionary still held the four modes from above; a size of 6 shows that the call
    // replaces the content rather than adding to it.
    EXPECT_EQ(modes.size(), 6U);
    EXPECT_EQ(modes[3], (std::pair<std::string, int>{"Reset Calibration Data", 3}));
    EXPECT_EQ(defectSetting(DefectivePixelsEntry::LeakyPixelDeviation_ADCLimit).propReadI(), 50);
    EXPECT_EQ(defectSetting(DefectivePixelsEntry::ColdPixelDeviation_pc).propReadI(), 15);
}

TEST_F(CorrectionStages, ACalibrationRunsOverItsImagesAndThenSwitchesOff) {
    darkSetting(PixelCorrectionEntry::Mode).propWriteI(PixelCorrectionMode::Calibrate);
    darkSetting(PixelCorrectionEntry::CalibrationImageCount).propWriteI(3);
    for (const std::uint8_t hot : {30, 40, 50}) {
        // The feature must stay on Calibrate until the third image has gone through; only then
        // does the stage switch itself off.
        EXPECT_EQ(darkSetting(PixelCorrectionEntry::Mode).propReadI(), 2);
        capture(grey({10, hot, 10, 10}));
    }
    EXPECT_EQ(darkSetting(PixelCorrectionEntry::Mode).propReadI(), 0);
    // The finished calibration is also stored, so it can be reloaded later.
    EXPECT_GT(driver.GetDeviceSpecificDataSize(DeviceSpecificDataEntry::DarkCurrentFilterParameter), 0U);
    darkSetting(PixelCorrectionEntry::Mode).propWriteI(PixelCorrectionMode::On);
    // Averages 10, 40, 10, 10, typical value 17.
    EXPECT_THAT(capture(grey({20, 60, 20, 20})), ElementsAre(27, 37, 27, 27));
}

TEST_F(CorrectionStages, ACalibrationOverOneImageFinishes) {
    flatSetting(PixelCorrectionEntry::Mode).propWriteI(PixelCorrectionMode::Calibrate);
    // One image is first and last at once, so the stage has to finish although no separate last
    // frame follows.
    flatSetting(PixelCorrectionEntry::CalibrationImageCount).propWriteI(1);
    capture(grey({100, 50}));
    EXPECT_EQ(flatSetting(PixelCorrectionEntry::Mode).propReadI(), 0);
    flatSetting(PixelCorrectionEntry::Mode).propWriteI(PixelCorrectionMode::On);
    // Mean 75 gives the gains 192 and 384 on the scale 256, and both pixels come out at 75.
    EXPECT_THAT(capture(grey({100, 50})), ElementsAre(75, 75));
}

TEST_F(CorrectionStages, ALayoutRequestTakesNoCalibrationStep) {
    darkSetting(PixelCorrectionEntry::Mode).propWriteI(PixelCorrectionMode::Calibrate);
    darkSetting(PixelCorrectionEntry::CalibrationImageCount).propWriteI(2);
    capture(grey({10, 30}));
    const int number = request.GetRequestNr();
    // A request without a valid number only asks for the layout and brings no image. If preparing
    // it counted as a step, the calibration over two images would end after one.
    request.SetRequestNr(CProcHead::invalidID);
    EXPECT_EQ(prepare(), 0);
    // The number is put back before the second image, which must count again.
    request.SetRequestNr(number);
    EXPECT_EQ(darkSetting(PixelCorrectionEntry::Mode).propReadI(), 2);
    capture(grey({10, 30}));
    EXPECT_EQ(darkSetting(PixelCorrectionEntry::Mode).propReadI(), 0);
}

TEST_F(CorrectionStages, AnUnsupportedFormatStopsTheCalibration) {
    head.format = ibpfRGBx888Packed;
    darkSetting(PixelCorrectionEntry::Mode).propWriteI(PixelCorrectionMode::Calibrate);
    // Empties the log, so that the text taken below comes from the preparation alone.
    log.take();
    EXPECT_EQ(prepare(), Result::InvalidInput);
    EXPECT_THAT(log.take(), HasSubstr("Format ibpfRGBx888Packed is not supported by filter DarkCurrent"));
    // The failed preparation does not reset the feature: it still reads Calibrate.
    EXPECT_EQ(darkSetting(PixelCorrectionEntry::Mode).propReadI(), 2);
}

TEST_F(CorrectionStages, StoredCorrectionDataComeBackWithTheirSign) {
    // One stored value 0xFFFF: an offset of -1, a gain of 65535.
    std::vector<std::uint8_t> record(CFltPixelCorrectionBase::kStoredHeadSize + 2, 0);
    record[0] = 1;           // width
    record[4] = 1;           // height
    record[8] = ibpfMono32;  // format
    record[12] = 1;          // one attribute
    record[16] = 1;          // x offset ...
    record[20] = 0;          // ... of 0
    record[272] = record[273] = 0xFF;
    // Write receives the record without the 8-byte header that stands before it in the store.
    ParameterAccessFilter(&driver).Write(DeviceSpecificDataEntry::DarkCurrentFilterParameter, record.data(),
                                         record.size());
    // The first record has been written by now, so the buffer can be reused for the gains. The low
    // byte comes first: 00 01 is 256.
    record[272] = 0x00;
    record[273] = 0x01;  // a gain of 256, 1.0 at 8 bits
    ParameterAccessFilter(&driver).Write(DeviceSpecificDataEntry::FlatFieldFilterParameter, record.data(),
                                         record.size());
    dark.ReloadData();
    flat.ReloadData();
    darkSetting(PixelCorrectionEntry::Mode).propWriteI(PixelCorrectionMode::On);
    // Subtracting -1 gives 254 + 1 = 255. Read as unsigned, the same bits would be 65535 and the
    // pixel would drop to 0.
    EXPECT_THAT(capture(grey({254})), ElementsAre(255));
    darkSetting(PixelCorrectionEntry::Mode).propWriteI(PixelCorrectionMode::TransmitCorrectionData);
    // The offset -1 cut to 16 bits is 0xFFFF, seen here as two bytes. The sample size follows the
    // image that arrives, although the head still announces ibpfMono8.
    EXPECT_THAT(capture(image<std::uint16_t>(ibpfMono16, 1, 1, {0})), ElementsAre(0xFF, 0xFF));
    darkSetting(PixelCorrectionEntry::Mode).propWriteI(PixelCorrectionMode::Off);
    flatSetting(PixelCorrectionEntry::Mode).propWriteI(PixelCorrectionMode::On);
    EXPECT_THAT(capture(grey({77})), ElementsAre(77));
}

TEST_F(CorrectionStages, DamagedCorrectionDataAreNoData) {
    const struct {
        const char* what;
        std::uint32_t width, height, format, attributes;
        std::size_t samples;
    } cases[] = {
        {"samples missing", 4, 4, ibpfMono32, 2, 15},
        {"huge size", 0xFFFFFFFF, 0xFFFFFFFF, ibpfMono32, 0, 1},
        {"other format", 1, 1, ibpfMono8, 0, 1},
        {"too many attributes", 1, 1, ibpfMono32, 33, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> record(CFltPixelCorrectionBase::kStoredHeadSize + 2 * c.samples, 0);
        // In the huge case the product of width and height wraps to 1 in 32 bits, which would
        // match the single sample supplied, so the size must be checked without that overflow. In
        // the last case, 33 pairs of 8 bytes do not fit: the head has room for (272 - 16) / 8 =
        // 32.
        const std::uint32_t head[] = {c.width, c.height, c.format, c.attributes};
        std::memcpy(record.data(), head, sizeof(head));
        ParameterAccessFilter(&driver).Write(DeviceSpecificDataEntry::FlatFieldFilterParameter, record.data(),
                                             record.size());
        log.take();
        flat.ReloadData();
        EXPECT_THAT(log.take(), HasSubstr("stored correction data are damaged")) << c.what;
        flatSetting(PixelCorrectionEntry::Mode).propWriteI(PixelCorrectionMode::On);
        // No correction was in use before, so none is there after the rejected reload and the
        // image passes unchanged with a message.
        EXPECT_THAT(capture(grey({77})), ElementsAre(77)) << c.what;
        EXPECT_THAT(log.take(), HasSubstr("Cannot process data")) << c.what;
    }
}

TEST_F(CorrectionStages, DamagedCorrectionDataKeepTheCorrectionInUse) {
    // One offset of -1 over a 1 x 1 image.
    std::vector<std::uint8_t> good(ParameterAccessFilter::kHeaderSize + CFltPixelCorrectionBase::kStoredHeadSize + 2);
    // Two header words are followed by width, height and format. The attribute count after them
    // stays 0.
    const std::uint32_t head[] = {ParameterAccessFilter::kMagicDAED, ParameterAccessFilter::kHeaderSize, 1, 1,
                                  ibpfMono32};
    std::memcpy(good.data(), head, sizeof(head));
    good[good.size() - 2] = good[good.size() - 1] = 0xFF;
    driver.WriteDeviceSpecificData(DeviceSpecificDataEntry::DarkCurrentFilterParameter, good.data(), good.size());
    dark.ReloadData();
    darkSetting(PixelCorrectionEntry::Mode).propWriteI(PixelCorrectionMode::On);
    ASSERT_THAT(capture(grey({254})), ElementsAre(255));

    // Changing the first byte spoils the magic number while the rest of the record stays valid.
    std::vector<std::uint8_t> foreign = good;
    foreign[0] = 'X';
    const struct {
        const char* what;
        std::vector<std::uint8_t> stored;
    } cases[] = {
        {"a foreign header", foreign},
        {"the header alone", {good.begin(), good.begin() + 8}},
        {"a head cut short", {good.begin(), good.begin() + 108}},
        {"no samples", {good.begin(), good.end() - 2}},
    };
    for (const auto& c : cases) {
        driver.WriteDeviceSpecificData(DeviceSpecificDataEntry::DarkCurrentFilterParameter, c.stored.data(),
                                       c.stored.size());
        log.take();
        dark.ReloadData();
        EXPECT_THAT(log.take(), HasSubstr("are not used. The correction in use is kept.")) << c.what;
        // 254 becoming 255 shows that the earlier offset of -1 is still applied after the rejected
        // reload.
        EXPECT_THAT(capture(grey({254})), ElementsAre(255)) << c.what;
    }

    // Sound data still replace the correction in use, and no data at all still take it away.
    good[good.size() - 2] = 0xFD;  // an offset of -3
    driver.WriteDeviceSpecificData(DeviceSpecificDataEntry::DarkCurrentFilterParameter, good.data(), good.size());
    log.take();
    dark.ReloadData();
    EXPECT_EQ(log.take(), "");
    EXPECT_THAT(capture(grey({100})), ElementsAre(103));
    // An empty entry is not damage. It removes the correction, so the image passes unchanged and
    // the log does not speak of damage.
    driver.WriteDeviceSpecificData(DeviceSpecificDataEntry::DarkCurrentFilterParameter, nullptr, 0);
    dark.ReloadData();
    EXPECT_THAT(log.take(), testing::Not(HasSubstr("damaged")));
    EXPECT_THAT(capture(grey({100})), ElementsAre(100));
}

TEST_F(CorrectionStages, HeaderlessDataTakeTheGeometryOfTheFirstImage) {
    // The oldest header: four offsets 1, 2, 3, 4 and no geometry.
    const std::vector<std::uint8_t> stored = {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
    driver.WriteDeviceSpecificData(DeviceSpecificDataEntry::DarkCurrentFilterParameter, stored.data(), stored.size());
    dark.ReloadData();
    darkSetting(PixelCorrectionEntry::Mode).propWriteI(PixelCorrectionMode::On);
    log.take();
    // Three pixels cannot take four values. The image is refused, and the failed attempt must not
    // fix the geometry.
    EXPECT_THAT(capture(grey({10, 10, 10})), ElementsAre(10, 10, 10));
    EXPECT_THAT(log.take(), HasSubstr("Cannot process data"));
    // Four pixels match, so the values are laid out as 2 x 2 and subtracted row by row.
    EXPECT_THAT(capture(image<std::uint8_t>(ibpfMono8, 2, 2, {10, 10, 10, 10})), ElementsAre(9, 8, 7, 6));
}

TEST_F(CorrectionStages, HeaderlessGainsAreUnsigned) {
    // Gains 256, 512, 128 and 40000 on the scale 256 of 8-bit images.
    const std::vector<std::uint8_t> stored = {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0, 1, 0, 2, 128, 0, 0x40, 0x9C};
    driver.WriteDeviceSpecificData(DeviceSpecificDataEntry::FlatFieldFilterParameter, stored.data(), stored.size());
    flat.ReloadData();
    flatSetting(PixelCorrectionEntry::Mode).propWriteI(PixelCorrectionMode::On);
    // 1 x 40000 >> 8 = 156
    EXPECT_THAT(capture(image<std::uint8_t>(ibpfMono8, 2, 2, {100, 100, 100, 1})), ElementsAre(100, 200, 50, 156));
}

TEST_F(CorrectionStages, LeakyCalibrationTakesOneImageAndTheListIsReplaced) {
    defectSetting(DefectivePixelsEntry::Mode).propWriteI(CFltDefectivePixel::CalibrateLeakyPixel);
    capture(grey({3, 90, 3, 3}));
    // A single image completes this calibration; no image count is set for it.
    EXPECT_EQ(defectSetting(DefectivePixelsEntry::Mode).propReadI(), 0);
    // Read through the driver's setting template, not through the request as the accessors above
    // do.
    const CCompAccess found = driver.GetSettingTemplateHandle()
                                  .child(SettingEntry::ImageProcessing)
                                  .child(ImageProcessingEntry::DefectivePixelsFilter)
                                  .child(DefectivePixelsEntry::DefectivePixelsFound);
    EXPECT_EQ(found.propReadI(), 1);
    defectSetting(DefectivePixelsEntry::Mode).propWriteI(CFltDefectivePixel::Replace3x1Average);
    // The pixel found at x = 1 gets the mean of its left and right neighbours, (3 + 5) / 2 = 4.
    EXPECT_THAT(capture(grey({3, 90, 5, 3})), ElementsAre(3, 4, 5, 3));

    // A reset empties the list at once, and the stored list brings it back.
    defectSetting(DefectivePixelsEntry::Mode).propWriteI(CFltDefectivePixel::ResetCalibrationData);
    EXPECT_EQ(defectSetting(DefectivePixelsEntry::Mode).propReadI(), 0);
    EXPECT_EQ(found.propReadI(), 0);
    defectSetting(DefectivePixelsEntry::Mode).propWriteI(CFltDefectivePixel::Replace3x1Average);
    EXPECT_THAT(capture(grey({3, 90, 5, 3})), ElementsAre(3, 90, 5, 3));
    // The reset cleared the list in use but not the stored one, so reloading finds the pixel
    // again.
    defective.ReloadData();
    EXPECT_EQ(found.propReadI(), 1);
    EXPECT_THAT(capture(grey({3, 90, 5, 3})), ElementsAre(3, 4, 5, 3));
}

TEST_F(CorrectionStages, TheModeHandlerRefusesACallWithoutItsStageOrChange) {
    const TaggedValue noStage = TaggedValue::ofPointer(nullptr);
    const TaggedValue stage = TaggedValue::ofPointer(&defective);
    TaggedValue changed = TaggedValue::ofHandle(defectSetting(DefectivePixelsEntry::Mode).hObj());
    // The handler needs the stage as its first user value and the changed property as its
    // parameter. Without either it answers -1.
    EXPECT_EQ(CDefectivePixelsFunc::DefectivePixelsPropHandler(0, 0, &noStage, 1, &changed, 1), -1);
    EXPECT_EQ(CDefectivePixelsFunc::DefectivePixelsPropHandler(0, 0, &stage, 1, nullptr, 0), -1);
    // A complete call answers the handle of the property that changed.
    EXPECT_EQ(CDefectivePixelsFunc::DefectivePixelsPropHandler(0, 0, &stage, 1, &changed, 1),
              static_cast<std::intptr_t>(changed.handle()));
}

}  // namespace
}  // namespace ox
