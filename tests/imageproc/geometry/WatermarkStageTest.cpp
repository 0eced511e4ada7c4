/*
 * Runs the watermark stage on a black picture and reads the first row to see which settings
 * reached the pixels. The stage draws into the image it is given, so no new image is counted. User
 * values take effect only when their mode is set to User, and the same switch and modes decide
 * which properties are shown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "imageproc/stages/ImageProcFuncWatermark.h"
#include "tests/imageproc/support/StageRig.h"

namespace ox {
namespace {

class WatermarkStage : public testing::Test, public test::StageRig {
protected:
    WatermarkStage() { useFirstSetting(request); }

    CCompAccess setting(WatermarkEntry entry) const {
        return processing(ImageProcessingEntry::WatermarkGenerator).compFirstChild()[entry];
    }
    // Prepares and runs the stage on a black RGBx image of 20 x 20; answers the first row.
    std::vector<std::uint8_t> firstRow() {
        // A new black image is used on each call, so whatever is not 0 in the row was drawn by
        // this pass alone.
        request.m_prepareMsg.m_newImageCount = 0;
        request.UpdateFromRequestControl();
        EXPECT_EQ(stage.Prepare(&request), 0);
        EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 0);
        CImageLayout2D& colour = image<std::uint8_t>(ibpfRGBx888Packed, 20, 20, std::vector<std::uint8_t>(1600, 0));
        request.m_pImageLayout = &colour;
        EXPECT_EQ(stage.Execute(&request), 0);
        EXPECT_EQ(request.m_pImageLayout, &colour);
        // 80 bytes are one row: 20 pixels of 4 bytes each.
        return std::vector<std::uint8_t>(colour.GetDataPtr(), colour.GetDataPtr() + 80);
    }

    CImageProcFuncWatermark stage{&driver};
};

TEST_F(WatermarkStage, HandsTheUserValuesOnlyInUserModes) {
    setting(WatermarkEntry::Enable).propWriteI(1);
    setting(WatermarkEntry::ThicknessUser).propWriteI(10);
    for (int i = 0; i < 4; ++i) {
        // The second argument is the index of the colour component, so the components become 0x10,
        // 0x11, 0x12 and 0x13.
        setting(WatermarkEntry::ColorUser).propWriteI(0x10 + i, i);
    }
    // Standard: one column at 9 (the centre of 20 for a thickness of 1), a quarter of 8 bits added.
    std::vector<std::uint8_t> row = firstRow();
    // A quarter of 256 is 64. It appears three times, once for each colour byte of a single pixel,
    // so the user thickness of 10 written above has no effect yet and the fourth byte stays 0.
    EXPECT_EQ(std::count(row.begin(), row.end(), 64), 3);
    EXPECT_EQ(row[4 * 9], 64);

    setting(WatermarkEntry::ThicknessMode).propWriteI(WatermarkThickness::User);
    setting(WatermarkEntry::ColorMode).propWriteI(WatermarkColor::User);
    row = firstRow();
    // Ten columns centred in 20 start at (20 - 10) / 2 = 5 and end at 14, which is why pixels 4
    // and 15 must stay black. 0x10 occurs once in each column.
    EXPECT_EQ(std::count(row.begin(), row.end(), 0x10), 10);
    EXPECT_THAT(std::vector(row.begin() + 4 * 5, row.begin() + 4 * 6), testing::ElementsAre(0x10, 0x11, 0x12, 0));
    EXPECT_EQ(row[4 * 4], 0);
    EXPECT_EQ(row[4 * 15], 0);
}

TEST_F(WatermarkStage, ShowsWhatTheSwitchAndTheModesUse) {
    EXPECT_FALSE(setting(WatermarkEntry::ColorUser).isHidden());  // until the switch is first touched
    setting(WatermarkEntry::Enable).propWriteI(1);
    EXPECT_FALSE(setting(WatermarkEntry::ColorMode).isHidden());
    EXPECT_TRUE(setting(WatermarkEntry::ColorUser).isHidden());
    EXPECT_TRUE(setting(WatermarkEntry::PositionUserX).isHidden());
    setting(WatermarkEntry::ColorMode).propWriteI(WatermarkColor::User);
    EXPECT_FALSE(setting(WatermarkEntry::ColorUser).isHidden());
    setting(WatermarkEntry::PositionMode).propWriteI(WatermarkPosition::User);
    EXPECT_FALSE(setting(WatermarkEntry::PositionUserY).isHidden());
    setting(WatermarkEntry::Enable).propWriteI(0);
    EXPECT_TRUE(setting(WatermarkEntry::Layout).isHidden());
    // The colour mode is still User here, so the main switch overrides the modes when it goes off.
    EXPECT_TRUE(setting(WatermarkEntry::ColorUser).isHidden());
}

}  // namespace
}  // namespace ox
