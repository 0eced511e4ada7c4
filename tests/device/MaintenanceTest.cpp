// The device objects against simulated cameras: enumeration, and what the maintenance operations leave in
// the camera across a reboot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "device/DeviceEnumerator.h"
#include "device/DeviceKestrel.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/Mutex.h"
#include "platform/os/Files.h"
#include "simulator/Simulator.h"
#include "tests/support/PropertyTesting.h"

namespace ox {
namespace {

using test::ScratchList;

constexpr const char* kCcdDescription =
    "list=40000 param=SensorResetDelayDelta;-8;7;0 param=SensorVideoSampleDelayDelta;-8;7;0";

EnumeratorServices services() {
    EnumeratorServices services;
    services.fpgaFileChoices = [] { return TranslationDict{{"SlowClock", 3}}; };
    return services;
}

class MaintenanceTest : public ::testing::Test {
protected:
    void makeEnumerator() {
        enumerator.reset();
        parent = std::make_unique<ScratchList>();
        enumerator = std::make_unique<KestrelEnumerator>(*parent, &globalLogWriter(), services());
    }
    // A camera that lost its firmware gets it into RAM first, and is reported when it is back.
    int enumerate() {
        sim::settle();
        int count = enumerator->EnumUSBDevices();
        for (int attempt = 0; attempt < 3 && count < expected; ++attempt) {
            sim::settle();
            count = enumerator->EnumUSBDevices();
        }
        return count;
    }
    DeviceKestrel& device(const std::string& serial) {
        DeviceBase* found = enumerator->device(serial);
        EXPECT_NE(found, nullptr) << serial;
        return static_cast<DeviceKestrel&>(*found);
    }
    CCompAccess list(const std::string& serial) { return device(serial).GetDeviceListHandle(); }
    static int updateResult(CCompAccess list) { return list.child(DeviceEntry::HWUpdateResult).propReadI(); }

