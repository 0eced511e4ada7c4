/*
 * Runs the enumeration against simulated cameras and checks what it reports: controllers that
 * still need firmware, the EEPROM areas, the device map and arrivals and departures. Loading
 * firmware takes two rounds: the first enumeration writes it and reports nothing, the camera comes
 * back on the bus, and the next enumeration finds it. That is why sim::settle() stands between the
 * calls. The later tests use COxUsbEnumDevice directly, with callbacks for found devices and for
 * changes.
 */
#include <atomic>
#include <memory>
#include <mutex>

#include "fx2/Fx2.h"
#include "tests/usb/UsbTesting.h"
#include "usb/DeviceMap.h"

namespace ox::test {
namespace {

using testing::Each;
using testing::ElementsAre;

TEST(Enumeration, ABlankControllerGetsItsFirmwareAndAppears) {
    const struct {
        sim::BootImage boot;
        const char* serial;
        uint16_t type;
        uint32_t release;
    } cases[] = {
        {sim::BootImage::Blank, "", 0x40BD, 0xFFFF},
        {sim::BootImage::Identifiers, "KS000777", 0x40BC, 0x40BC},
    };
    for (const auto& c : cases) {
        sim::Camera camera({.type = c.type, .serial = c.serial, .boot = c.boot});
        sim::settle();
        camera.startLog();
        EXPECT_TRUE(enumerate().empty());
        EXPECT_FALSE(camera.log(sim::isRequest(kFx2WriteMemory)).empty());
        sim::settle();
        const std::vector<FoundDevice> found = enumerate();
        ASSERT_EQ(found.size(), 1u);
        // A controller without identifiers has an empty serial number, which is reported under a
        // substitute name. Its release is 0xFFFF, whatever type the simulated camera was given.
        EXPECT_EQ(found[0].serial, *c.serial != 0 ? c.serial : "UNPROGRAMMED");
        EXPECT_EQ(found[0].deviceRelease, c.release);
        EXPECT_EQ(found[0].productId, kProductRunningFirmware);
        EXPECT_EQ(found[0].vendorId, kVendorId);
        EXPECT_EQ(found[0].deviceVersion, "Unknown");
        EXPECT_EQ(found[0].firmwareVersion, 45u);
    }
}

TEST(Enumeration, AControllerMarkedF0IsLeftAlone) {
    // The boot image is the one that gets firmware in the test above. Just the type differs, so
    // the type alone must stop the loading.
    sim::Camera camera({.type = 0x00F0, .boot = sim::BootImage::Identifiers});
    sim::settle();
    camera.startLog();
    EXPECT_TRUE(enumerate().empty());
    EXPECT_TRUE(camera.log(sim::isRequest(kFx2WriteMemory)).empty());
    EXPECT_EQ(camera.productId(), kProductWaitingForFirmware);
}

TEST(Enumeration, ReportsTheEepromAreas) {
    sim::Camera camera;
    // A device ID byte of 0xFF counts as ID 0, while 250 further down is taken as it is.
    camera.writeEeprom(8191, Bytes{0xFF});
    // These bytes are not the mark 0x42 0x42 0x32 0xC2, so the user data is reported as zeros
    // instead of the stored content.
    camera.writeEeprom(7000, Bytes{0x01, 0x02, 0x03, 0x04});
    // The 30 bytes from 8130 are passed on when they begin with 0xF0 0xCA. With 0xF0 0x00, as
    // below, they are reported as zeros.
    camera.writeEeprom(8130, Bytes{0xF0, 0xCA, 0x11});
    sim::settle();
    std::vector<FoundDevice> found = enumerate();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].deviceId, 0u);
    // The 512 bytes of the block are followed by one extra zero byte.
    EXPECT_EQ(found[0].userData.size(), 513u);
    EXPECT_THAT(found[0].userData, Each(0));
    ASSERT_EQ(found[0].dataEntry.size(), 30u);
    EXPECT_THAT(Bytes(found[0].dataEntry.begin(), found[0].dataEntry.begin() + 3), ElementsAre(0xF0, 0xCA, 0x11));
    EXPECT_EQ(found[0].bootHeader, camera.eeprom(0, 8));

