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

}  // namespace
}  // namespace oxsphere::test
