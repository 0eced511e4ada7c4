// What the device feature file may do to a camera when the file is in order, and what it must not do when it
// is not.
#include <filesystem>
#include <fstream>

#include "tests/support/TestHome.h"
#include "tests/system/ModuleTesting.h"

namespace oxsphere::test {
namespace {

class FeatureFileTest : public ModuleTest {
protected:
    void TearDown() override {
        std::filesystem::remove(featuresFile());
        ModuleTest::TearDown();
    }

    static std::filesystem::path featuresFile() {
        return ox::test::testHome() / "documents/KORVANTIS/oxSPHERE capture/features.xml";
    }
    static std::string featuresOf(const std::string& switches) {
        return R"(<PropList name="Features"><PropList name="oxKestrel">)" + switches + "</PropList></PropList>";
    }
    static void writeFeatures(const std::string& content) {
        std::filesystem::create_directories(featuresFile().parent_path());
        std::ofstream(featuresFile()) << content;
    }

    // Stores one user-data entry of that name in the camera.
    void storeUserData(const std::string& serial, const std::string& name) {
        const Component userData = at(device(serial), "UserData");
        ASSERT_EQ(call(at(userData, "CreateUserDataEntry@i")), 0);
        ASSERT_EQ(at(userData, "Entries/Entry0/Name").writeTexts({name}), 0);
        ASSERT_EQ(call(at(userData, "WriteUserDataToHardware@i")), 0);
    }
    // Enumerates afresh, so that the device objects are built again and read the feature file.
    int enumerateAgain() {
        EXPECT_EQ(module().enumClose(), 0);
        return enumerate();
    }
};

constexpr const char* kClearUserData = R"(<Property name="ClearUserData" type="int"><Value>1</Value></Property>)";

TEST_F(FeatureFileTest, AFileThatCannotBeReadErasesNoUserData) {
    const std::string clearing = featuresOf(kClearUserData);
    // A switch of the wrong kind, read after the one that erases, or a file cut short.
    const std::string damaged[] = {
        featuresOf(
            std::string(kClearUserData) +
            R"(<Property name="ShowAllowUnrecommendedFeaturesProperty" type="string"><Value>yes</Value></Property>)"),
        featuresOf(
            std::string(kClearUserData) +
            R"(<Property name="CreateProductionTestRelatedFeatures" type="double"><Value>1.5</Value></Property>)"),
        featuresOf(std::string(kClearUserData) + R"(<PropList name="I2CUnblockedWriteAddresses"/>)"),
        clearing.substr(0, clearing.size() - 12),  // cut short
    };
    plug({.type = 0x40BC, .serial = "KS000301"});
    ASSERT_EQ(enumerate(), 1);
    storeUserData("KS000301", "owner");
    for (const std::string& bad : damaged) {
        SCOPED_TRACE(bad);
        writeFeatures(bad);
        enumerateAgain();
        EXPECT_FALSE(devices.get().find("KS000301")) << "the file is refused, and the camera with it";
        std::filesystem::remove(featuresFile());
        ASSERT_EQ(enumerateAgain(), 1);
        const std::optional<Component> entry = device("KS000301").find("UserData/Entries/Entry0/Name");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->valueText(), "owner");
    }

    // A file in order still erases them.
    writeFeatures(clearing);
    ASSERT_EQ(enumerateAgain(), 1);
    std::filesystem::remove(featuresFile());
    ASSERT_EQ(enumerateAgain(), 1);
    EXPECT_FALSE(device("KS000301").find("UserData/Entries/Entry0"));
}

// A bit file of the user's that cannot be read is passed over for the module's own; one that is cut short stops
// the camera from being opened with it.
TEST_F(FeatureFileTest, ACustomBitFileIsUsedOnlyWhenWhole) {
    writeFeatures(
        featuresOf(R"(<Property name="RegisterCustomFPGAFileNameProperty" type="string"><Value></Value></Property>)"));
    ox::sim::Camera& camera = plug({.type = 0x40BC, .serial = "KS000302"});
    ASSERT_EQ(enumerate(), 1);
    const std::filesystem::path folder = ox::test::testHome() / "bitfiles";
    std::filesystem::create_directories(folder / "folder.bit");
    const std::vector<std::uint8_t> whole = ox::sim::makeBitFile(200);
    const auto write = [&](const char* name, std::size_t size) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(size));
    };
    write("empty.bit", 0);
    write("cut.bit", whole.size() - 50);
    write("whole.bit", whole.size());
    const struct {
        const char* name;
        bool opens;
        bool sentAsBitstream;  // else the module's own configuration was sent
    } cases[] = {
        {"folder.bit", true, false}, {"empty.bit", true, false}, {"missing.bit", true, false},
        {"cut.bit", false, false},   {"whole.bit", true, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        ASSERT_EQ(at(device("KS000302"), "CustomFPGAFileName").writeTexts({(folder / each.name).string()}), 0);
        std::uint32_t handle = ox::kInvalidHandle;
        const int result = module().init(device("KS000302").handle(), &handle);
        if (!each.opens) {
            EXPECT_NE(result, 0);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(at(Component(handle), "Info/State").valueText(), "Present");
        EXPECT_EQ(camera.fpgaBitstream().size() == 200, each.sentAsBitstream) << camera.fpgaBitstream().size();
        EXPECT_EQ(module().close(handle), 0);
    }
}

}  // namespace
}  // namespace oxsphere::test