    int expected = 1;
    std::unique_ptr<ScratchList> parent;
    std::unique_ptr<KestrelEnumerator> enumerator;
};

TEST_F(MaintenanceTest, EnumerationListsTheCamerasAndMarksTheGoneAbsent) {
    sim::Camera first({.type = 0x40BD, .serial = "KS000001"});
    sim::Camera second({.type = 0x00BC, .serial = "KS000002"});
    expected = 2;
    makeEnumerator();
    ASSERT_EQ(enumerate(), 2);
    EXPECT_EQ(test::text(list("KS000001"), "State"), "Present");
    EXPECT_EQ(test::text(list("KS000002"), "State"), "Present");
    EXPECT_EQ(test::text(list("KS000001"), "Product"), "oxKestrel-BX230cC");
    EXPECT_EQ(test::text(list("KS000001"), "KernelDriver"), "oxKestrel2");
    // Only the second board-level variant of this family may choose its FPGA file.
    EXPECT_EQ(test::dictionaryOf(list("KS000001").child(KestrelEntry::CustomFPGAFileSelector)),
              (TranslationDict{{"Default", -1}, {"SlowClock", 3}}));
    EXPECT_EQ(test::dictionaryOf(list("KS000002").child(KestrelEntry::CustomFPGAFileSelector)),
              (TranslationDict{{"Default", -1}}));

    const CCompAccess firstList = list("KS000001");
    second.unplug();
    expected = 1;
    EXPECT_EQ(enumerate(), 1);
    EXPECT_EQ(test::text(list("KS000002"), "State"), "Absent");
    EXPECT_EQ(test::text(list("KS000001"), "State"), "Present");
    EXPECT_EQ(list("KS000001"), firstList);  // found again, not made again
    EXPECT_EQ(enumerator->deviceOfList(firstList.hObj()), enumerator->device("KS000001"));
    EXPECT_EQ(enumerator->deviceOfList(parent->hObj()), nullptr);

    // Closing the enumeration removes every device's list.
    enumerator.reset();
    EXPECT_EQ(parent->compGetParam12(), 0);
}

TEST_F(MaintenanceTest, ATypeOutsideTheModelTableLeavesTheProductEmpty) {
    sim::Camera camera({.type = 0x0A3C, .serial = "KS000003"});  // bits 8-11 are not part of the model
    sim::Camera unknown({.type = 0x0002, .serial = "KS000004"});
    expected = 2;
    makeEnumerator();
    ASSERT_EQ(enumerate(), 2);
    EXPECT_EQ(test::text(list("KS000003"), "Product"), "oxKestrel-130cG");
    EXPECT_EQ(test::text(list("KS000004"), "Product"), "");
}

TEST_F(MaintenanceTest, ArrivalsEnumerateOnlyOnceSwitchedOn) {
    sim::Camera first({.serial = "KS000001"});
    makeEnumerator();
    ASSERT_EQ(enumerate(), 1);
    sim::Camera second({.serial = "KS000002"});
    sim::settle();
    EXPECT_EQ(enumerator->device("KS000002"), nullptr);
    enumerator->setAutomaticReenumeration(true);
    second.powerCycle();
    sim::settle();
    EXPECT_NE(enumerator->device("KS000002"), nullptr);
}

TEST_F(MaintenanceTest, WhatIsWrittenSurvivesAReboot) {
    sim::Camera camera({.serial = "KS000001"});
    makeEnumerator();
    ASSERT_EQ(enumerate(), 1);
    DeviceKestrel& kestrel = device("KS000001");
    const CCompAccess info = list("KS000001");

    EXPECT_EQ(kestrel.UpdateDeviceID(9), 0);
    EXPECT_EQ(updateResult(info), static_cast<int>(HWUpdateResult::DeviceIDSet));
    EXPECT_EQ(info.child(DeviceEntry::DeviceID).propReadI(), 9);
    EXPECT_EQ(kestrel.UpdateFirmware(), 0);
    EXPECT_EQ(updateResult(info), static_cast<int>(HWUpdateResult::FirmwareUpdated));
    EXPECT_EQ(kestrel.VerifyFirmware(), 0);
    EXPECT_EQ(updateResult(info), static_cast<int>(HWUpdateResult::FirmwareVerified));
    EXPECT_EQ(kestrel.WriteEEPROM(8130, 30, "line 3", "wrong"), Result::InvalidInput);
    EXPECT_EQ(kestrel.WriteEEPROM(8130, 30, "line 3", "KS000001"), 0);

    const CCompAccess userData = info.child(DeviceEntry::UserData);
    ASSERT_EQ(test::call(userData.child(UserDataListEntry::CreateUserDataEntry)), 0);
    test::set(userData, "Entries/Entry0/Name", "owner");
    test::set(userData, "Entries/Entry0/Data", "bench 4");
    kestrel.CreateCalibrationParameterLists(kCcdDescription);
    test::set(userData, "SensorCalibrationData/PixelClockSpecificData/40000/SensorResetDelayDelta", -3);
    test::set(userData, "SensorCalibrationData/PixelClockSpecificData/40000/SensorVideoSampleDelayDelta", 5);
    EXPECT_EQ(test::call(userData.child(UserDataListEntry::WriteUserDataToHardware)), 0);
    EXPECT_EQ(updateResult(info), static_cast<int>(HWUpdateResult::UserDataSet));

    EXPECT_EQ(kestrel.UpdateSerialAndType("KS000099", "oxKestrel-BX230cG", ""), 0);
    EXPECT_EQ(updateResult(info), static_cast<int>(HWUpdateResult::FirmwareUpdated));
    EXPECT_EQ(test::text(info, "Serial"), "KS000099_temp");
    EXPECT_EQ(kestrel.UpdateSerialAndType("KS000100", "no such model", ""), Result::InvalidState);
    EXPECT_EQ(updateResult(info), static_cast<int>(HWUpdateResult::FirmwareUpdateFailed));

    camera.powerCycle();
    makeEnumerator();
    ASSERT_EQ(enumerate(), 1);
    DeviceKestrel& rebooted = device("KS000099");
    const CCompAccess after = list("KS000099");
    EXPECT_EQ(test::text(after, "Product"), "oxKestrel-BX230cG");
    EXPECT_EQ(after.child(DeviceEntry::DeviceID).propReadI(), 9);
    EXPECT_EQ(test::text(after, "CustomID"), "line 3");
    EXPECT_EQ(rebooted.FindUserDataEntry("owner").child(UserDataField::Data).propReadS(), "bench 4");
    rebooted.CreateCalibrationParameterLists(kCcdDescription);
    std::vector<int> values;
    rebooted.GetSensorCalibrationData(40000, values);
    EXPECT_EQ(values, (std::vector<int>{-3, 5}));
}

TEST_F(MaintenanceTest, TheDataEntryHoldsAtMostTwentyThreeCharacters) {
    sim::Camera camera({.serial = "KS000001"});
    makeEnumerator();
    ASSERT_EQ(enumerate(), 1);
    const std::vector<std::uint8_t> before = camera.eeprom(8130, 30);
    EXPECT_NE(device("KS000001").WriteEEPROM(8130, 30, std::string(24, 'x'), "KS000001"), 0);
    EXPECT_EQ(updateResult(list("KS000001")), static_cast<int>(HWUpdateResult::UserDataWriteError));
    EXPECT_EQ(camera.eeprom(8130, 30), before);
    EXPECT_EQ(device("KS000001").WriteEEPROM(8130, 30, std::string(23, 'x'), "KS000001"), 0);
    EXPECT_EQ(updateResult(list("KS000001")), 0);
    EXPECT_EQ(device("KS000001").WriteEEPROM(8130, 30, "clear", "KS000001"), 0);
    EXPECT_EQ(camera.eeprom(8130, 30), std::vector<std::uint8_t>(30, 0xFF));
}

TEST_F(MaintenanceTest, VerifyingOtherFirmwareFails) {
    sim::Camera camera({.serial = "KS000001"});
    makeEnumerator();
    ASSERT_EQ(enumerate(), 1);
    const std::vector<std::uint8_t> spoilt(16, 0x5A);
    camera.writeEeprom(40, spoilt);
    EXPECT_NE(device("KS000001").VerifyFirmware(), 0);
    EXPECT_EQ(updateResult(list("KS000001")), static_cast<int>(HWUpdateResult::FirmwareVerifyFailed));
    EXPECT_EQ(camera.eeprom(40, 16), spoilt);  // verifying only reads
}

TEST_F(MaintenanceTest, InternalHandlersGatherInTheLibraryWideList) {
    sim::Camera camera({.serial = "KS000001"});
    ScratchList libWide;
    EnumeratorServices withList = services();
    withList.libWideParentList = [&] { return CCompAccess(libWide); };
    parent = std::make_unique<ScratchList>();
    KestrelEnumerator without(*parent, &globalLogWriter(), services());
    EXPECT_EQ(without.RegisterLibWideFeatures(&globalLogWriter()), Result::NoLibWideFeatures);
    EXPECT_FALSE(without.callbacksList().compIsValid());

    ScratchList other;
    enumerator = std::make_unique<KestrelEnumerator>(other, &globalLogWriter(), withList);
    ASSERT_EQ(enumerator->RegisterLibWideFeatures(&globalLogWriter()), 0);
    const CCompAccess callbacks = enumerator->callbacksList();
    EXPECT_EQ(callbacks.name(), "Callbacks");
    ASSERT_EQ(enumerate(), 1);
    ASSERT_EQ(callbacks.compGetParam12(), 1);
    EXPECT_TRUE(callbacks.compFirstChild().name().ends_with("_UpdateUserData@i"));
    enumerator.reset();
    EXPECT_FALSE(callbacks.compIsValid());
    // The module may enumerate again after closing.
    KestrelEnumerator again(other, &globalLogWriter(), withList);
    EXPECT_EQ(again.RegisterLibWideFeatures(&globalLogWriter()), 0);
}

TEST_F(MaintenanceTest, TheFeaturesFileCanEraseTheUserData) {
    sim::Camera camera({.serial = "KS000001"});
    makeEnumerator();
    ASSERT_EQ(enumerate(), 1);
    const CCompAccess userData = list("KS000001").child(DeviceEntry::UserData);
    ASSERT_EQ(test::call(userData.child(UserDataListEntry::CreateUserDataEntry)), 0);
    test::set(userData, "Entries/Entry0/Name", "owner");
    ASSERT_EQ(test::call(userData.child(UserDataListEntry::WriteUserDataToHardware)), 0);

    const std::filesystem::path features = os::nativePath(DeviceBase::GetFeaturesFilePath({}));
    std::filesystem::create_directories(features.parent_path());
    std::ofstream(features) << R"(<PropList name="Features"><PropList name="oxKestrel">
        <Property name="ClearUserData" type="int"><Value>1</Value></Property></PropList></PropList>)";
    makeEnumerator();
    ASSERT_EQ(enumerate(), 1);
    std::filesystem::remove(features);
    EXPECT_TRUE(device("KS000001").IsUserDataCleared());
    EXPECT_EQ(list("KS000001").child(DeviceEntry::UserData).child(UserDataListEntry::Entries).compGetParam12(), 0);
    makeEnumerator();
    ASSERT_EQ(enumerate(), 1);
    EXPECT_FALSE(device("KS000001").FindUserDataEntry("owner").compIsValid());
}

TEST_F(MaintenanceTest, TheFeaturesFileOffersTheSerialAndDataEntryMethods) {
    sim::Camera camera({.serial = "KS000001"});
    const std::filesystem::path features = os::nativePath(DeviceBase::GetFeaturesFilePath({}));
    std::filesystem::create_directories(features.parent_path());
    std::ofstream(features) << R"(<PropList name="Features"><PropList name="oxKestrel">
        <Property name="RegisterSetSerialAndTypeFunction" type="int"><Value>1</Value></Property>
        <Property name="RegisterWriteEEPROMFunction" type="int"><Value>1</Value></Property></PropList></PropList>)";
    makeEnumerator();
    ASSERT_EQ(enumerate(), 1);
    std::filesystem::remove(features);
    const CCompAccess info = list("KS000001");
    const CCompAccess writeEeprom = info.child(KestrelEntry::WriteEEPROM);
    const CCompAccess setSerial = info.child(KestrelEntry::SetSerialAndType);

