/*
 * Runs the colour twist stage behind a head stage and checks both the resulting matrix it shows in
 * its properties and the pixels it produces. Tests write properties, read the resulting rows, and
 * where pixels matter call prepare before execute. The resulting matrix combines the input
 * correction, the twist and the output correction, each with its own switch. The last two tests
 * cover the correction models that depend on the camera.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "imageproc/stages/ColorTwistFunc.h"
#include "tests/imageproc/stages/StageChain.h"

namespace ox {
namespace {

using testing::ElementsAre;

// Holds a head and the stage under test. The head hands on RGB888Packed, the format of the images
// used here, and both members use the driver of the rig, a base class that is built before them.
class ColourTwistStage : public testing::Test, public test::StageRig {
protected:
    ColourTwistStage() {
        head.SetNext(&stage);
        head.transferFormat = ibpfRGB888Packed;
        useFirstSetting(request);
    }

    // The rows of one matrix are neighbouring entries, so a row is reached by adding its number to
    // the entry of row 0.
    CCompAccess entry(ColorTwistEntry which, int row = 0) const {
        return processing(ImageProcessingEntry::ColorTwist).compFirstChild()[static_cast<int>(which) + row];
    }
    // Writes as many values as the list has, from index 0 on: four for a twist row with its
    // offset, three for a correction row.
    void writeRow(ColorTwistEntry first, int row, std::initializer_list<double> values) const {
        int index = 0;
        for (const double value : values) {
            entry(first, row).propWriteF(value, index++);
        }
    }
    // Reads every value the property holds, so comparing with a four-value vector checks the
    // length as well.
    std::vector<double> row(ColorTwistEntry first, int which) const {
        const CCompAccess property = entry(first, which);
        std::vector<double> values;
        for (int i = 0; i < property.valCount(); ++i) {
            values.push_back(property.propReadF(i));
        }
        return values;
    }
    std::vector<double> result(int which) const { return row(ColorTwistEntry::ResultingMatrixRow0, which); }

    int prepare() {
        request.m_prepareMsg.m_newImageCount = 0;
        request.UpdateFromRequestControl();
        return stage.Prepare(&request);
    }
    // Returns the layout the request points to after the stage has run, which need not be the one
    // passed in.
    CImageLayout2D* execute(CImageLayout2D& layout) {
        request.m_pImageLayout = &layout;
        EXPECT_EQ(stage.Execute(&request), 0);
        return request.m_pImageLayout;
    }

    test::FormatHead head{&driver};
    CColorTwistFunc stage{&driver};
};

TEST_F(ColourTwistStage, AllOffLeavesTheImageAndShowsTheIdentity) {
    // Read before any prepare: the resulting rows must be right without an image request.
    for (int i = 0; i < 3; ++i) {
        std::vector<double> identity = {0, 0, 0, 0};
        identity[static_cast<std::size_t>(i)] = 1;
        EXPECT_EQ(result(i), identity);
    }
    ASSERT_EQ(prepare(), 0);
    CImageLayout2D& colour = image<std::uint8_t>(ibpfRGB888Packed, 1, 1, {1, 2, 3});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*execute(colour)), ElementsAre(1, 2, 3));
}

TEST_F(ColourTwistStage, TheTwistAloneTakesItsOffsetsAlong) {
    entry(ColorTwistEntry::Enable).propWriteI(1);
    // Row 0 makes red here, whereas row 0 of the filter itself makes blue. Rows 1 and 2 keep their
    // defaults, so blue and green stay 40 and 60.
    writeRow(ColorTwistEntry::Row0, 0, {0.5, 0, 0, 10});
    EXPECT_EQ(result(0), (std::vector<double>{0.5, 0, 0, 10}));
    ASSERT_EQ(prepare(), 0);
    // Red is the third byte of RGB888Packed: half of it, plus 10.
    CImageLayout2D& colour = image<std::uint8_t>(ibpfRGB888Packed, 1, 1, {40, 60, 200});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*execute(colour)), ElementsAre(40, 60, 110));
}

TEST_F(ColourTwistStage, TheInputCorrectionActsFirstAndTheOutputCorrectionLast) {
    entry(ColorTwistEntry::Enable).propWriteI(1);
    writeRow(ColorTwistEntry::Row0, 0, {0, 1, 0, 7});  // red := green + 7
    writeRow(ColorTwistEntry::Row0, 1, {1, 0, 0, 0});  // green := red
    entry(ColorTwistEntry::InputCorrectionMatrixMode).propWriteI(InputCorrectionMode::User);
    writeRow(ColorTwistEntry::InputCorrectionMatrixRow0, 0, {2, 0, 0});  // red doubled first
    entry(ColorTwistEntry::InputCorrectionMatrixEnable).propWriteI(1);
    // The product is twist times input correction. Red takes green, which the correction leaves
    // alone, and green takes the doubled red. In the reverse order row 0 would be 0, 2, 0 with
    // offset 14, and row 1 would be 1, 0, 0.
    EXPECT_EQ(result(0), (std::vector<double>{0, 1, 0, 7}));
    EXPECT_EQ(result(1), (std::vector<double>{2, 0, 0, 0}));
    EXPECT_EQ(result(2), (std::vector<double>{0, 0, 1, 0}));

    // With the twist and the input correction off, their stored rows must no longer count, and the
    // result is the output matrix alone. Its factors can be compared exactly.
    entry(ColorTwistEntry::Enable).propWriteI(0);
    entry(ColorTwistEntry::InputCorrectionMatrixEnable).propWriteI(0);
    entry(ColorTwistEntry::OutputCorrectionMatrixMode).propWriteI(OutputCorrectionMode::XYZTosRGB_D65);
    entry(ColorTwistEntry::OutputCorrectionMatrixEnable).propWriteI(1);
    EXPECT_EQ(result(0), (std::vector<double>{3.2404542, -1.5371385, -0.4985314, 0}));
    EXPECT_EQ(result(2), (std::vector<double>{0.0556434, -0.2040259, 1.0572252, 0}));
}

TEST_F(ColourTwistStage, ACameraWithoutAModelUsesTheUserRows) {
    writeRow(ColorTwistEntry::InputCorrectionMatrixRow0, 1, {0, 0.5, 0});
    // The mode is left alone, so the user rows take effect here even while they are hidden.
    entry(ColorTwistEntry::InputCorrectionMatrixEnable).propWriteI(1);  // DeviceSpecific by default
    EXPECT_EQ(result(1), (std::vector<double>{0, 0.5, 0, 0}));
    // Only the user's mode shows the user's rows; off hides the mode too.
    EXPECT_TRUE(entry(ColorTwistEntry::InputCorrectionMatrixRow0).isHidden());
    entry(ColorTwistEntry::InputCorrectionMatrixMode).propWriteI(InputCorrectionMode::User);
    // Asks for row 2 this time, so that showing the rows is not checked on the first one alone.
    EXPECT_FALSE(entry(ColorTwistEntry::InputCorrectionMatrixRow0, 2).isHidden());
    entry(ColorTwistEntry::InputCorrectionMatrixEnable).propWriteI(0);
    EXPECT_TRUE(entry(ColorTwistEntry::InputCorrectionMatrixMode).isHidden());
    EXPECT_TRUE(entry(ColorTwistEntry::InputCorrectionMatrixRow0).isHidden());
}

TEST_F(ColourTwistStage, TheModelsOfTheColourBoardsAreKnown) {
    // A model must be known in two places: as a choice of the mode property, and as a correction
    // that deviceColourCorrection returns. A code present in just one of them fails here.
    TranslationDict dictionary;
    entry(ColorTwistEntry::InputCorrectionMatrixMode).propGetTranslationDict(dictionary);
    std::vector<int> codes;
    for (const auto& [name, code] : dictionary) {
        codes.push_back(code);
    }
    for (const int model : {0x10040007, 0x1004000B, 0x10040001, 0x1004000C, 0x10040006, 0x10040003, 0x10040002}) {
        EXPECT_NE(std::find(codes.begin(), codes.end(), model), codes.end()) << std::hex << model;
        EXPECT_TRUE(deviceColourCorrection(model).has_value());
    }
    // The counterpart: a code without a correction yields an empty optional, not some default
    // matrix.
    EXPECT_FALSE(deviceColourCorrection(0x11000).has_value());
}

}  // namespace
}  // namespace ox
