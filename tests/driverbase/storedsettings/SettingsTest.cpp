#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "driverbase/settings/SettingHierarchy.h"
#include "foundation/PropertyErrors.h"
#include "platform/os/Files.h"
#include "platform/os/Registry.h"
#include "platform/properties/PropHandling.h"
#include "tests/driverbase/DriverTesting.h"
#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

// Where a setting goes: an XML file in the test's folder, or the user's native store.
struct Store {
    const char* label;
    std::uint32_t flags;

    std::string name(const std::string& base) const {
        return flags == StorageFlag::Native ? base : (testHome() / (base + ".xml")).string();
    }
};

class Settings : public ::testing::TestWithParam<Store> {
public:
    static CCompAccess setting(TestDriver& driver, const std::string& name) {
        return driver.GetLists().settings.findChild(name);
    }
    static CCompAccess gain(TestDriver& driver, const std::string& name) {
        return find(setting(driver, name), "RequestInfo/Gain_dB");
    }
    std::string name(const char* base) const { return GetParam().name(base + std::string(GetParam().label)); }
    std::uint32_t flags() const { return GetParam().flags; }
};

TEST_P(Settings, DerivedSettingsSurviveSaveAndLoad) {
    const std::string stored = name("Derived");
    {
        DriverFixture saving;
        TestDriver& driver = saving.driver;
        driver.createSettingFromBase("A", "Base");
        driver.createSettingFromBase("B", "A");
        gain(driver, "A").propWriteI(1);
        gain(driver, "Base").propWriteI(0);
        ASSERT_EQ(driver.SaveSettings(stored, flags(), StorageScope::User), Result::Ok);
    }
    DriverFixture loading;
    TestDriver& driver = loading.driver;
    driver.createSettingFromBase("C", "Base");
    const CCompAccess selector = driver.control()[RequestControlEntry::Setting];
    selector.propWriteI(static_cast<int>(setting(driver, "C").hObj()));

    ASSERT_EQ(driver.LoadSettings(stored, flags(), StorageScope::User, true), Result::Ok);
    EXPECT_EQ(entryNames(driver.GetLists().settings), (std::vector<std::string>{"Base", "A", "B"}));
    EXPECT_EQ(text(setting(driver, "A"), "BasedOn"), "Base");
    EXPECT_EQ(text(setting(driver, "B"), "BasedOn"), "A");
    EXPECT_EQ(gain(driver, "A").propReadI(), 1);
    EXPECT_EQ(gain(driver, "B").propReadI(), 1);  // follows A
    // "C" is gone: its request control falls back on "Base", and the dictionaries know only what exists.
    EXPECT_EQ(selector.propReadFormatted(), "Base");
    TranslationDict names;
    selector.propGetTranslationDict(names);
    EXPECT_EQ(names.size(), 3U);
    const int number = driver.ImageRequestSingle(0);
    EXPECT_EQ(driver.ImageRequestWaitFor(5000, 0), number);
}

TEST_P(Settings, ABadOrMissingSettingChangesNothing) {
    DriverFixture fixture;
    TestDriver& driver = fixture.driver;
    driver.createSettingFromBase("C", "Base");
    gain(driver, "C").propWriteI(1);

    EXPECT_LT(driver.LoadSettings(name("Missing"), flags(), StorageScope::User, true), 0);

    const std::string bad = name("Bad");
    if (flags() == StorageFlag::Native) {
        ASSERT_EQ(driver.SaveSettings(bad, flags(), StorageScope::User), Result::Ok);
        const std::string key = "Software\\KORVANTIS\\Settings\\" + bad;
        os::RegistryKey opened;
        ASSERT_EQ(os::RegistryKey::currentUser().open(key, opened), os::kErrorSuccess);
        ASSERT_EQ(opened.setValue("Content", os::RegistryValueType::Binary, "<PropList"), os::kErrorSuccess);
    } else {
        std::ofstream(bad) << "<PropList name=";
    }
    EXPECT_EQ(driver.LoadSettings(bad, flags(), StorageScope::User, true), PropError::InvalidFileContent);
    EXPECT_EQ(entryNames(driver.GetLists().settings), (std::vector<std::string>{"Base", "C"}));
    EXPECT_EQ(gain(driver, "C").propReadI(), 1);
}

