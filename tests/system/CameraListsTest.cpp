/*
 * Plugs a simulated camera in, enumerates, opens it by serial number and then looks up entries by
 * path below the opened driver data. Most tests share a fixture that has done this before the body
 * runs; the feature-file test and the colour tests do it themselves, because a file or a camera
 * type must be settled first. Register tests work from both ends: they write and read through the
 * entries, and set or inspect the simulated chip directly, so an entry that merely echoes its
 * input is caught.
 */
#include <filesystem>
#include <fstream>

#include "tests/support/TestHome.h"
#include "tests/system/ModuleTesting.h"

namespace oxsphere::test {
namespace {

constexpr std::uint16_t kShutterWidth = 0x0B;  // of the MT9V033

// Only an answer of 0 counts as accepted. Any other answer reads as a refusal, whatever its cause,
// so a refusal means little unless a neighbouring value is accepted.
bool accepts(const Component& property, std::int64_t value) {
    ox::ValueSlot slot{.i64 = value};
    const ox::ValueArray values{ox::ValueType::Int64, 1, &slot};
    return ox::phCheckValue(property.handle(), &values, 0, ox::WriteMode::Values, nullptr, 0) == 0;
}

class CameraListsTest : public ModuleTest {
protected:
    // The order matters: the camera must be plugged in to be enumerated, and enumerated before it
    // is opened. A failed ASSERT here makes the framework skip the test body, so the tests can use
    // camera and driverData unchecked.
    void SetUp() override {
        camera = &plug({.type = 0x40BC, .serial = "KS000201"});
        ASSERT_EQ(enumerate(), 1);
        driverData = open("KS000201");
        ASSERT_NE(driver, ox::kInvalidHandle);
    }

