/*
 * Tests how DeviceKestrel keeps sensor calibration values in step in three places: the property
 * lists built from a description string, the map that GetSensorCalibrationData reads, and the user
 * data entry "!SCD". Each test calls open first, because the calibration list hangs below the user
 * data list that open builds, and a stored block is loaded from an entry of that list. The helpers
 * value, map and stored each look at one of the three places, so a test can tell which of them
 * fell behind.
 */
#include <gtest/gtest.h>

#include "TestDevice.h"
#include "device/DeviceKestrel.h"
#include "tests/support/PropertyTesting.h"

namespace ox {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Record;
using test::ScratchList;

constexpr const char* kCcdParameters = "param=SensorResetDelayDelta;-8;7;0 param=SensorVideoSampleDelayDelta;-8;7;0";
// {20000: (1, -1), 40000: (-8, 7)}
const Bytes kTwoClocks = {0x00, 0x00, 0x02, 0x02, 0x12, 0x84, 0x84, 0x13, 0x88, 0x07, 0xC9, 0xC4, 0x08, 0x70, 0x00};

std::string asText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class SensorCalibrationTest : public ::testing::Test {
protected:
    // Without records the image still has a valid header and CRC but yields no entries, so "!SCD"
    // is absent until a changed calibration value creates it.
    void open(const std::vector<Record>& records = {}) {
        const Bytes zeros(30, 0);
        device =
            std::make_unique<DeviceKestrel>(parent, "P", "KS000001", "", 45, 7, 1, zeros.data(), 30, zeros.data(), 8);
        const Bytes image = test::userDataImage(records);
        device->CreateUserDataList(image.data(), static_cast<std::uint32_t>(image.size()));
    }
    CCompAccess calibration() const {
        return device->GetDeviceListHandle().child(DeviceEntry::UserData).child(UserDataListEntry::FirstSubList);
    }
    CCompAccess value(const std::string& clock, const std::string& name) const {
        return test::find(calibration(), "PixelClockSpecificData/" + clock + "/" + name);
    }
    std::vector<int> map(int clock) const {
        // The 99 is a marker: if the call left the vector alone for an unknown clock, the result
        // would be {99} and the checks for an empty map would fail.
        std::vector<int> values{99};
        device->GetSensorCalibrationData(clock, values);
        return values;
    }
    Bytes stored() const {
        const CCompAccess entry = device->FindUserDataEntry("!SCD");
        // A missing entry and an entry without data both come back as empty bytes, so a test for
        // deletion has to ask FindUserDataEntry itself.
        return entry.compIsValid() ? entry.child(UserDataField::Data).propReadBytes() : Bytes{};
    }

    // Declared before the device so that it is destroyed after it; the device's list lives below
    // this parent.
    ScratchList parent;
    std::unique_ptr<DeviceKestrel> device;
};

TEST_F(SensorCalibrationTest, AnEmptyDescriptionChangesNothing) {
    open();
    const std::string before = calibration().textParam(CompParam::DocString);
    device->CreateCalibrationParameterLists("");
    EXPECT_EQ(calibration().compGetParam12(), 0);
    EXPECT_EQ(calibration().textParam(CompParam::DocString), before);
    EXPECT_TRUE(map(40000).empty());
}

TEST_F(SensorCalibrationTest, BuildsOneListPerClockWithTheLimits) {
    open();
    // The two blanks between the list items must not produce a third entry, which the exact
    // comparison of names below would show.
    device->CreateCalibrationParameterLists(std::string("list=20000  list=40000 ") + kCcdParameters);
    EXPECT_EQ(test::entryNames(test::find(calibration(), "PixelClockSpecificData")),
              (std::vector<std::string>{"20000", "40000"}));
    const CCompAccess reset = value("40000", "SensorResetDelayDelta");
    EXPECT_EQ(reset.propReadI(ValueIndex::Min), -8);
    EXPECT_EQ(reset.propReadI(ValueIndex::Max), 7);
    // A described clock starts with one zero per parameter, while a clock without a list, such as
    // 30000, gives an empty map.
    EXPECT_EQ(map(40000), (std::vector<int>{0, 0}));
    EXPECT_TRUE(map(30000).empty());
    EXPECT_TRUE(calibration().child(CalibrationEntry::UpdateHandler).compIsValid());
    EXPECT_EQ(calibration().textParam(CompParam::DocString),
              "Changes in the list will become permanent when the function 'WriteUserDataToHardware' is called");
    // A second description adds nothing.
    device->CreateCalibrationParameterLists("list=60000 param=Other;0;1");
    EXPECT_EQ(test::find(calibration(), "PixelClockSpecificData").compGetParam12(), 2);
}

TEST_F(SensorCalibrationTest, AChangedValueIsStoredAsTheEntry) {
    open();
    device->CreateCalibrationParameterLists(std::string("list=40000 ") + kCcdParameters);
    test::set(calibration(), "PixelClockSpecificData/40000/SensorResetDelayDelta", -3);
    test::set(calibration(), "PixelClockSpecificData/40000/SensorVideoSampleDelayDelta", 5);
    // No update call stands between the two writes and these checks, so changing the properties
    // has to be enough to bring both the map and the entry up to date.
    EXPECT_EQ(map(40000), (std::vector<int>{-3, 5}));
    EXPECT_EQ(stored(), (Bytes{0x00, 0x00, 0x01, 0x02, 0x12, 0x84, 0x84, 0x27, 0x10, 0x35, 0x40}));
    const CCompAccess entry = device->FindUserDataEntry("!SCD");
    EXPECT_EQ(test::text(entry, "Access"), "Read");
    // The entry made by the driver is read-only for the application, which changes the values
    // through the calibration lists instead.
    EXPECT_FALSE(entry.child(UserDataField::Data).isWritable());
}

TEST_F(SensorCalibrationTest, TheStoredBlockLoadsOnEveryOpening) {
    open({{"!SCD", asText(kTwoClocks), 1}});
    // The first pass builds the lists and the second finds them in place; both must end with the
    // stored values and leave the block as it was.
    for (int opening = 0; opening < 2; ++opening) {
        device->CreateCalibrationParameterLists(std::string("list=20000 list=40000 ") + kCcdParameters);
        EXPECT_EQ(map(20000), (std::vector<int>{1, -1}));
        EXPECT_EQ(map(40000), (std::vector<int>{-8, 7}));
        // The map alone would not show whether the loaded value also reached the visible property,
        // so that is read separately.
        EXPECT_EQ(value("40000", "SensorVideoSampleDelayDelta").propReadI(), 7);
        EXPECT_EQ(stored(), kTwoClocks);
    }
}

TEST_F(SensorCalibrationTest, ReopeningLoadsTheCamerasBlockOverUnsavedChanges) {
    open({{"!SCD", asText(kTwoClocks), 1}});
    const std::string description = std::string("list=20000 list=40000 ") + kCcdParameters;
    device->CreateCalibrationParameterLists(description);
    test::set(calibration(), "PixelClockSpecificData/20000/SensorResetDelayDelta", 4);
    test::set(calibration(), "PixelClockSpecificData/40000/SensorVideoSampleDelayDelta", 2);
    // Makes sure that the changes reached the entry; otherwise the comparison with kTwoClocks at
    // the end would hold without a reload.
    ASSERT_NE(stored(), kTwoClocks);
    // The camera comes back with what it holds, and is opened again.
    test::set(device->GetDeviceListHandle().child(DeviceEntry::UserData), "ReconnectBehaviour", "UpdateFromDeviceData");
    const Bytes image = test::userDataImage({{"!SCD", asText(kTwoClocks), 1}});
    device->RefreshUserData(image.data(), static_cast<std::uint32_t>(image.size()));
    // The lists exist already and still show 4 and 2, so this call has to overwrite them from the
    // refreshed entry rather than keep them or store them again.
    device->CreateCalibrationParameterLists(description);
    EXPECT_EQ(map(20000), (std::vector<int>{1, -1}));
    EXPECT_EQ(map(40000), (std::vector<int>{-8, 7}));
    EXPECT_EQ(value("40000", "SensorVideoSampleDelayDelta").propReadI(), 7);
    EXPECT_EQ(stored(), kTwoClocks);
}

TEST_F(SensorCalibrationTest, StoredValuesWithoutAPlaceDoNotStopTheLoad) {
    // {20000: (5, -2, 3)} in four-bit fields, and {40000: (1, 1, 1)}; the description has narrower
    // limits and only two parameters.
    const Bytes block = {0x00, 0x00, 0x02, 0x03, 0x12, 0x84, 0x84, 0x84,
                         0x13, 0x88, 0x17, 0x8C, 0x9C, 0x40, 0x11, 0x10};
    open({{"!SCD", asText(block), 1}});
    device->CreateCalibrationParameterLists("list=20000 list=40000 param=A;-2;2 param=B;-2;2");
    // The stored 5 lies outside -2 to 2, so A stays at 0, and the load must still go on to B and
    // to the next clock.
    EXPECT_EQ(value("20000", "A").propReadI(), 0);
    EXPECT_EQ(value("20000", "B").propReadI(), -2);
    EXPECT_EQ(value("40000", "A").propReadI(), 1);
    EXPECT_EQ(value("40000", "B").propReadI(), 1);
    // The map follows the property for A, which is 0 instead of 5, but keeps the third value 3
    // although no parameter shows it.
    EXPECT_EQ(map(20000), (std::vector<int>{0, -2, 3}));
    EXPECT_TRUE(calibration().child(CalibrationEntry::UpdateHandler).compIsValid());
}

TEST_F(SensorCalibrationTest, IgnoresBlocksOfAnotherVersionOrClock) {
    Bytes newer = kTwoClocks;
    // Changes the version in the block while the rest stays readable, so the zeros below come from
    // the version check and not from damaged data.
    newer[1] = 1;
    open({{"!SCD", asText(newer), 1}});
    device->CreateCalibrationParameterLists(std::string("list=20000 list=40000 ") + kCcdParameters);
    EXPECT_EQ(map(20000), (std::vector<int>{0, 0}));
    // A newer driver may still read it.
    EXPECT_EQ(stored(), newer);

    // The old device must go first: make_unique in open builds the new one before the assignment
    // destroys the old, and two devices with the same serial would share the parent for a moment.
    device.reset();
    open({{"!SCD", asText(kTwoClocks), 1}});
    device->CreateCalibrationParameterLists(std::string("list=40000 ") + kCcdParameters);
    EXPECT_EQ(map(40000), (std::vector<int>{-8, 7}));
    EXPECT_TRUE(map(20000).empty());
}

TEST_F(SensorCalibrationTest, AnEmptyMapDeletesTheEntry) {
    open({{"!SCD", asText(kTwoClocks), 1}});
    // The description names parameters but no clock, so there is nothing to store and the update
    // removes the entry instead of writing a block without clocks.
    device->CreateCalibrationParameterLists(kCcdParameters);
    EXPECT_EQ(device->UpdateSensorCalibrationData(), 0);
    EXPECT_FALSE(device->FindUserDataEntry("!SCD").compIsValid());
}

}  // namespace
}  // namespace ox