TEST_P(Settings, SavingOnlyTheBaseSettingStoresTheValues) {
    const std::string stored = name("OnlyBase");
    {
        DriverFixture saving;
        gain(saving.driver, "Base").propWriteI(1);
        ASSERT_EQ(saving.driver.SaveSettings(stored, flags(), StorageScope::User), Result::Ok);
    }
    DriverFixture loading;
    ASSERT_EQ(loading.driver.LoadSettings(stored, flags(), StorageScope::User, false), Result::Ok);
    EXPECT_EQ(gain(loading.driver, "Base").propReadI(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothStores, Settings,
                         ::testing::Values(Store{"Xml", StorageFlag::XmlFile}, Store{"Native", StorageFlag::Native}),
                         [](const auto& info) { return std::string(info.param.label); });

// Keys added by hand below the stored hierarchy of the setting "A" based on "Base": one that names no setting,
// and one that names "A" a second time.
struct AddedKey {
    const char* label;
    const char* path;  // below the key of "Base"
};

void PrintTo(const AddedKey& key, std::ostream* out) {
    *out << key.label;
}

class DamagedRegistryHierarchy : public ::testing::TestWithParam<AddedKey> {};

TEST_P(DamagedRegistryHierarchy, KeepsTheSettingsThatAreThere) {
    const std::string stored = std::string("DamagedKeys") + GetParam().label;
    DriverFixture fixture;
    TestDriver& driver = fixture.driver;
    driver.createSettingFromBase("A", "Base");
    Settings::gain(driver, "A").propWriteI(1);
    ASSERT_EQ(driver.SaveSettings(stored, StorageFlag::Native, StorageScope::User), Result::Ok);
    os::RegistryKey added;
    ASSERT_EQ(os::RegistryKey::currentUser().create(
                  "Software\\KORVANTIS\\Settings\\" + stored + "_SettingHierarchy\\Base\\" + GetParam().path, added),
              os::kErrorSuccess);
    Settings::gain(driver, "A").propWriteI(0);
    driver.createSettingFromBase("C", "A");
    const CCompAccess selector = driver.control()[RequestControlEntry::Setting];
    selector.propWriteI(static_cast<int>(Settings::setting(driver, "C").hObj()));

    EXPECT_EQ(driver.LoadSettings(stored, StorageFlag::Native, StorageScope::User, true), Result::Ok);
    EXPECT_EQ(selector.propReadFormatted(), "C");
    EXPECT_EQ(entryNames(driver.GetLists().settings), (std::vector<std::string>{"Base", "A", "C"}));
    EXPECT_EQ(Settings::gain(driver, "A").propReadI(), 1);
    EXPECT_TRUE(fixture.log.contains("The setting hierarchy of " + stored + " cannot be rebuilt"));
    phDeleteStoredSetting(stored.c_str(), StorageFlag::Native, StorageScope::User);
    SettingHierarchyProcessor(nullptr).deleteHierarchy(stored, StorageFlag::Native, StorageScope::User);
}

INSTANTIATE_TEST_SUITE_P(Keys, DamagedRegistryHierarchy,
                         ::testing::Values(AddedKey{"Nameless", "%"}, AddedKey{"NameTwice", "B\\A"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Files that are no settings: each load says so and changes nothing, and a save does not put a file in the
// place of a folder.
TEST(SettingsFile, AFolderOrAnEmptyOrCutFileIsRefused) {
    DriverFixture fixture;
    TestDriver& driver = fixture.driver;
    driver.createSettingFromBase("C", "Base");
    Settings::gain(driver, "C").propWriteI(3);
    const std::string folder = (testHome() / "folder.xml").string();
    std::filesystem::create_directories(folder);
    const std::string empty = (testHome() / "empty.xml").string();
    ASSERT_TRUE(os::replaceFile(empty, ""));
    const std::string whole = (testHome() / "whole.xml").string();
    ASSERT_EQ(driver.SaveSettings(whole, StorageFlag::XmlFile, StorageScope::User), Result::Ok);
    const std::string content = os::readFile(whole).value_or("");
    const std::string cut = (testHome() / "cut.xml").string();
    ASSERT_TRUE(os::replaceFile(cut, content.substr(0, content.find("</HierarchyTable>"))));
    Settings::gain(driver, "C").propWriteI(4);

    const struct {
        const std::string& file;
        int refusal;
    } kFiles[] = {
        {folder, ECantAccessData::kCode}, {empty, PropError::InvalidFileContent}, {cut, PropError::InvalidFileContent}};
    for (const auto& [file, refusal] : kFiles) {
        SCOPED_TRACE(file);
        EXPECT_EQ(driver.LoadSettings(file, StorageFlag::XmlFile, StorageScope::User, true), refusal);
        EXPECT_EQ(driver.LoadDocFile(file), refusal);
        EXPECT_EQ(entryNames(driver.GetLists().settings), (std::vector<std::string>{"Base", "C"}));
        EXPECT_EQ(Settings::gain(driver, "C").propReadI(), 4);
    }
    EXPECT_EQ(driver.SaveSettings(folder, StorageFlag::XmlFile, StorageScope::User), ECantAccessData::kCode);
    EXPECT_EQ(driver.SaveDocFile(folder), ECantAccessData::kCode);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(SystemSettings, AreStoredUnderTheirOwnName) {
    {
        DriverFixture saving;
        find(saving.driver.GetLists().system, "RequestCount").propWriteI(7);
        ASSERT_EQ(saving.driver.SaveSystem("Sys"), Result::Ok);
    }
    EXPECT_EQ(phCheckStoredSetting("Sys_SYS", StorageFlag::Native, StorageScope::User), PropError::None);
    DriverFixture loading;
    EXPECT_EQ(loading.driver.LoadSystem("Sys"), Result::Ok);
    EXPECT_EQ(loading.driver.GetRequestCount(), 7);
    EXPECT_LT(loading.driver.LoadSystem("NoSuchSystem"), 0);

    // The default name is the family's, and a new instance starts with what is stored under it.
    find(loading.driver.GetLists().system, "RequestCount").propWriteI(5);
    ASSERT_EQ(call(loading.driver.method("SaveSystemToDefault@i")), Result::Ok);
    EXPECT_EQ(phCheckStoredSetting("TestFamily_SYS", StorageFlag::Native, StorageScope::User), PropError::None);
    const DriverFixture again;
    EXPECT_EQ(find(again.driver.GetLists().system, "RequestCount").propReadI(), 5);
    phDeleteStoredSetting("TestFamily_SYS", StorageFlag::Native, StorageScope::User);
}

TEST(DocFiles, StoreTheTemplatesAndReportWhatFails) {
    DriverFixture fixture;
    TestDriver& driver = fixture.driver;
    const std::string stored = (testHome() / "templates.xml").string();
    ASSERT_EQ(driver.SaveDocFile(stored), Result::Ok);
    EXPECT_TRUE(std::filesystem::exists(stored));
    EXPECT_EQ(driver.LoadDocFile(stored), Result::Ok);

    // A file that is not there is no error worth a line; one that cannot be read or written is.
    EXPECT_EQ(driver.LoadDocFile((testHome() / "none.xml").string()), ECantAccessData::kCode);
    EXPECT_FALSE(fixture.log.contains("Failed to load doc file"));
    const std::string bad = (testHome() / "bad.xml").string();
    std::ofstream(bad) << "<PropList name=";
    EXPECT_EQ(driver.LoadDocFile(bad), PropError::InvalidFileContent);
    EXPECT_TRUE(fixture.log.contains("Failed to load doc file from " + bad));
    EXPECT_LT(driver.SaveDocFile((testHome() / "no/such/folder/templates.xml").string()), 0);
    EXPECT_TRUE(fixture.log.contains("Failed to store doc file to"));
}

TEST(AutoLoad, SkipsWhenTheDeviceSaysNoLoad) {
    DriverFixture fixture(DeviceOptions{.loadSettings = 1});
    fixture.driver.AutoLoadSettings();
    EXPECT_EQ(find(fixture.driver.GetInfoListHandle(), "LoadedSettings").propReadS(), "none");
    EXPECT_TRUE(fixture.log.contains("No settings restored. Using Driver default."));
}

TEST(AutoLoad, TakesTheMostSpecificStoredSetting) {
    DriverFixture fixture;
    TestDriver& driver = fixture.driver;
    driver.AutoLoadSettings();
    EXPECT_EQ(find(driver.GetInfoListHandle(), "LoadedSettings").propReadS(), "none");
    EXPECT_TRUE(fixture.log.contains("No settings found. Using Driver default."));

    const std::string product = find(fixture.device.GetDeviceListHandle(), "Product").propReadS();
    ASSERT_EQ(driver.SaveSettings("TestFamily", StorageFlag::Native, StorageScope::Machine), Result::Ok);
    ASSERT_EQ(driver.SaveSettings(product, StorageFlag::Native, StorageScope::User), Result::Ok);
    driver.AutoLoadSettings();
    EXPECT_EQ(find(driver.GetInfoListHandle(), "LoadedSettings").propReadS(), product);
    EXPECT_TRUE(fixture.log.contains("Product specific setting with user scope restored(" + product + ")"));
    // The stores outlive the test: leave them as they were found.
    phDeleteStoredSetting("TestFamily", StorageFlag::Native, StorageScope::Machine);
    phDeleteStoredSetting(product.c_str(), StorageFlag::Native, StorageScope::User);
}

CCompAccess baseGain(TestDriver& driver) {
    return Settings::gain(driver, "Base");
}

TEST(DefaultSettings, SavingTheDefaultDropsTheDeviceSpecificSetting) {
    DriverFixture fixture;
    TestDriver& driver = fixture.driver;
    const std::string serial = find(fixture.device.GetDeviceListHandle(), "Serial").propReadS();
    baseGain(driver).propWriteI(1);
    ASSERT_EQ(driver.SaveSettings(serial, StorageFlag::Native, StorageScope::User), Result::Ok);
    baseGain(driver).propWriteI(0);

    EXPECT_EQ(call(driver.method("SaveSettingsToDefault@i")), Result::Ok);
    EXPECT_NE(phCheckStoredSetting(serial.c_str(), StorageFlag::Native, StorageScope::User), PropError::None);
    EXPECT_EQ(phCheckStoredSetting("TestFamily", StorageFlag::Native, StorageScope::User), PropError::None);
    // The automatic load now falls back on the family's setting.
    baseGain(driver).propWriteI(1);
    driver.AutoLoadSettings();
    EXPECT_EQ(find(driver.GetInfoListHandle(), "LoadedSettings").propReadS(), "TestFamily");
    EXPECT_EQ(baseGain(driver).propReadI(), 0);
    baseGain(driver).propWriteI(1);
    EXPECT_EQ(call(driver.method("LoadSettingsFromDefault@i")), Result::Ok);
    EXPECT_EQ(baseGain(driver).propReadI(), 0);
    phDeleteStoredSetting("TestFamily", StorageFlag::Native, StorageScope::User);
}

TEST(DefaultSettings, TheSystemDefaultIsLoadedByTheNextDriver) {
    {
        DriverFixture saving;
        find(saving.driver.GetLists().system, "RequestCount").propWriteI(7);
        EXPECT_EQ(call(saving.driver.method("SaveSystemToDefault@i")), Result::Ok);
    }
    EXPECT_EQ(phCheckStoredSetting("TestFamily_SYS", StorageFlag::Native, StorageScope::User), PropError::None);
    // A new driver loads it while it is built; it takes effect when the device is opened.
    DriverFixture loading;
    EXPECT_EQ(find(loading.driver.GetLists().system, "RequestCount").propReadI(), 7);
    EXPECT_EQ(loading.driver.UpdateSystemSettings(), Result::Ok);
    EXPECT_EQ(loading.driver.GetRequestCount(), 7);
    phDeleteStoredSetting("TestFamily_SYS", StorageFlag::Native, StorageScope::User);
}

}  // namespace
}  // namespace ox::test

namespace ox::test {
namespace {

TEST(SettingHierarchies, AreCreatedParentsFirstAndOnlyFromTheBase) {
    DriverFixture fixture;
    TestDriver& driver = fixture.driver;
    driver.createSettingHierarchy({{"B", "A"}, {"A", "Base"}, {"C", "Base"}, {"X", "Y"}}, "Base");
    EXPECT_EQ(entryNames(driver.GetLists().settings), (std::vector<std::string>{"Base", "A", "B", "C"}));
    EXPECT_EQ(text(driver.GetLists().settings.findChild("B"), "BasedOn"), "A");
    EXPECT_EQ(text(driver.GetLists().settings.findChild("Base"), "BasedOn"), "Default");
    // Every request control offers them.
    TranslationDict names;
    driver.control()[RequestControlEntry::Setting].propGetTranslationDict(names);
    EXPECT_EQ(names.size(), 4U);
    EXPECT_NE(errorOf([&] { driver.createSettingFromBase("D", "NoSuchBase"); }), 0);
    EXPECT_FALSE(driver.GetLists().settings.findChild("D").compIsValid());
}

}  // namespace
}  // namespace ox::test