    const std::vector<std::uint8_t> before = camera.eeprom(8130, 30);
    EXPECT_EQ(test::call(writeEeprom, 8130, 30, "line 3", "KS000002"), Result::InvalidInput);
    EXPECT_EQ(camera.eeprom(8130, 30), before);
    EXPECT_EQ(test::call(writeEeprom, 8130, 30, "line 3", "KS000001"), 0);
    EXPECT_EQ(updateResult(info), static_cast<int>(HWUpdateResult::None));
    EXPECT_NE(camera.eeprom(8130, 30), before);

    const std::vector<std::uint8_t> header = camera.eeprom(0, 16);
    EXPECT_EQ(test::call(setSerial, "KS000050", "no such model", ""), Result::InvalidState);
    EXPECT_EQ(updateResult(info), static_cast<int>(HWUpdateResult::FirmwareUpdateFailed));
    EXPECT_EQ(camera.eeprom(0, 16), header);
    EXPECT_EQ(test::call(setSerial, "KS000050", "oxKestrel-BX230cG", ""), 0);
    EXPECT_EQ(test::text(info, "Serial"), "KS000050_temp");
    EXPECT_EQ(test::text(info, "Product"), "oxKestrel-BX230cG");

    camera.powerCycle();
    makeEnumerator();
    ASSERT_EQ(enumerate(), 1);
    EXPECT_EQ(test::text(list("KS000050"), "Product"), "oxKestrel-BX230cG");
    EXPECT_EQ(test::text(list("KS000050"), "CustomID"), "line 3");
}

