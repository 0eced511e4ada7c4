#include "device/DeviceKestrel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "device/EepromDataEntry.h"
#include "platform/os/Files.h"
#include "tests/support/PropertyTesting.h"

namespace ox {
namespace {

using test::ScratchList;

const std::vector<std::uint8_t> kBootHeader = {0xC2, 0x47, 0x05, 0x03, 0x01, 0xBD, 0x40, 0x00};

class DeviceKestrelTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove(featuresFile()); }

    static std::string featuresFile() { return os::nativePath(DeviceBase::GetFeaturesFilePath({})); }

    static void writeFeatures(const std::string& inner, const std::string& family = "oxKestrel") {
        std::filesystem::create_directories(std::filesystem::path(featuresFile()).parent_path());
        std::ofstream(featuresFile()) << "<PropList name=\"Features\"><PropList name=\"" << family << "\">" << inner
                                      << "</PropList></PropList>";
    }

    std::unique_ptr<DeviceKestrel> make(const std::vector<std::uint8_t>& dataEntry = std::vector<std::uint8_t>(30, 0),
                                        std::uint32_t driverKind = 1) {
        return std::make_unique<DeviceKestrel>(parent, "oxKestrel-BX230cC", "KS000001", "", 45, 7, driverKind,
                                               dataEntry.data(), static_cast<int>(dataEntry.size()), kBootHeader.data(),
                                               static_cast<int>(kBootHeader.size()));
    }

    static bool hidden(CCompAccess list, std::uint16_t index) { return list.child(index).isHidden(); }

    static bool rootHasFeaturesList() {
        for (const CCompAccess list : CCompAccess().children()) {
            if (list.name().starts_with("Features")) {
                return true;
            }
        }
        return false;
    }

    ScratchList parent;
};

TEST_F(DeviceKestrelTest, WithoutFeaturesFileHasItsOwnEntriesOnly) {
    const auto device = make();
    const CCompAccess list = device->GetDeviceListHandle();
    for (const int index : {21, 23, 24, 25, 26, 28}) {
        EXPECT_TRUE(list.child(static_cast<std::uint16_t>(index)).compIsValid()) << index;
    }
    for (const int index : {22, 27, 29, 30, 31}) {
        EXPECT_FALSE(list.child(static_cast<std::uint16_t>(index)).compIsValid()) << index;
    }
    for (const int index : {24, 25, 26, 20, 16}) {
        EXPECT_TRUE(hidden(list, static_cast<std::uint16_t>(index))) << index;
    }
    EXPECT_EQ(list.child(KestrelEntry::CustomFPGAFileSelector).propReadI(), -1);
    EXPECT_EQ(test::text(list, "CustomFPGAFileSelector"), "Default");
    EXPECT_EQ(list.child(KestrelEntry::BootupDescriptor).propReadBytes(), kBootHeader);
    EXPECT_EQ(list.child(DeviceEntry::Capabilities).propReadI(), 21);
    EXPECT_EQ(test::text(list, "KernelDriver"), "oxKestrel2");
    EXPECT_EQ(test::text(list, "Family"), "oxKestrel");
    EXPECT_EQ(test::text(list, "DriverLib"), "oxKestrel");
    EXPECT_EQ(test::text(list, "State"), "Absent");
    EXPECT_FALSE(device->IsI2CReadAllowed(72));
    EXPECT_FALSE(device->ProductionTestFeaturesEnabled());
    EXPECT_EQ(device->GetFamilyName(), "oxKestrel");
    EXPECT_EQ(KestrelFamilyName(), DeviceKestrel::FamilyName());
    EXPECT_EQ(device->GetUserDataCapacity(), 512);
    EXPECT_EQ(device->DeviceSpecificRequest(nullptr, nullptr), Result::NotSupported);
}

TEST_F(DeviceKestrelTest, ShowsTheCustomIdentifierOfTheDataEntry) {
    const auto device = make(EepromDataEntry::build(30, "line 3").image, 0);
    EXPECT_EQ(test::text(device->GetDeviceListHandle(), "CustomID"), "line 3");
    EXPECT_EQ(test::text(device->GetDeviceListHandle(), "KernelDriver"), "oxKestrel");
}