    ox::sim::Camera* camera = nullptr;
    Component driverData;
};

TEST_F(CameraListsTest, AFreshInstanceHasTheDefaultTransferSettings) {
    struct Expected {
        const char* path;
        const char* value;
        bool hidden;
    };
    const Expected defaults[] = {
        {"System/Camera/FrameResetMode", "Off", true},
        {"System/Camera/TransferSize", "2048KB", false},
        {"System/Camera/HeaderMode", "Off", true},
        {"System/Camera/FooterMode", "Long(512B)", false},
        {"System/Camera/FooterCheckEnable", "On", false},
        {"System/Camera/PipelineFillLevel", "15", true},
        {"System/PowerMode", "On", false},
    };
    // EXPECT rather than ASSERT, so one wrong default does not hide the rows after it; the path
    // says which row failed.
    for (const Expected& each : defaults) {
        const Component property = at(driverData, each.path);
        EXPECT_EQ(property.valueText(), each.value) << each.path;
        EXPECT_EQ(property.isHidden(), each.hidden) << each.path;
    }
    EXPECT_FALSE(driverData.find("System/Camera/RequestDelay_ms")) << "only with the production-test features";
}

TEST_F(CameraListsTest, TransferSizeStaysWithinItsBlockSizes) {
    const Component transferSize = at(driverData, "System/Camera/TransferSize");
    // Both ends are probed from either side: 8192 is refused and 16384 taken, 2097152 (2048 *
    // 1024, the default 2048KB) is taken and its double refused.
    EXPECT_FALSE(accepts(transferSize, 8192));
    EXPECT_TRUE(accepts(transferSize, 16384));
    EXPECT_TRUE(accepts(transferSize, 2097152));
    EXPECT_FALSE(accepts(transferSize, 4194304));
    // The text carries a unit but the integer is in bytes: 64 * 1024 = 65536.
    EXPECT_EQ(transferSize.writeTexts({"64KB"}), 0);
    EXPECT_EQ(transferSize.readInt(), 65536);
}

TEST_F(CameraListsTest, TheInformationListDescribesTheArrivedCamera) {
    const Component info = at(driverData, "Info/Camera");
    EXPECT_EQ(at(info, "SensorXRes").readInt(), 752);
    EXPECT_EQ(at(info, "SensorYRes").readInt(), 480);
    EXPECT_EQ(at(info, "SensorType").valueText(), "CMOS");
    EXPECT_EQ(at(info, "SensorColorMode").valueText(), "Grey");
    EXPECT_EQ(at(info, "SensorFPGAVersion").readInt(), 90);
    EXPECT_TRUE(at(info, "SensorColorPattern").isHidden());
    EXPECT_FALSE(driverData.find("Info/Diagnostics")) << "without a feature file";
}

TEST_F(CameraListsTest, ChoosingARegisterReadsItAndWritingChangesTheChip) {
    const Component info = at(driverData, "Info/Camera");
    // The value must be in the chip before the address is chosen, as choosing it triggers the
    // read. The address goes in as decimal text, so 0x0B is written as "11".
    camera->forceSensorRegister(kShutterWidth, 0x0123);
    ASSERT_EQ(at(info, "!SensorRegAddr").writeTexts({std::to_string(kShutterWidth)}), 0);
    EXPECT_EQ(at(info, "!SensorRegData").readInt(), 0x0123) << "read as soon as the address is chosen";
    EXPECT_EQ(at(info, "!SensorRegDataReadback").readInt(), 0x0123);
}

TEST_F(CameraListsTest, RegisterWritesGoToTheChipButNeverToAddressZero) {
    const Component info = at(driverData, "Info/Camera");
    ASSERT_EQ(at(info, "!SensorRegAddr").writeTexts({std::to_string(kShutterWidth)}), 0);
    ASSERT_EQ(at(info, "!SensorRegData").writeTexts({"0x0155"}), 0);
    EXPECT_EQ(call(at(info, "!Write@v")), 0);
    EXPECT_EQ(camera->sensorRegister(kShutterWidth), 0x0155);
    EXPECT_EQ(at(info, "!SensorRegDataReadback").readInt(), 0x0155);

    // Taken before the write attempt, as the value that must survive it. The command still answers
    // 0 for address zero, so only the register shows that nothing was written.
    const std::uint16_t chipVersion = camera->sensorRegister(0);
    ASSERT_EQ(at(info, "!SensorRegAddr").writeTexts({"0"}), 0);
    ASSERT_EQ(at(info, "!SensorRegData").writeTexts({"0x0042"}), 0);
    EXPECT_EQ(call(at(info, "!Write@v")), 0);
    EXPECT_EQ(camera->sensorRegister(0), chipVersion);
    EXPECT_EQ(at(info, "!SensorRegDataReadback").readInt(), chipVersion) << "the read-back is refreshed";
}

TEST_F(CameraListsTest, TheDebugCommandReachesTheSensorBoard) {
    const Component info = at(driverData, "Info/Camera");
    // The command lacks its subaddress and data, so both the error code and the reply text can be
    // checked.
    ASSERT_EQ(at(info, "!DebugCmd").writeTexts({"w 0x90"}), 0);
    EXPECT_EQ(call(at(info, "!DebugCmdWrite@i")), -2108);
    EXPECT_EQ(at(info, "!DebugCmdReply").valueText(), "Err: Short cmd: w addr subaddr data");
}

TEST_F(CameraListsTest, TheRegisterEntriesRestWhileTheCameraIsAway) {
    const Component info = at(driverData, "Info/Camera");
    // A non-zero value, so that the zeros expected below cannot have come from the chip.
    camera->forceSensorRegister(kShutterWidth, 0x0077);
    camera->unplug();
    ox::sim::settle();
    ASSERT_NE(at(driverData, "Info/State").valueText(), "Present");
    ASSERT_EQ(at(info, "!SensorRegAddr").writeTexts({std::to_string(kShutterWidth)}), 0);
    EXPECT_EQ(at(info, "!SensorRegData").readInt(), 0);
    EXPECT_EQ(at(info, "!SensorRegDataReadback").readInt(), 0);
}

int levelOf(const Component& component) {
    const ox::TaggedValue id = ox::TaggedValue::ofInt(static_cast<int>(ox::CompParam::Level));
    ox::TaggedValue level;
    // EXPECT, because a fatal assertion cannot be used in a function that returns a value.
    EXPECT_EQ(ox::phGetCompInfo(component.handle(), ox::CompInfo::Parameter, &id, 1, &level, 1), 0);
    return level.value.i;
}

TEST_F(ModuleTest, TheFeatureFileBringsItsDiagnosticsIntoTheInformationList) {
    const std::filesystem::path folder = ox::test::testHome() / "documents/KORVANTIS/oxSPHERE capture";
    std::filesystem::create_directories(folder);
    // The unnamed stream is destroyed at the end of this statement, so the file is complete and
    // closed before the camera is plugged in and opened.
    std::ofstream(folder / "features.xml") << R"(<PropList name="Features">
  <PropList name="oxKestrel">
    <PropList name="Diagnostics">
      <Property name="SelfTest" type="int"><Value>7</Value></Property>
    </PropList>
  </PropList>
</PropList>
)";
    plug({.type = 0x40BC, .serial = "KS000202"});
    ASSERT_EQ(enumerate(), 1);
    const Component driverData = open("KS000202");
    const Component diagnostics = at(driverData, "Info/Diagnostics");
    // Compares the low 16 bits of the handle only; the upper half is masked off.
    EXPECT_EQ((diagnostics.handle() & 0xFFFF), 11u);
    EXPECT_EQ(at(diagnostics, "SelfTest").readInt(), 7);
    EXPECT_EQ(levelOf(diagnostics), 2);
    EXPECT_EQ(levelOf(at(diagnostics, "SelfTest")), 2);
}

// The colour features of the settings follow the sensor that has arrived: a grey one hides them.
class ColourFeatures : public ModuleTest, public ::testing::WithParamInterface<std::pair<std::uint16_t, bool>> {};

TEST_P(ColourFeatures, FollowTheSensorOnceItHasArrived) {
    const auto [type, colour] = GetParam();
    plug({.type = type, .serial = "KS000203"});
    ASSERT_EQ(enumerate(), 1);
    const Component driverData = open("KS000203");
    for (const char* feature : {"WhiteBalance", "BayerConversionMode", "WhiteBalanceCalibration", "Filter"}) {
        const std::string path = std::string("ImagingSubsystem/Setting/Base/ImageProcessing/") + feature;
        // The flag is inverted: 0x40BC comes with colour false, so isHidden() must be true, while
        // 0x40BD must show all four features.
        EXPECT_EQ(at(driverData, path).isHidden(), !colour) << feature;
    }
}

// Both outcomes are needed: with one sensor alone, entries whose visibility never changed could
// pass.
INSTANTIATE_TEST_SUITE_P(GreyAndColour, ColourFeatures,
                         ::testing::Values(std::pair<std::uint16_t, bool>{0x40BC, false},
                                           std::pair<std::uint16_t, bool>{0x40BD, true}));

}  // namespace
}  // namespace oxsphere::test
