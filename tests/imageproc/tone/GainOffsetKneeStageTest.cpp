/*
 * Checks that the gain and offset properties of a setting reach the pixels through the stage, and
 * that the enable switch controls both the processing and the visibility of the other properties.
 * Each run refreshes the request, prepares the stage and executes it on one image. The arithmetic
 * follows from small mosaics whose four pixels each belong to a different channel.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "imageproc/stages/ImageProcFuncGainOffsetKnee.h"
#include "tests/imageproc/stages/StageChain.h"

namespace ox {
namespace {

using testing::ElementsAre;

// Puts the stage behind a head and gives access to its properties: master values lie directly in
// the list, gain and offset in one child list per channel.
class GainOffsetKneeStage : public testing::Test, public test::StageRig {
protected:
    GainOffsetKneeStage() {
        head.SetNext(&stage);
        useFirstSetting(request);
    }

    CCompAccess entry(GainOffsetKneeEntry which) const {
        return processing(ImageProcessingEntry::GainOffsetKnee).compFirstChild()[which];
    }
    CCompAccess channel(int n) const { return entry(GainOffsetKneeEntry::Channels).child(n); }
    CCompAccess channelEntry(int n, GainOffsetKneeChannelEntry which) const {
        return channel(n).compFirstChild()[which];
    }

    // A complete request: Prepare must see the current properties before Execute uses them, so
    // tests may change properties between two runs.
    CImageLayout2D* run(CImageLayout2D& layout) {
        request.m_prepareMsg.m_newImageCount = 0;
        request.UpdateFromRequestControl();
        EXPECT_EQ(stage.Prepare(&request), 0);
        request.m_pImageLayout = &layout;
        EXPECT_EQ(stage.Execute(&request), 0);
        return request.m_pImageLayout;
    }

    test::FormatHead head{&driver};
    CImageProcFuncGainOffsetKnee stage{&driver};
};

TEST_F(GainOffsetKneeStage, EachChannelListFeedsItsChannel) {
    entry(GainOffsetKneeEntry::Enable).propWriteI(1);
    channelEntry(3, GainOffsetKneeChannelEntry::Gain).propWriteF(2.0);
    channelEntry(1, GainOffsetKneeChannelEntry::Offset_pc).propWriteF(10.0);
    entry(GainOffsetKneeEntry::MasterOffset_pc).propWriteF(-1.0);
    // A mosaic G R / B G: the blue lines' green is doubled, the red lines' green raised by 25, all lowered by 2.
    CImageLayout2D& mosaic = image<std::uint8_t>(ibpfMono8, 2, 2, {100, 100, 100, 100}, 0);
    // The master offset is -2.55, truncated to -2, so each sample starts at 98. The red lines'
    // green adds 25 for 123, red and blue stay at 98, and the blue lines' green doubles to 196.
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*run(mosaic)), ElementsAre(123, 98, 98, 196));
    // The stage must not ask for an additional image.
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 0);

    // The knee points reach no pixel.
    entry(GainOffsetKneeEntry::KneePointX).propWriteI(50);
    entry(GainOffsetKneeEntry::KneePointY).propWriteI(10);
    // A fresh image, because the first one already holds processed samples.
    CImageLayout2D& again = image<std::uint8_t>(ibpfMono8, 2, 2, {100, 100, 100, 100}, 0);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*run(again)), ElementsAre(123, 98, 98, 196));
}

TEST_F(GainOffsetKneeStage, OffLeavesTheImageAndHidesEverything) {
    // Set while the stage is off: if it were applied, the 100 below would become 200.
    channelEntry(0, GainOffsetKneeChannelEntry::Gain).propWriteF(2.0);
    CImageLayout2D& grey = image<std::uint8_t>(ibpfMono8, 1, 1, {100});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*run(grey)), ElementsAre(100));

    // Switching on first makes writing 0 a real change, so the hiding is checked as an effect of
    // the switch and not as an initial state.
    entry(GainOffsetKneeEntry::Enable).propWriteI(1);
    entry(GainOffsetKneeEntry::Enable).propWriteI(0);
    // Holds the channel lists and their entries besides the top-level properties, since each
    // component is asked for its own hidden flag.
    std::vector<CCompAccess> hidden = {entry(GainOffsetKneeEntry::MasterOffset_pc),
                                       entry(GainOffsetKneeEntry::KneePointX), entry(GainOffsetKneeEntry::KneePointY),
                                       entry(GainOffsetKneeEntry::Channels)};
    for (int n = 0; n < 4; ++n) {
        hidden.insert(hidden.end(), {channel(n), channelEntry(n, GainOffsetKneeChannelEntry::Gain),
                                     channelEntry(n, GainOffsetKneeChannelEntry::Offset_pc)});
    }
    for (const CCompAccess& component : hidden) {
        EXPECT_TRUE(component.isHidden()) << component.name();
    }
    entry(GainOffsetKneeEntry::Enable).propWriteI(1);
    for (const CCompAccess& component : hidden) {
        EXPECT_FALSE(component.isHidden()) << component.name();
    }
    // The switch itself has to stay visible, or a user could not turn the stage on again.
    EXPECT_FALSE(entry(GainOffsetKneeEntry::Enable).isHidden());
}

}  // namespace
}  // namespace ox
