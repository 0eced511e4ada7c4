/*
 * Drives the defective pixel filter over small hand-made images, once as a detector that adds
 * positions to a defect list and once as a corrector that overwrites the listed pixels from their
 * neighbours. The list belongs to the fixture and the filter works on it through a pointer, so a
 * test can fill it before a run or read it afterwards. The mode has to be set before the run. The
 * last test hands stored records straight to the loader.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "imageproc/filters/FltDefectivePixel.h"
#include "tests/imageproc/support/FilterTest.h"

namespace ox {
namespace {

using testing::ElementsAre;

class DefectivePixelFilter : public test::FilterTest {
protected:
    DefectivePixelFilter() { filter.SetLeakyLimit(50); }

    // The parity attribute makes the filter judge and replace within one colour. Even rows run
    // green, red and odd rows blue, green, as the flat field further down is built.
    CImageLayout2D& mosaic(int width, int height, std::vector<std::uint8_t> samples) {
        CImageLayout2D& layout = image(ibpfMono8, width, height, samples);
        layout.SetAttribute(CImageLayout2D::baBayerMosaicParity, bmpGreenRed);
        return layout;
    }

    // Declared ahead of the filter that is given its address, so the list is built first and
    // destroyed last.
    SharedDefectList defects;
    CFltDefectivePixel filter{&defects};
};

TEST_F(DefectivePixelFilter, FindsLeakyPixelsAboveTheLimitAndStoresTheList) {
    std::vector<std::uint8_t> dark(6 * 4, 3);
    // The limit is exclusive: with 50 set in the fixture, 51 at (3, 2) is reported and 50 at (4,
    // 2) is not.
    dark[2 * 6 + 3] = 51;
    dark[2 * 6 + 4] = 50;
    filter.SetMode(CFltDefectivePixel::CalibrateLeakyPixel);
    run(filter, &image(ibpfMono8, 6, 4, dark));
    EXPECT_THAT(defects.positions, ElementsAre(DefectPosition{3, 2}));
    // The same pixel again adds nothing.
    run(filter, &image(ibpfMono8, 6, 4, dark));
    EXPECT_EQ(defects.positions.size(), 1U);
    // Behind the 8-byte header the record counts 2 values, as x and y count separately, and ends
    // in the word 0x00002003: 3 in the low 12 bits, 2 in the next 12.
    EXPECT_EQ(driver().ReadDeviceSpecificData(DeviceSpecificDataEntry::DefectiveFilterParameter),
              (std::vector<std::uint8_t>{0x44, 0x41, 0x45, 0x44, 8, 0, 0, 0, 12, 0, 2,    0,    0, 0,
                                         0,    0,    0,    0,    0, 0, 0, 0, 0,  0, 0x03, 0x20, 0, 0}));
}

TEST_F(DefectivePixelFilter, TheLeakyLimitHoldsForSixteenBitPixelsToo) {
    filter.SetMode(CFltDefectivePixel::CalibrateLeakyPixel);
    // The limit applies to the raw sample. Scaled from 8 to 12 bits it would be 800, and 51 would
    // go unreported.
    run(filter, &image<std::uint16_t>(ibpfMono12, 3, 1, {50, 51, 4000}));
    EXPECT_THAT(defects.positions, ElementsAre(DefectPosition{1, 0}, DefectPosition{2, 0}));
}

TEST_F(DefectivePixelFilter, ColdPixelsAreDarkerThanAShareOfTheirClassAverage) {
    // Class A, the even pixels of even rows, averages 4000; threshold 3400 with 15 %.
    filter.SetMode(CFltDefectivePixel::CalibrateColdPixel);
    // (4601 + 3399) / 2 gives the 4000. Averaged over the whole image, the threshold would be near
    // 6587 and 4601 would be reported too.
    run(filter, &image<std::uint16_t>(ibpfMono16, 4, 2, {4601, 9000, 3399, 9000, 9000, 9000, 9000, 9000}));
    EXPECT_THAT(defects.positions, ElementsAre(DefectPosition{2, 0}));
}

TEST_F(DefectivePixelFilter, ColdPixelsOfAMosaicAreJudgedWithinTheirColour) {
    // A flat field of red 200, green 100 and blue 40, with one weak blue and one weak red pixel.
    std::vector<std::uint8_t> field;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const int phase = (x & 1) ^ (2 * (y & 1));
            field.push_back(phase == 1 ? 200 : phase == 2 ? 40 : 100);
        }
    }
    field[3 * 4 + 2] = 20;   // blue at (2, 3)
    // The four reds now average 180, so with 15 % the threshold is 153 and 120 is cold although it
    // outshines green. The blues average 35, and their threshold of 29.75 spares 40 but not 20.
    field[0 * 4 + 3] = 120;  // red at (3, 0)
    filter.SetMode(CFltDefectivePixel::CalibrateColdPixel);
    run(filter, &mosaic(4, 4, field));
    EXPECT_THAT(defects.positions, ElementsAre(DefectPosition{3, 0}, DefectPosition{2, 3}));
}

TEST_F(DefectivePixelFilter, DetectionStopsAtTheLimitOfTheList) {
    filter.SetMode(CFltDefectivePixel::CalibrateLeakyPixel);
    run(filter, &image(ibpfMono8, 40, 40, std::vector<std::uint8_t>(1600, 200)));
    EXPECT_EQ(defects.positions.size(), CFltDefectivePixel::kMaxDefects);
    // The scan goes row by row: 25 full rows of 40 pixels make 1000 entries, ending at the last
    // pixel of row 24.
    EXPECT_EQ(defects.positions.back(), (DefectPosition{39, 24}));
}

TEST_F(DefectivePixelFilter, ReplacesFromTheNeighboursOfTheSameColour) {
    defects.positions = {{0, 0}, {2, 0}, {5, 0}};
    filter.SetMode(CFltDefectivePixel::Replace3x1Average);
    // Distance 2 in a mosaic: x = 0 takes x = 2 (itself replaced after), x = 5 takes x = 3.
    CImageLayout2D& row = mosaic(6, 1, {99, 7, 10, 30, 20, 99});
    run(filter, &row);
    // Pixels are replaced in place and in list order: x = 2 reads the 10 just written to x = 0, so
    // it becomes (10 + 20) / 2 = 15. The old 99 would have given 59.
    EXPECT_THAT(test::samplesOf<std::uint8_t>(row), ElementsAre(10, 7, 15, 30, 20, 30));
    // Distance 1 in a grey image: the mean of both sides, rounded down.
    defects.positions = {{1, 0}};
    CImageLayout2D& grey = image(ibpfMono8, 3, 1, std::vector<std::uint8_t>{10, 99, 13});
    run(filter, &grey);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(grey), ElementsAre(10, 11, 13));
    // Wide samples whose sum needs more than 16 bits.
    CImageLayout2D& wide = image<std::uint16_t>(ibpfMono16, 3, 1, {60000, 9, 60003});
    run(filter, &wide);
    EXPECT_THAT(test::samplesOf<std::uint16_t>(wide), ElementsAre(60000, 60001, 60003));
}

TEST_F(DefectivePixelFilter, TheMedianUsesTheNeighboursInsideTheImage) {
    filter.SetMode(CFltDefectivePixel::Replace3x3Median);
    defects.positions = {{0, 0}, {1, 2}, {9, 9}};
    // Corner (0, 0): 5, 1, 9 give 5. Edge (1, 2): 4, 6, 8, 1, 9 give 6.
    CImageLayout2D& grey = image(ibpfMono8, 3, 3, std::vector<std::uint8_t>{0, 5, 3, 1, 9, 4, 6, 0, 8});
    run(filter, &grey);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(grey), ElementsAre(5, 5, 3, 1, 9, 4, 6, 6, 8));
    // Four values: the mean of the middle two.
    defects.positions = {{0, 0}};
    CImageLayout2D& small = image<std::uint16_t>(ibpfMono10, 3, 2, {0, 100, 7, 301, 200, 7});
    run(filter, &small);
    // The corner has three neighbours inside the image, 100, 301 and 200, and their median is 200.
    EXPECT_EQ(test::samplesOf<std::uint16_t>(small)[0], 200);
}

TEST_F(DefectivePixelFilter, LoadingAStoredListReplacesTheList) {
    defects.positions = {{1, 1}, {2, 2}, {3, 3}};
    const std::vector<std::uint8_t> record = buildDefectListRecord({{10, 20}, {4095, 7}});
    filter.LoadDefectList(record.data(), record.size(), driver().GetLogWriter());
    EXPECT_THAT(defects.positions, ElementsAre(DefectPosition{10, 20}, DefectPosition{4095, 7}));

    const std::vector<std::uint8_t> head(16, 0);
    filter.LoadDefectList(head.data(), head.size(), driver().GetLogWriter());
    std::vector<std::uint8_t> overCounted = record;
    // Byte 2 is the low byte of the value count. 200 values need 2400 bits, while the record
    // carries two words, or 64 bits.
    overCounted[2] = 200;
    filter.LoadDefectList(overCounted.data(), overCounted.size(), driver().GetLogWriter());
    EXPECT_EQ(defects.positions.size(), 2U);
    EXPECT_THAT(log(), testing::HasSubstr("The stored defect list is damaged"));
}

}  // namespace
}  // namespace ox
