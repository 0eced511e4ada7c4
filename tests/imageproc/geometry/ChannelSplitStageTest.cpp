/*
 * Runs CImageProcFuncChannelSplit behind a FormatHead, the way it would sit in a chain of stages.
 * The tests set the incoming format on the head and write the settings as driver properties.
 * Prepare then has to announce the resulting pixel format and the number of new images,
 * PrepareSettingLayout the resulting size, and Execute has to deliver an image that agrees with
 * both.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "imageproc/stages/ImageProcFuncChannelSplit.h"
#include "tests/imageproc/stages/StageChain.h"

namespace ox {
namespace {

class ChannelSplitStage : public testing::Test, public test::StageRig {
protected:
    // The stage must follow the head, because the tests give the incoming format only as
    // transferFormat of the head.
    ChannelSplitStage() {
        head.SetNext(&stage);
        useFirstSetting(request);
    }

    CCompAccess setting(ChannelSplitEntry entry) const {
        return processing(ImageProcessingEntry::ChannelSplit).compFirstChild()[entry];
    }
    // Clears the image count first, so that the count afterwards comes from this pass alone. Tests
    // call it again after changing a setting and before looking at m_prepareMsg.
    int prepare() {
        request.m_prepareMsg.m_newImageCount = 0;
        request.UpdateFromRequestControl();
        return stage.Prepare(&request);
    }

    test::FormatHead head{&driver};
    CImageProcFuncChannelSplit stage{&driver};
};

TEST_F(ChannelSplitStage, TellsTheStagesBehindOfTheSingleChannelImage) {
    head.transferFormat = ibpfRGB888Packed;
    ASSERT_EQ(prepare(), 0);
    // While the switch is off, the format passes through and no image is needed.
    EXPECT_EQ(request.m_prepareMsg.m_pixelFormat, ibpfRGB888Packed);
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 0);

    setting(ChannelSplitEntry::Enable).propWriteI(1);
    setting(ChannelSplitEntry::Mode).propWriteI(csmHorizontal);
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(request.m_prepareMsg.m_pixelFormat, ibpfMono8);
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 1);

    CImageLayout2D& layout = image<std::uint8_t>(ibpfRGB888Packed, 4, 2, {});
    request.m_pImageLayout = &layout;
    // Only the description changes here: three channels of 4 columns side by side make 12 columns,
    // and the height stays 2.
    EXPECT_EQ(stage.PrepareSettingLayout(&request), 0);
    EXPECT_EQ(layout.GetPixelFormat(), ibpfMono8);
    EXPECT_EQ(layout.GetWidth(), 12);
    EXPECT_EQ(layout.GetHeight(), 2);

    CImageLayout2D& colour = image<std::uint8_t>(ibpfRGB888Packed, 1, 1, {1, 2, 3});
    request.m_pImageLayout = &colour;
    EXPECT_EQ(stage.Execute(&request), 0);
    // The result is read through the request, since Execute puts the new image there. The bytes
    // are stored as blue, green, red, and the split puts red first.
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*request.m_pImageLayout), testing::ElementsAre(3, 2, 1));
    request.m_pImageLayout->UnlockBuffer();
}

TEST_F(ChannelSplitStage, PlanarRgbSplitVerticallyMakesNoNewImage) {
    head.transferFormat = ibpfRGBx888Planar;
    // The mode is left at its initial value, the vertical split. Planes already lie below each
    // other in memory, so a new description is enough; side by side, their samples have to move,
    // which takes a new image.
    setting(ChannelSplitEntry::Enable).propWriteI(1);
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 0);
    setting(ChannelSplitEntry::Mode).propWriteI(csmHorizontal);
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 1);
}

TEST_F(ChannelSplitStage, ShowsWhatTheSwitchAndTheModeUse) {
    EXPECT_TRUE(setting(ChannelSplitEntry::Mode).isHidden());
    setting(ChannelSplitEntry::Enable).propWriteI(1);
    EXPECT_FALSE(setting(ChannelSplitEntry::Mode).isHidden());
    EXPECT_TRUE(setting(ChannelSplitEntry::ChannelIndex).isHidden());
    setting(ChannelSplitEntry::Mode).propWriteI(csmExtractSingle);
    EXPECT_FALSE(setting(ChannelSplitEntry::ChannelIndex).isHidden());
    setting(ChannelSplitEntry::Enable).propWriteI(0);
    // The mode is still csmExtractSingle at this point, so the switch alone must hide the channel
    // index too.
    for (const auto entry :
         {ChannelSplitEntry::Mode, ChannelSplitEntry::ChannelIndex, ChannelSplitEntry::DeinterlaceEnable}) {
        EXPECT_TRUE(setting(entry).isHidden());
    }
}

}  // namespace
}  // namespace ox