TEST_F(MaintenanceTest, ADeviceIdAboveTheLimitIsRefusedUnopened) {
    sim::Camera camera({.serial = "KS000001"});
    makeEnumerator();
    ASSERT_EQ(enumerate(), 1);
    camera.startLog();
    EXPECT_EQ(test::call(list("KS000001").child(KestrelEntry::SetDeviceID), 251), Result::InvalidState);
    EXPECT_EQ(updateResult(list("KS000001")), static_cast<int>(HWUpdateResult::DeviceIDTooLarge));
    EXPECT_TRUE(camera.log().empty());
    // -1 writes the current ID again.
    EXPECT_EQ(test::call(list("KS000001").child(KestrelEntry::SetDeviceID), -1), 0);
    EXPECT_EQ(updateResult(list("KS000001")), static_cast<int>(HWUpdateResult::DeviceIDSet));
}

TEST_F(MaintenanceTest, AnUpdateRefusesWhileAnotherRuns) {
    sim::Camera camera({.serial = "KS000001"});
    makeEnumerator();
    ASSERT_EQ(enumerate(), 1);
    const CMutex busy(false, "KS000001_Mutex");
    EXPECT_EQ(device("KS000001").UpdateFirmware(), Result::DeviceInUse);
    EXPECT_EQ(test::text(list("KS000001"), "HWUpdateResult"), "Device already in use. Unable to perform update.");
}

