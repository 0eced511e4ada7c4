// A settings file edited by hand into a derivation that cannot be rebuilt costs none of the settings that are there.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/DebugCapture.h"
#include "tests/support/TestHome.h"
#include "tests/system/ModuleTesting.h"
#include "tests/system/VerboseDeviceLog.h"

namespace oxsphere::test {
namespace {

using ::testing::HasSubstr;

constexpr const char* kCamera = "KS000701";
constexpr const char* kSelector = "ImagingSubsystem/ImageRequestCtrl/Base/Setting";
// The search strings must match the saved file byte for byte, line breaks included, or the test
// stops at its check of the find. This one is only the opening tag, so whatever is put after it
// lands inside Base.
constexpr const char* kBaseEntry = "<HierarchyEntry name=\"Base\">\n";
constexpr const char* kEntryA = "<HierarchyEntry name=\"A\">\n</HierarchyEntry>\n";
// Base stays open at the end of this text, because its closing tag comes later in the file. A
// replacement has to leave one entry open as well, or the XML no longer balances.
constexpr const char* kBaseAndA = "<HierarchyEntry name=\"Base\">\n<HierarchyEntry name=\"A\">\n</HierarchyEntry>\n";

std::string contentOf(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A hand's edit of the table that the module wrote: `find` becomes `replacement`.
struct Damage {
    // Serves as the test's name and as part of the file name, so it must be unique and made of
    // letters, digits or underscores.
    const char* label;
    const char* find;
    const char* replacement;
    const char* reason;  // what the log names
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.label;
}

class DamagedHierarchy : public ModuleTest, public ::testing::WithParamInterface<Damage> {
protected:
    VerboseDeviceLog verbose;
    ox::test::DebugCapture debug;
};

// The file is saved with A at 12000, then the live tree is moved away from it: A goes to 15000 and
// C is added. After the load, 12000 shows that values were still taken from the file, while C
// surviving shows that the tree was not replaced.
TEST_P(DamagedHierarchy, KeepsEverySettingAndTheSelection) {
    const Damage damage = GetParam();
    plug({.type = 0x40BC, .serial = kCamera});
    ASSERT_EQ(enumerate(), 1);
    const Component driverData = open(kCamera);
    ASSERT_EQ(call(at(driverData, "Methods/CreateSetting@iss"),
                   {ox::TaggedValue::ofText("A"), ox::TaggedValue::ofText("Base")}),
              0);
    const Component selector = at(driverData, kSelector);
    ASSERT_EQ(selector.writeTexts({"A"}), 0);
    const Component exposure = at(driverData, "ImagingSubsystem/Setting/A/Camera/Expose_us");
    ASSERT_EQ(exposure.writeTexts({"12000"}), 0);

    const std::string file = (ox::test::testHome() / (std::string("damaged-") + damage.label + ".xml")).string();
    // Saving and loading take the same argument list, so one helper serves both.
    const auto settingsCall = [&](const char* method) {
        return call(at(driverData, method),
                    {ox::TaggedValue::ofText(file.c_str()), ox::TaggedValue::ofInt(0), ox::TaggedValue::ofInt(1)});
    };
    ASSERT_EQ(settingsCall("Methods/SaveSettings@isii"), 0);
    std::string content = contentOf(file);
    const std::size_t edited = content.find(damage.find);
    ASSERT_NE(edited, std::string::npos) << content;
    content.replace(edited, std::string(damage.find).size(), damage.replacement);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(file, std::ios::trunc) << content;
    ASSERT_EQ(exposure.writeTexts({"15000"}), 0);
    // One the file does not know of.
    ASSERT_EQ(
        call(at(driverData, "Methods/CreateSetting@iss"), {ox::TaggedValue::ofText("C"), ox::TaggedValue::ofText("A")}),
        0);
    debug.take();

    // Loaded without the derivation, as one that cannot be read: into the settings that are there.
    EXPECT_EQ(settingsCall("Methods/LoadSettings@isii"), 0);
    ASSERT_TRUE(driverData.find("ImagingSubsystem/Setting/A")) << "the setting A is gone";
    ASSERT_TRUE(driverData.find("ImagingSubsystem/Setting/C")) << "the setting C is gone";
    EXPECT_EQ(at(driverData, "ImagingSubsystem/Setting/C/BasedOn").valueText(), "A");
    EXPECT_EQ(at(driverData, "ImagingSubsystem/Setting/A/BasedOn").valueText(), "Base");
    EXPECT_EQ(at(driverData, "ImagingSubsystem/Setting/A/Camera/Expose_us").readInt(), 12000);
    EXPECT_EQ(selector.valueText(), "A");
    EXPECT_THAT(debug.text(), HasSubstr("hierarchy of " + file + " cannot be rebuilt: " + damage.reason));
    EXPECT_EQ(captureOne(driverData), 0);
}

// The first case puts a nameless entry at the start of Base. The second moves A in front of Base,
// whose original closing tag still closes it. The third repeats A beside itself under the same
// parent.
INSTANTIATE_TEST_SUITE_P(
    Edits, DamagedHierarchy,
    ::testing::Values(
        Damage{"NamelessEntry", kBaseEntry,
               "<HierarchyEntry name=\"Base\">\n<HierarchyEntry name=\"\">\n</HierarchyEntry>\n",
               "a setting without a name"},
        Damage{"EntryOutsideBase", kBaseAndA,
               "<HierarchyEntry name=\"A\">\n</HierarchyEntry>\n<HierarchyEntry name=\"Base\">\n",
               "A is not derived from Base"},
        Damage{"NameTwice", kEntryA,
               "<HierarchyEntry name=\"A\">\n</HierarchyEntry>\n<HierarchyEntry name=\"A\">\n</HierarchyEntry>\n",
               "A is named more than once"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace oxsphere::test
