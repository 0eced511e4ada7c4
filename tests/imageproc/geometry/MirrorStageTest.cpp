/*
 * Runs CImageProcFuncMirror with settings written as driver properties and checks which of its
 * three sources of a mirror mode takes effect: the global mode, the modes of the channels or the
 * older single mode. The operation mode chooses between the first two and also decides which of
 * them is visible. The older mode stays hidden but still acts when the chosen one asks for
 * nothing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "imageproc/stages/ImageProcFuncMirror.h"
#include "tests/imageproc/support/StageRig.h"

namespace ox {
namespace {

using testing::ElementsAre;

class MirrorStage : public testing::Test, public test::StageRig {
protected:
    MirrorStage() { useFirstSetting(request); }

    CCompAccess mirrorEntry(MirrorEntry entry) const {
        return processing(ImageProcessingEntry::Mirror).compFirstChild()[entry];
    }
    // Each channel is an entry of its own in the list, and its mode is that entry's first child.
    CCompAccess channelMode(int channel) const {
        return mirrorEntry(MirrorEntry::MirrorChannels)
            .compFirstChild()[static_cast<std::uint16_t>(channel)]
            .compFirstChild();
    }

    // Takes the settings into the request, prepares and executes, and also checks that the stage
    // works in place: no new image is announced, and the request still points to the input. The
    // image has one row, so only a flip from left to right can be seen.
    std::vector<std::uint8_t> flip(std::vector<std::uint8_t> samples, TImageBufferPixelFormat format, int width) {
        request.m_prepareMsg.m_newImageCount = 0;
        request.m_prepareMsg.m_pixelFormat = format;
        request.UpdateFromRequestControl();
        EXPECT_EQ(stage.Prepare(&request), 0);
        EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 0);
        CImageLayout2D& input = image<std::uint8_t>(format, width, 1, samples);
        request.m_pImageLayout = &input;
        EXPECT_EQ(stage.Execute(&request), 0);
        EXPECT_EQ(request.m_pImageLayout, &input);
        return test::samplesOf<std::uint8_t>(input);
    }

    CImageProcFuncMirror stage{&driver};
};

// Hiding goes both ways: the entry of the unused operation mode disappears, and it returns when
// the mode is switched back.
TEST_F(MirrorStage, PublishesGlobalModeAndHidesTheChannelsUntilChannelBased) {
    EXPECT_TRUE(processing(ImageProcessingEntry::MirrorMode).isHidden());
    EXPECT_EQ(mirrorEntry(MirrorEntry::MirrorModeGlobal).propReadI(), 0);
    EXPECT_FALSE(mirrorEntry(MirrorEntry::MirrorModeGlobal).isHidden());
    EXPECT_TRUE(channelMode(1).isHidden());
    mirrorEntry(MirrorEntry::MirrorOperationMode).propWriteI(MirrorOperationMode::ChannelBased);
    EXPECT_FALSE(channelMode(1).isHidden());
    EXPECT_TRUE(mirrorEntry(MirrorEntry::MirrorModeGlobal).isHidden());
    mirrorEntry(MirrorEntry::MirrorOperationMode).propWriteI(MirrorOperationMode::Global);
    EXPECT_TRUE(channelMode(1).isHidden());
}

TEST_F(MirrorStage, TheModesDecideInTheirOrder) {
    EXPECT_THAT(flip({1, 2, 3}, ibpfMono8, 3), ElementsAre(1, 2, 3));
    // The deprecated mode acts while the list asks for nothing.
    processing(ImageProcessingEntry::MirrorMode).propWriteI(MirrorMode::LeftRight);
    EXPECT_THAT(flip({1, 2, 3}, ibpfMono8, 3), ElementsAre(3, 2, 1));
    // Channel-based with all off leaves it to the deprecated mode too.
    mirrorEntry(MirrorEntry::MirrorOperationMode).propWriteI(MirrorOperationMode::ChannelBased);
    EXPECT_THAT(flip({1, 2, 3}, ibpfMono8, 3), ElementsAre(3, 2, 1));
    // Switched off so that the next result comes from the mode of the red channel alone.
    processing(ImageProcessingEntry::MirrorMode).propWriteI(MirrorMode::Off);
    // Only red (the third byte of RGB888Packed) flips.
    channelMode(0).propWriteI(MirrorMode::LeftRight);
    // Of the two pixels only the third bytes, 3 and 6, change places.
    EXPECT_THAT(flip({1, 2, 3, 4, 5, 6}, ibpfRGB888Packed, 2), ElementsAre(1, 2, 6, 4, 5, 3));
    // Red keeps its LeftRight mode, but Global must ignore it. The next result shows whole pixels
    // exchanged, with red moved along with the rest.
    mirrorEntry(MirrorEntry::MirrorOperationMode).propWriteI(MirrorOperationMode::Global);
    mirrorEntry(MirrorEntry::MirrorModeGlobal).propWriteI(MirrorMode::Both);
    EXPECT_THAT(flip({1, 2, 3, 4, 5, 6}, ibpfRGB888Packed, 2), ElementsAre(4, 5, 6, 1, 2, 3));
    EXPECT_EQ(log.take(), "");
}

}  // namespace
}  // namespace ox
