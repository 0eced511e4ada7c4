/*
 * Checks the lookup table stage from its properties to the finished tables and pixels. Prepare
 * builds one table per LUT from a gamma curve, support points or direct values and puts them in
 * the request's prepare message. In software the stage then applies them in Execute; with the
 * hardware implementation it hands over the tables and leaves the pixels alone. Other tests call
 * the table calculations directly, without a request, and a derived fixture imports values from
 * files. Expected entries are truncated, not rounded.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "imageproc/stages/ImageProcFuncLUT.h"
#include "tests/imageproc/stages/StageChain.h"
#include "tests/support/TestHome.h"

namespace ox {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Wires the stage behind a head and wraps the nested properties: operation reaches the common
// ones, lut those of a single table. Tests that need pixels call prepare and then execute.
class LUTStage : public testing::Test, public test::StageRig {
protected:
    LUTStage() {
        head.SetNext(&stage);
        useFirstSetting(request);
    }

    CCompAccess operation(LUTOperationsEntry entry) const {
        return processing(ImageProcessingEntry::LUTOperations).compFirstChild()[entry];
    }
    CCompAccess lutList(int lut) const { return operation(LUTOperationsEntry::LUTs).child(lut); }
    CCompAccess lut(int which, LUTEntry entry) const { return lutList(which).compFirstChild()[entry]; }

    // Adds the choice under the value 0 before selecting it. The same 0 later appears as
    // m_LUTImplementation, where software is 1.
    void enableHardware() {
        operation(LUTOperationsEntry::LUTImplementation).propAddTranslationEntry("Hardware", 0);
        operation(LUTOperationsEntry::LUTImplementation).propWriteI(LUTImplementation::Hardware);
    }
    // The count goes first, because writing it sets the length of both value lists. Both vectors
    // must be equally long, as the count is taken from the inputs alone.
    void supportPoints(int which, const std::vector<int>& in, const std::vector<int>& out) {
        lut(which, LUTEntry::ValueCount).propWriteI(static_cast<int>(in.size()));
        lut(which, LUTEntry::InputValues).propWriteIVector(in);
        lut(which, LUTEntry::OutputValues).propWriteIVector(out);
    }

    // Refreshes the request before Prepare, so that properties or a setting changed since the last
    // call are used.
    int prepare() {
        request.m_prepareMsg.m_newImageCount = 0;
        request.UpdateFromRequestControl();
        return stage.Prepare(&request);
    }
    CImageLayout2D* execute(CImageLayout2D& layout) {
        request.m_pImageLayout = &layout;
        EXPECT_EQ(stage.Execute(&request), 0);
        return request.m_pImageLayout;
    }

    // Calculates from the properties of LUT 0 directly, so neither the enable switch nor the
    // selected LUT mode matters. The mapping defaults to 8 bits in and out, giving 256 entries.
    std::vector<int> interpolated(LUTInterpolationMode mode, int mapping = LUTMapping::k8To8) {
        std::vector<int> table;
        stage.CalculateInterpolatedLUT(lutList(0), static_cast<int>(mode), mapping, table);
        return table;
    }
    // The gamma counterpart, a static function that needs no stage object.
    std::vector<int> gamma(int mapping = LUTMapping::k8To8) {
        std::vector<int> table;
        CImageProcFuncLUT::CalculateGammaLUT(lutList(0), mapping, table);
        return table;
    }

    test::FormatHead head{&driver};
    CImageProcFuncLUT stage{&driver};
};

TEST_F(LUTStage, TheDefaultsMapEveryValueToItselfInSoftware) {
    operation(LUTOperationsEntry::LUTEnable).propWriteI(1);
    ASSERT_EQ(prepare(), 0);
    // Refers to a vector inside the request, so it should be read before the next prepare, which
    // may rebuild it.
    const std::vector<int>& table = request.m_prepareMsg.m_LUTValues[0];
    ASSERT_EQ(table.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(table[static_cast<std::size_t>(i)], i);
    }
    EXPECT_TRUE(request.m_prepareMsg.m_LUTEnable);
    EXPECT_EQ(request.m_prepareMsg.m_LUTImplementation, 1);

    // Changing the property alone is not enough; the second prepare brings the new curve into the
    // table that execute uses. 64 becomes 127, while both ends stay fixed.
    lut(0, LUTEntry::Gamma).propWriteF(2.0);
    ASSERT_EQ(prepare(), 0);
    CImageLayout2D& grey = image<std::uint8_t>(ibpfMono8, 3, 1, {0, 64, 255});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*execute(grey)), ElementsAre(0, 127, 255));
}

TEST_F(LUTStage, OffLeavesTheImageAndHidesTheFeatures) {
    // Switched on first, so that the hiding is checked as a result of switching off.
    operation(LUTOperationsEntry::LUTEnable).propWriteI(1);
    operation(LUTOperationsEntry::LUTEnable).propWriteI(0);
    EXPECT_TRUE(operation(LUTOperationsEntry::LUTMode).isHidden());
    EXPECT_TRUE(operation(LUTOperationsEntry::LUTs).isHidden());
    ASSERT_EQ(prepare(), 0);
    EXPECT_FALSE(request.m_prepareMsg.m_LUTEnable);
    CImageLayout2D& grey = image<std::uint8_t>(ibpfMono8, 1, 1, {9});
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*execute(grey)), ElementsAre(9));
}

TEST_F(LUTStage, ShowsTheFeaturesOfTheModeInUse) {
    operation(LUTOperationsEntry::LUTEnable).propWriteI(1);
    operation(LUTOperationsEntry::LUTMode).propWriteI(LUTMode::Direct);
    // The mode is common to all LUTs, so each of them has to change what it shows.
    for (int which = 0; which < CPrepareMsg::LUT_COUNT; ++which) {
        for (const LUTEntry entry :
             {LUTEntry::Gamma, LUTEntry::GammaAlpha, LUTEntry::GammaMode, LUTEntry::GammaStartThreshold,
              LUTEntry::ValueCount, LUTEntry::OutputValues, LUTEntry::InputValues}) {
            EXPECT_TRUE(lut(which, entry).isHidden()) << which << " " << static_cast<int>(entry);
        }
        for (const LUTEntry entry : {LUTEntry::DirectValues, LUTEntry::Import, LUTEntry::FileName}) {
            EXPECT_FALSE(lut(which, entry).isHidden()) << which << " " << static_cast<int>(entry);
        }
        // One value for each 8-bit input.
        EXPECT_EQ(lut(which, LUTEntry::DirectValues).valCount(), 256);
    }
    operation(LUTOperationsEntry::LUTMode).propWriteI(LUTMode::Gamma);
    // The threshold belongs to the linear start alone, so it stays hidden in gamma mode until that
    // variant is chosen.
    EXPECT_TRUE(lut(0, LUTEntry::GammaStartThreshold).isHidden());
    lut(0, LUTEntry::GammaMode).propWriteI(LUTGammaMode::LinearStart);
    EXPECT_FALSE(lut(0, LUTEntry::GammaStartThreshold).isHidden());

    // Writing the count must resize inputs and outputs together, or the points would lose their
    // pairing. supportPoints relies on this.
    lut(2, LUTEntry::ValueCount).propWriteI(5);
    EXPECT_EQ(lut(2, LUTEntry::InputValues).valCount(), 5);
    EXPECT_EQ(lut(2, LUTEntry::OutputValues).valCount(), 5);
}

TEST_F(LUTStage, TheHardwareGetsWholeTablesAndTheFilterStaysOff) {
    operation(LUTOperationsEntry::LUTEnable).propWriteI(1);
    enableHardware();
    // Both modes are tried because they differ in their first entry, 0 or 255, which shows that
    // the tables follow the mode.
    for (const LUTMode mode : {LUTMode::Gamma, LUTMode::Interpolated}) {
        operation(LUTOperationsEntry::LUTMode).propWriteI(mode);
        ASSERT_EQ(prepare(), 0);
        EXPECT_TRUE(request.m_prepareMsg.m_LUTEnable);
        EXPECT_EQ(request.m_prepareMsg.m_LUTImplementation, 0);
        for (const std::vector<int>& table : request.m_prepareMsg.m_LUTValues) {
            ASSERT_EQ(table.size(), 1024u);  // 10 bits in, 8 out
            // The gamma identity, or the default inverting line up to input 255 and the proportional line behind.
            EXPECT_EQ(table[0], mode == LUTMode::Gamma ? 0 : 255);
            EXPECT_EQ(table[1023], 255);
        }
        CImageLayout2D& grey = image<std::uint8_t>(ibpfMono8, 1, 1, {9});
        // The inverting table would change a 9, so an unchanged pixel shows that the software
        // filter did not run on top of the hardware.
        EXPECT_THAT(test::samplesOf<std::uint8_t>(*execute(grey)), ElementsAre(9));
    }
}

TEST_F(LUTStage, ANewInterpolationModeGivesTheHardwareNewTables) {
    operation(LUTOperationsEntry::LUTEnable).propWriteI(1);
    enableHardware();
    operation(LUTOperationsEntry::LUTMode).propWriteI(LUTMode::Interpolated);
    for (int which = 0; which < CPrepareMsg::LUT_COUNT; ++which) {
        // The inputs span the 10-bit range, because the hardware tables have 1024 entries.
        supportPoints(which, {0, 512, 1023}, {0, 200, 255});
    }
    operation(LUTOperationsEntry::LUTInterpolationMode).propWriteI(LUTInterpolationMode::Linear);
    ASSERT_EQ(prepare(), 0);
    for (const std::vector<int>& table : request.m_prepareMsg.m_LUTValues) {
        ASSERT_EQ(table.size(), 1024u);
        EXPECT_EQ(table[256], 100);  // halfway from (0, 0) to (512, 200)
    }
    // Only the interpolation mode changes, not a single support point. Tables kept from the linear
    // pass would still give 100 at 256.
    operation(LUTOperationsEntry::LUTInterpolationMode).propWriteI(LUTInterpolationMode::Threshold);
    ASSERT_EQ(prepare(), 0);
    for (const std::vector<int>& table : request.m_prepareMsg.m_LUTValues) {
        EXPECT_EQ(table[256], 0);  // the output of the support point below
        // 700 lies between the points at 512 and 1023 and takes the output of the lower one.
        EXPECT_EQ(table[700], 200);
    }
}

TEST_F(LUTStage, EachSettingKeepsItsOwnTables) {
    driver.createSettingFromBase("Other", "Base");
    const CCompAccess selector = driver.control()[RequestControlEntry::Setting];
    const CCompAccess base = driver.GetLists().settings.findChild("Base");
    const CCompAccess other = driver.GetLists().settings.findChild("Other");
    // Selects a setting by its handle and refreshes the request before touching any property, so
    // that the writes go to that setting. A gamma of 0 means to switch only and write no gamma.
    const auto use = [&](CCompAccess setting, double gammaValue) {
        selector.propWriteI(static_cast<int>(setting.hObj()));
        request.UpdateFromRequestControl();
        operation(LUTOperationsEntry::LUTEnable).propWriteI(1);
        if (gammaValue > 0) {
            lut(0, LUTEntry::Gamma).propWriteF(gammaValue);
        }
    };
    use(base, 2.0);
    use(other, 0.5);
    // Switches to the setting, prepares and returns entry 64 of LUT 0; at() throws if the table is
    // too short.
    const auto entry64 = [&](CCompAccess setting) {
        use(setting, 0);
        EXPECT_EQ(prepare(), 0);
        return request.m_prepareMsg.m_LUTValues[0].at(64);
    };
    // 255 * (64 / 255)^(1 / gamma), truncated.
    EXPECT_EQ(entry64(base), 127);
    // Gamma 0.5 squares the ratio: 255 * (64 / 255)^2 = 16.06.
    EXPECT_EQ(entry64(other), 16);
    // Back to the first setting: its table must come back and not be replaced by the one
    // calculated last.
    EXPECT_EQ(entry64(base), 127);

    // "Other" inherits LUT-1 from "Base", and a change there reaches its table too.
    EXPECT_EQ(request.m_prepareMsg.m_LUTValues[1].at(64), 64);
    // "Base" is the setting in use at this point, so the write goes there. "Other" has its own
    // gamma for LUT 0 only and must therefore pick up the change.
    lut(1, LUTEntry::Gamma).propWriteF(2.0);
    use(other, 0);
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(request.m_prepareMsg.m_LUTValues[1].at(64), 127);
}

TEST_F(LUTStage, GammaTablesFollowTheCurve) {
    lut(0, LUTEntry::Gamma).propWriteF(2.0);
    std::vector<int> table = gamma();
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[64], 127);  // 255 * sqrt(64 / 255) = 127.75
    EXPECT_EQ(table[255], 255);

    lut(0, LUTEntry::GammaMode).propWriteI(LUTGammaMode::LinearStart);
    table = gamma();
    // The line runs from 0 to the truncated curve value at the default threshold of 12: 55 / 12 =
    // 4.58 per step, so entry 6 is 27.5 and gives 27.
    const double slope = static_cast<int>(255 * std::sqrt(12 / 255.0)) / 12.0;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(table[static_cast<std::size_t>(i)], static_cast<int>(i * slope)) << i;
    }
    // The threshold entry comes from the curve itself, and the line was scaled to meet it there.
    EXPECT_EQ(table[12], 55);  // 255 * sqrt(12 / 255) = 55.3

    // A threshold beyond a table of 6 bits puts all but its last entry on the straight line, and nothing past it.
    lut(0, LUTEntry::GammaStartThreshold).propWriteI(200);
    // The upper half of a mapping holds the input bits and the lower half the output bits: 6 bits
    // in make 64 entries, 8 bits out a maximum of 255.
    table = gamma(0x60008);
    ASSERT_EQ(table.size(), 64u);
    EXPECT_EQ(table[63], 255);
}

TEST_F(LUTStage, InterpolatedTablesRunThroughTheSupportPoints) {
    supportPoints(0, {0, 100, 255}, {10, 200, 50});
    std::vector<int> table = interpolated(LUTInterpolationMode::Threshold);
    ASSERT_EQ(table.size(), 256u);
    // Each point holds its output until the next one: entries 0 to 99 are 10, and entries 100 to
    // 254, 155 of them, are 200. The output 50 of the last point appears nowhere in this mode.
    EXPECT_EQ(std::vector<int>(table.begin(), table.begin() + 100), std::vector<int>(100, 10));
    EXPECT_EQ(std::vector<int>(table.begin() + 100, table.begin() + 255), std::vector<int>(155, 200));
    EXPECT_EQ(table[255], 255);  // past the last point: the proportional line

    supportPoints(0, {0, 255}, {255, 0});
    table = interpolated(LUTInterpolationMode::Linear);
    // In linear mode the last point does count: entry 255 is its output, 0.
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(table[static_cast<std::size_t>(i)], 255 - i);
    }

    supportPoints(0, {10, 255}, {0, 0});
    table = interpolated(LUTInterpolationMode::Linear);
    // Inputs before the first point follow the proportional line, which for 8 bits to 8 bits is
    // the identity: 0 to 9 stay, and entry 10 takes the output of the first point.
    EXPECT_THAT(std::vector<int>(table.begin(), table.begin() + 11), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0));
}

TEST_F(LUTStage, OddSupportPointsStayInsideTheTable) {
    // Two points at one input, and points of a wider mapping.
    supportPoints(0, {0, 100, 100, 1023}, {0, 50, 200, 255});
    // Two points at one input make a segment of zero width, for which no slope exists, and the
    // point at 1023 lies far beyond the 256 entries. No particular curve is expected, just a full
    // table with values in range, in every mode.
    for (const LUTInterpolationMode mode :
         {LUTInterpolationMode::Threshold, LUTInterpolationMode::Linear, LUTInterpolationMode::Cubic}) {
        const std::vector<int> table = interpolated(mode);
        ASSERT_EQ(table.size(), 256u);
        for (const int value : table) {
            ASSERT_GE(value, 0);
            ASSERT_LE(value, 255);
        }
    }
}

TEST_F(LUTStage, CubicTablesWorkWithTwoPointsAndHoldOvershoots) {
    supportPoints(0, {0, 1023}, {0, 255});
    std::vector<int> table = interpolated(LUTInterpolationMode::Cubic, LUTMapping::k10To8);
    ASSERT_EQ(table.size(), 1024u);
    EXPECT_EQ(table[0], 0);
    // The straight line gives 255 * 512 / 1023 = 127.6; the tolerance allows either neighbour.
    EXPECT_NEAR(table[512], 128, 1);
    EXPECT_EQ(table[1023], 255);

    // The curve through these rises above 255 between the first two points, and would wrap.
    supportPoints(0, {0, 100, 200, 1023}, {0, 255, 255, 0});
    table = interpolated(LUTInterpolationMode::Cubic, LUTMapping::k10To8);
    // Input 150 lies between two points that both output 255, where the smooth curve bulges above
    // them and is held at the limit.
    EXPECT_EQ(table[150], 255);
    for (const int value : table) {
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 255);
    }
}

// Adds file import to the stage fixture, always into LUT 1. The constructor enables the LUTs in
// interpolated mode and empties the log, so that a test sees the messages of its own imports only.
class LUTImport : public LUTStage {
protected:
    LUTImport() {
        operation(LUTOperationsEntry::LUTEnable).propWriteI(1);
        operation(LUTOperationsEntry::LUTMode).propWriteI(LUTMode::Interpolated);
        log.take();
    }

    // Writes the contents to a file, enters its path and returns the result code of the import.
    // The stream is a temporary that closes at the end of its statement, before the stage opens
    // the file. Binary mode keeps the line ends exactly as the test gives them.
    int import(const std::string& fileName, const std::string& contents) {
        const std::string path = (test::testHome() / fileName).string();
        std::ofstream(path, std::ios::binary) << contents;
        lut(1, LUTEntry::FileName).propWriteS(path);
        return stage.FileImport({lut(1, LUTEntry::Import), {}});
    }
    std::vector<int> values(LUTEntry entry) const {
        std::vector<int> all;
        lut(1, entry).propReadIVector(all);
        return all;
    }
};

TEST_F(LUTImport, ReadsSupportPointsWithEitherSeparatorAndLineEnd) {
    // Blank lines and empty fields are skipped, so the last line reads as 255, 255, 7, of which
    // the first two form the point and the 7 is ignored. The extension may be in capitals.
    EXPECT_EQ(import("points.CSV", "0;0\r\n\r\n128,200\r\n;;255;;255;7\n"), 0);
    // The count grows from the default of 2 to the number of points read.
    EXPECT_EQ(lut(1, LUTEntry::ValueCount).propReadI(), 3);
    EXPECT_THAT(values(LUTEntry::InputValues), ElementsAre(0, 128, 255));
    EXPECT_THAT(values(LUTEntry::OutputValues), ElementsAre(0, 200, 255));
    EXPECT_EQ(log.take(), "");
}

TEST_F(LUTImport, ABadFileLeavesThePointsAsTheyWere) {
    struct Case {
        std::string name, contents;
        int result;
        std::string message;
    };
    // Each case fails for its own reason: a line with a single value, valid contents under another
    // extension, an output the property refuses, no contents at all, and lines with nothing but
    // separators.
    const Case cases[] = {
        {"short.csv", "0;0\n5\n255;255\n", -2035, "Strange line in file detected: 5(not enough data)"},
        {"points.txt", "0;0\n255;255\n", -2112, "Invalid file type"},
        {"refused.csv", "0;0\n255;9999\n", -2017, "ERROR while importing LUT file(exception:"},
        {"empty.csv", "", -2035, "No values found in file"},
        {"separators.csv", ";;\r\n\n,\n", -2035, "No values found in file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(import(c.name, c.contents), c.result) << c.name;
        EXPECT_THAT(log.take(), HasSubstr(c.message)) << c.name;
        // The default points (0, 255) and (255, 0) must survive. All cases share one LUT, so a
        // partly applied import would show here as well.
        EXPECT_EQ(lut(1, LUTEntry::ValueCount).propReadI(), 2) << c.name;
        EXPECT_THAT(values(LUTEntry::InputValues), ElementsAre(0, 255)) << c.name;
        EXPECT_THAT(values(LUTEntry::OutputValues), ElementsAre(255, 0)) << c.name;
    }
    // These two bypass the helper, which always creates the file it names: one path has no file
    // behind it, the other is empty.
    lut(1, LUTEntry::FileName).propWriteS((test::testHome() / "missing.csv").string());
    EXPECT_EQ(stage.FileImport({lut(1, LUTEntry::Import), {}}), -2129);
    EXPECT_THAT(log.take(), HasSubstr("ERROR! Failed to open file"));
    lut(1, LUTEntry::FileName).propWriteS("");
    EXPECT_EQ(stage.FileImport({lut(1, LUTEntry::Import), {}}), -2112);
    EXPECT_THAT(log.take(), HasSubstr("ERROR! Not input file name specified."));
}

TEST_F(LUTImport, DirectValuesTakeOneValueALineUpToTheTableSize) {
    operation(LUTOperationsEntry::LUTMode).propWriteI(LUTMode::Direct);
    std::string contents;
    // 300 lines, more than the table can hold: 255 down to 0 in the first 256, then zeros that
    // must be dropped.
    for (int i = 0; i < 300; ++i) {
        contents += std::to_string(255 - std::min(i, 255)) + "\n";
    }
    EXPECT_EQ(import("direct.csv", contents), 0);
    const std::vector<int> direct = values(LUTEntry::DirectValues);
    ASSERT_EQ(direct.size(), 256u);
    EXPECT_EQ(direct[0], 255);
    EXPECT_EQ(direct[255], 0);

    // A last line without its end counts as a line; the values after the imported ones stay.
    EXPECT_EQ(import("short.csv", "3\r\n\r\n;4;\r\n5"), 0);
    const std::vector<int> again = values(LUTEntry::DirectValues);
    ASSERT_EQ(again.size(), 256u);
    // The short file replaces entries 0 to 2, skipping its blank line and the stray separators.
    // Entry 3 is still 255 - 3 = 252 from the first import.
    EXPECT_THAT(std::vector<int>(again.begin(), again.begin() + 4), ElementsAre(3, 4, 5, 252));

    // Nothing to take is no import.
    EXPECT_EQ(import("empty.csv", ""), -2035);
    EXPECT_THAT(log.take(), HasSubstr("No values found in file"));
    // A failed import must leave the earlier values in place.
    EXPECT_EQ(values(LUTEntry::DirectValues), again);

    // A gamma table is calculated from its parameters and has no values to import, so even a
    // readable file is refused.
    operation(LUTOperationsEntry::LUTMode).propWriteI(LUTMode::Gamma);
    EXPECT_EQ(import("any.csv", "1\n"), -2136);
    EXPECT_THAT(log.take(), HasSubstr("LUT mode Gamma does not support file imports."));
}

}  // namespace
}  // namespace ox