TEST_F(DeviceKestrelTest, AppliesTheSwitchesOfTheFeaturesFile) {
    writeFeatures(R"(<Property name="RegisterSetSerialAndTypeFunction" type="int"><Value>1</Value></Property>
        <Property name="RegisterWriteEEPROMFunction" type="int"><Value>0</Value></Property>
        <Property name="RegisterCustomFPGAFileNameProperty" type="string"><Value></Value></Property>
        <Property name="DisplayDeviceConfigureFunctions" type="int"><Value>1</Value></Property>
        <Property name="InitMode" type="int"><Translation name="Normal" value="0"/><Translation name="RAMTest" value="1"/></Property>
        <Property name="ShowAllowUnrecommendedFeaturesProperty" type="int"><Value>1</Value></Property>
        <Property name="CreateProductionTestRelatedFeatures" type="int"><Value>1</Value></Property>
        <Property name="I2CUnblockedReadAddresses" type="int"><Value>72</Value><Value>0x90</Value></Property>)");
    const auto device = make();
    const CCompAccess list = device->GetDeviceListHandle();
    EXPECT_TRUE(list.child(KestrelEntry::SetSerialAndType).compIsValid());
    EXPECT_FALSE(list.child(KestrelEntry::WriteEEPROM).compIsValid());
    EXPECT_EQ(list.child(KestrelEntry::CustomFPGAFileName).propReadS(), "");
    for (const int index : {24, 25, 26, 20, 16}) {
        EXPECT_FALSE(hidden(list, static_cast<std::uint16_t>(index))) << index;
    }
    EXPECT_EQ(list.child(KestrelEntry::SetDeviceID).flags(), 0x01u);
    EXPECT_EQ(list.child(DeviceEntry::HWUpdateResult).flags(), 0x05u);
    EXPECT_EQ(test::dictionaryOf(list.child(KestrelEntry::InitMode)), (TranslationDict{{"Normal", 0}, {"RAMTest", 1}}));
    EXPECT_TRUE(device->ProductionTestFeaturesEnabled());
    EXPECT_TRUE(device->IsI2CReadAllowed(72));
    EXPECT_TRUE(device->IsI2CReadAllowed(144));
    EXPECT_FALSE(device->IsI2CReadAllowed(73));
    EXPECT_FALSE(device->IsI2CWriteAllowed(72));
    EXPECT_FALSE(rootHasFeaturesList());

    // The custom FPGA file is fixed while the camera is in use.
    device->SetOpenTimePropertiesReadOnly(true, false);
    EXPECT_FALSE(list.child(KestrelEntry::CustomFPGAFileName).isWritable());
    EXPECT_FALSE(list.child(DeviceEntry::LoadSettings).isWritable());
    device->SetOpenTimePropertiesReadOnly(false, false);
    EXPECT_TRUE(list.child(KestrelEntry::CustomFPGAFileName).isWritable());
}

TEST_F(DeviceKestrelTest, AFeaturesFileOfAnotherFamilyChangesNothing) {
    writeFeatures(R"(<Property name="RegisterWriteEEPROMFunction" type="int"><Value>1</Value></Property>)", "other");
    const auto device = make();
    EXPECT_FALSE(device->GetDeviceListHandle().child(KestrelEntry::WriteEEPROM).compIsValid());
    EXPECT_FALSE(rootHasFeaturesList());
}

TEST_F(DeviceKestrelTest, AFailedConstructionLeavesNoListBehind) {
    std::filesystem::create_directories(std::filesystem::path(featuresFile()).parent_path());
    std::ofstream(featuresFile()) << "<PropList name=\"Features\"><broken";
    EXPECT_THROW(make(), Eox);
    EXPECT_FALSE(parent.findChild("KS000001").compIsValid());
    std::filesystem::remove(featuresFile());
    EXPECT_NO_THROW(make());
}

}  // namespace
}  // namespace ox
