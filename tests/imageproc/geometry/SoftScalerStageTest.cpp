/*
 * Checks the software scaler as a link in a chain, behind a head that records which formats it is
 * offered. Preparing the stage passes the acceptable formats on to that head, narrowed when
 * scaling is on, and leaves the image count and the scaling flag in the request. Later calls on
 * the same request describe the scaled layout or produce the scaled image. Destination properties
 * have to be written before prepare(), which refreshes the request from them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "imageproc/stages/SoftScalerFunc.h"
#include "tests/imageproc/stages/StageChain.h"

namespace ox {
namespace {

class SoftScalerStage : public testing::Test, public test::StageRig {
protected:
    SoftScalerStage() {
        // The head sits in front of the stage, so a Prepare call on the stage also reaches the
        // head and fills its list of accepted formats.
        head.SetNext(&stage);
        useFirstSetting(request);
    }

    CCompAccess destination(ImageDestinationEntry entry) const {
        return request.GetImageDestinationList().compFirstChild()[entry];
    }

    int prepare() {
        request.m_prepareMsg.m_newImageCount = 0;
        // Both results of an earlier pass are cleared, so what a test reads was set by the Prepare
        // call below.
        request.m_prepareMsg.m_boScalingDone = false;
        request.UpdateFromRequestControl();
        return stage.Prepare(&request);
    }

    test::FormatHead head{&driver};
    CSoftScalerFunc stage{&driver};
};

TEST_F(SoftScalerStage, IsOffAtFirstAndNarrowsNothing) {
    head.transferFormat = ibpfYUV422_10Packed;
    request.m_prepareMsg.m_acceptableFormats = {ibpfYUV422_10Packed, ibpfMono8};
    ASSERT_EQ(prepare(), 0);
    // While off, the stage passes the list on whole and in order, including the 10-bit 4:2:2
    // format that it drops once scaling is on.
    EXPECT_THAT(head.accepted, testing::ElementsAre(ibpfYUV422_10Packed, ibpfMono8));
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 0);
    EXPECT_EQ(destination(ImageDestinationEntry::ImageWidth).propReadI(), 640);
    EXPECT_EQ(destination(ImageDestinationEntry::ImageHeight).propReadI(), 480);
}

TEST_F(SoftScalerStage, ScalesToTheSetSizeWhenOn) {
    destination(ImageDestinationEntry::ScalerMode).propWriteI(1);
    destination(ImageDestinationEntry::ImageWidth).propWriteI(64);
    destination(ImageDestinationEntry::ImageHeight).propWriteI(48);
    destination(ImageDestinationEntry::ScalerInterpolationMode).propWriteI(ScalerInterpolation::Linear);
    request.m_prepareMsg.m_acceptableFormats = {ibpfYUV422_10Packed, ibpfMono8};
    ASSERT_EQ(prepare(), 0);
    // Only formats the scaler can take as input may be requested from the links in front, so the
    // packed 10-bit format is gone and Mono8 stays.
    EXPECT_THAT(head.accepted, testing::ElementsAre(ibpfMono8));
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 1);
    EXPECT_TRUE(request.m_prepareMsg.m_boScalingDone);

    CImageLayout2D& input = image<std::uint8_t>(ibpfMono8, 128, 96, std::vector<std::uint8_t>(128 * 96, 9));
    request.m_pImageLayout = &input;
    EXPECT_EQ(stage.Execute(&request), 0);
    ASSERT_NE(request.m_pImageLayout, &input);
    EXPECT_EQ(request.m_pImageLayout->GetWidth(), 64);
    EXPECT_EQ(request.m_pImageLayout->GetHeight(), 48);
    // In an even picture of 9s any weights that add up to one give 9 again, so this holds whatever
    // the interpolation mode is.
    EXPECT_EQ(test::samplesOf<std::uint8_t>(*request.m_pImageLayout), std::vector<std::uint8_t>(64 * 48, 9));
    // Execute has given up the input's lock by now, while the result is unlocked by the test after
    // reading.
    EXPECT_FALSE(test::isLocked(input));
    request.m_pImageLayout->UnlockBuffer();
    EXPECT_EQ(log.take(), "");
}

TEST_F(SoftScalerStage, DescribesTheScaledLayoutOnlyWhileOn) {
    CImageLayout2D& layout = image<std::uint8_t>(ibpfMono8, 128, 96, {});
    request.m_pImageLayout = &layout;
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(stage.PrepareSettingLayout(&request), 0);
    EXPECT_EQ(request.m_pImageLayout->GetWidth(), 128);

    destination(ImageDestinationEntry::ScalerMode).propWriteI(1);
    destination(ImageDestinationEntry::ImageWidth).propWriteI(64);
    // 52 breaks the 4:3 shape of the 128 x 96 source, so a height derived from the width, which
    // would be 48, fails below.
    destination(ImageDestinationEntry::ImageHeight).propWriteI(52);
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(stage.PrepareSettingLayout(&request), 0);
    EXPECT_EQ(request.m_pImageLayout->GetWidth(), 64);
    EXPECT_EQ(request.m_pImageLayout->GetHeight(), 52);
    EXPECT_EQ(request.m_pImageLayout->GetPixelFormat(), ibpfMono8);
}

TEST_F(SoftScalerStage, ASizeNoBufferCanHoldFailsTheRequest) {
    destination(ImageDestinationEntry::ScalerMode).propWriteI(1);
    // This is the largest multiple of 4 that a signed 32-bit integer holds. Squared it is about
    // 4.6e18 pixels, so the request has to fail in Prepare, before an image is counted.
    destination(ImageDestinationEntry::ImageWidth).propWriteI(2147483644);
    destination(ImageDestinationEntry::ImageHeight).propWriteI(2147483644);
    EXPECT_NE(prepare(), 0);
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 0);
    EXPECT_THAT(log.take(), testing::HasSubstr("too large"));
}

TEST_F(SoftScalerStage, HidesItsParametersWhileOff) {
    const CCompAccess mode = destination(ImageDestinationEntry::ScalerMode);
    mode.propWriteI(1);
    // The mode is off at first, so writing 1 beforehand makes this 0 a real change of value.
    mode.propWriteI(0);
    EXPECT_TRUE(destination(ImageDestinationEntry::ImageWidth).isHidden());
    EXPECT_TRUE(destination(ImageDestinationEntry::ScalerInterpolationMode).isHidden());
    mode.propWriteI(1);
    EXPECT_FALSE(destination(ImageDestinationEntry::ImageHeight).isHidden());
}

TEST_F(SoftScalerStage, TheModeHandlerRefusesACallWithoutItsUserValueOrChange) {
    const TaggedValue stageValue = TaggedValue::ofPointer(&stage);
    const TaggedValue notAPointer = TaggedValue::ofInt64(1);
    TaggedValue changed = TaggedValue::ofHandle(destination(ImageDestinationEntry::ScalerMode).hObj());
    // The handler finds its stage through a pointer in the user value, so an integer there is
    // refused with -1. An empty list of changes is refused likewise, and a proper call answers the
    // handle of the changed component.
    EXPECT_EQ(CSoftScalerFunc::ScalerModeChangedHandler(0, 0, &notAPointer, 1, &changed, 1), -1);
    EXPECT_EQ(CSoftScalerFunc::ScalerModeChangedHandler(0, 0, &stageValue, 1, nullptr, 0), -1);
    EXPECT_EQ(CSoftScalerFunc::ScalerModeChangedHandler(0, 0, &stageValue, 1, &changed, 1),
              static_cast<std::intptr_t>(changed.handle()));
}

}  // namespace
}  // namespace ox