    camera.writeEeprom(8191, Bytes{250});
    camera.writeEeprom(7000, Bytes{0x42, 0x42, 0x32, 0xC2, 0x99});
    camera.writeEeprom(8130, Bytes{0xF0, 0x00});
    found = enumerate();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].deviceId, 250u);
    EXPECT_EQ(Bytes(found[0].userData.begin(), found[0].userData.end() - 1), camera.eeprom(7000, 512));
    EXPECT_EQ(found[0].userData.back(), 0);
    EXPECT_THAT(found[0].dataEntry, Each(0));
}

TEST(Enumeration, MapsEverySerialToItsIndex) {
    sim::Camera first({.serial = "MAPPED-A"});
    sim::Camera second({.serial = "MAPPED-B"});
    sim::settle();
    const std::vector<FoundDevice> found = enumerate();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].serial, "MAPPED-A");
    EXPECT_EQ(found[1].serial, "MAPPED-B");
    EXPECT_EQ(usbDeviceMap().find("MAPPED-A"), 0);
    EXPECT_EQ(usbDeviceMap().find("MAPPED-B"), 1);
}

TEST(Enumeration, SkipsACameraThatCannotBeRead) {
    const struct {
        sim::TransferFilter only;
        uint64_t after;
    } cases[] = {
        {sim::isRequest(kFx2FirmwareVersion), 0},
        {sim::isI2cRead(kEepromAddress), 1},  // the first read of the user data's mark
        {sim::isI2cRead(kEepromAddress), 6},  // a byte of the user data itself
    };
    for (const auto& c : cases) {
        sim::Camera camera;
        // With the mark in place the enumeration goes on to read the user data, which the last
        // case needs in order to fail there.
        camera.writeEeprom(7000, Bytes{0x42, 0x42, 0x32, 0xC2});
        sim::settle();
        camera.inject({.kind = sim::FaultKind::Fail, .only = c.only, .after = c.after});
        EXPECT_TRUE(enumerate().empty());
        // The fault strikes once, so a camera that was skipped is found by the next enumeration.
        EXPECT_EQ(enumerate().size(), 1u);
    }
}

TEST(Enumeration, ReportsDeviceChanges) {
    std::mutex guard;
    std::vector<std::pair<bool, std::string>> changes;
    COxUsbEnumDevice enumeration(
        {},
        [&](bool arrival, const std::string& path) {
            const std::lock_guard lock(guard);
            changes.emplace_back(arrival, path);
            return 0;
        },
        DriverKind::Own, nullptr);
    {
        sim::Camera camera({.serial = "CHANGING"});
        sim::settle();
    }
    // The camera was destroyed at the end of the block above, which counts as its departure and
    // gives the second change.
    sim::settle();
    // Being declared last, this lock is released before the enumeration is destroyed, so a
    // callback that still runs then can take the mutex.
    const std::lock_guard lock(guard);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].first);
    EXPECT_FALSE(changes[1].first);
    EXPECT_NE(changes[0].second.find("CHANGING"), std::string::npos);
}

TEST(Enumeration, EnumeratesAgainFromItsOwnWindow) {
    std::atomic<int> found = 0;
    std::unique_ptr<COxUsbEnumDevice> enumeration;
    // The callback reaches the enumeration through this pointer, so the camera is plugged in only
    // after the pointer has been set.
    enumeration = std::make_unique<COxUsbEnumDevice>(
        [&](const FoundDevice&) { ++found; },
        [&](bool arrival, const std::string&) { return arrival ? enumeration->EnumDevices() : 0; }, DriverKind::Own,
        nullptr);
    sim::Camera camera({.boot = sim::BootImage::Identifiers});
    sim::settle();  // the arrival loads the firmware, and the camera's return is reported
    EXPECT_EQ(found, 1);
    EXPECT_EQ(camera.productId(), kProductRunningFirmware);
    // The camera is destroyed before the enumeration's variable would be. Ending the enumeration
    // here keeps that departure from reaching the callbacks.
    enumeration.reset();
}

TEST(Enumeration, TheGenericDriverFindsNothing) {
    sim::Camera camera;
    sim::settle();
    COxUsbEnumDevice enumeration({}, {}, DriverKind::Generic, nullptr);
    EXPECT_EQ(enumeration.EnumDevices(), 0);
}

}  // namespace
}  // namespace ox::test