TEST_F(MaintenanceTest, AnUpdateToAGoneCameraShowsTheFailure) {
    sim::Camera camera({.serial = "KS000001"});
    makeEnumerator();
    ASSERT_EQ(enumerate(), 1);
    const CCompAccess info = list("KS000001");
    camera.unplug();
    sim::settle();
    EXPECT_NE(device("KS000001").UpdateDeviceID(5), 0);
    EXPECT_EQ(updateResult(info), static_cast<int>(HWUpdateResult::DeviceIDFailed));
    const std::vector<std::uint8_t> data(512, 0);
    EXPECT_NE(device("KS000001").WriteUserDataToDevice(data.data(), 512), 0);
    EXPECT_EQ(updateResult(info), static_cast<int>(HWUpdateResult::UserDataWriteError));
}

TEST_F(MaintenanceTest, AFirmwareUpdateCutShortFailsAndLeavesTheCamerasDataIntact) {
    sim::Camera camera({.serial = "KS000001"});
    makeEnumerator();
    ASSERT_EQ(enumerate(), 1);
    ASSERT_EQ(device("KS000001").UpdateDeviceID(9), 0);
    const CCompAccess userData = list("KS000001").child(DeviceEntry::UserData);
    test::set(userData, "ReconnectBehaviour", "UpdateFromDeviceData");
    ASSERT_EQ(test::call(userData.child(UserDataListEntry::CreateUserDataEntry)), 0);
    test::set(userData, "Entries/Entry0/Name", "owner");
    ASSERT_EQ(test::call(userData.child(UserDataListEntry::WriteUserDataToHardware)), 0);

    const std::uint64_t before = camera.transferCount();
    ASSERT_EQ(device("KS000001").UpdateFirmware(), 0);
    const std::uint64_t length = camera.transferCount() - before;
    ASSERT_GT(length, 8u);

    const CCompAccess updateFirmware = list("KS000001").child(KestrelEntry::UpdateFirmware);
    for (const std::uint64_t cut : {std::uint64_t{0}, std::uint64_t{1}, length / 8, length / 3, length / 2,
                                    length - length / 4, length - 2, length - 1}) {
        SCOPED_TRACE(cut);
        camera.inject({.kind = sim::FaultKind::Unplug, .after = cut});
        EXPECT_NE(test::call(updateFirmware), 0);
        EXPECT_EQ(updateResult(list("KS000001")), static_cast<int>(HWUpdateResult::FirmwareUpdateFailed));
        camera.clearFaults();
        camera.plug();
        ASSERT_EQ(enumerate(), 1);
        const CCompAccess info = list("KS000001");
        EXPECT_EQ(test::text(info, "State"), "Present");
        EXPECT_EQ(info.child(DeviceEntry::DeviceID).propReadI(), 9);
        EXPECT_TRUE(device("KS000001").FindUserDataEntry("owner").compIsValid());
        EXPECT_EQ(test::call(updateFirmware), 0);
        EXPECT_EQ(updateResult(info), static_cast<int>(HWUpdateResult::FirmwareUpdated));
    }
}

}  // namespace
}  // namespace ox
