/*
 * Drives the rotation stage through its request the way a processing chain would: properties are
 * written, the request is refreshed, then the stage is prepared, asked for the resulting layout
 * and executed. The tests follow the count of new images, the layout and the pixels as the switch
 * goes from off to on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "imageproc/stages/ImageRotateFunc.h"
#include "tests/imageproc/support/StageRig.h"

namespace ox {
namespace {

using testing::ElementsAre;

class RotationStage : public testing::Test, public test::StageRig {
protected:
    RotationStage() { useFirstSetting(request); }

    CCompAccess setting(RotationEntry entry) const {
        return processing(ImageProcessingEntry::Rotation).compFirstChild()[entry];
    }
    int prepare() {
        // Cleared each time, so the count read afterwards comes from this Prepare call alone.
        request.m_prepareMsg.m_newImageCount = 0;
        request.UpdateFromRequestControl();
        return stage.Prepare(&request);
    }

    CImageRotateFunc stage{&driver};
};

TEST_F(RotationStage, TurnsByTheAngleWhileOnAndDescribesTheTurnedLayout) {
    EXPECT_EQ(setting(RotationEntry::Angle).propReadF(), 90.0);
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 0);
    CImageLayout2D& layout = image<std::uint8_t>(ibpfMono8, 4, 2, {});
    request.m_pImageLayout = &layout;
    EXPECT_EQ(stage.PrepareSettingLayout(&request), 0);
    // While the stage is off, the 4 x 2 layout passes through as it is; once on, the same object
    // is rewritten to 2 x 4.
    EXPECT_EQ(layout.GetWidth(), 4);

    setting(RotationEntry::Enable).propWriteI(1);
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 1);
    EXPECT_EQ(stage.PrepareSettingLayout(&request), 0);
    EXPECT_EQ(layout.GetWidth(), 2);
    EXPECT_EQ(layout.GetHeight(), 4);
    EXPECT_EQ(layout.GetPixelFormat(), ibpfMono8);

    CImageLayout2D& input = image<std::uint8_t>(ibpfMono8, 2, 1, {1, 2});
    request.m_pImageLayout = &input;
    EXPECT_EQ(stage.Execute(&request), 0);
    // The 2 x 1 row becomes a 1 x 2 column. Counter-clockwise, the right pixel ends on top, hence
    // 2 before 1.
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*request.m_pImageLayout), ElementsAre(2, 1));
    request.m_pImageLayout->UnlockBuffer();
}

TEST_F(RotationStage, ShowsTheAngleOnlyWhileOn) {
    setting(RotationEntry::Enable).propWriteI(1);
    // No prepare() lies between the write and this check: writing the switch itself updates what
    // is shown.
    EXPECT_FALSE(setting(RotationEntry::Angle).isHidden());
    setting(RotationEntry::Enable).propWriteI(0);
    EXPECT_TRUE(setting(RotationEntry::Angle).isHidden());
}

}  // namespace
}  // namespace ox
