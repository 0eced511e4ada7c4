/*
 * Checks what DeviceBase gives each device: its property list with defaults, the locking of
 * open-time entries, the paths of its data files, and its user data methods. Most tests build a
 * TestDevice under a ScratchList and look at the list through entry indexes or names. The path
 * tests work with real folders in the test home and with a common documents folder of a chosen
 * length, since paths must fit fixed buffers. The last tests cover what becomes of methods once
 * their device is gone or was never given.
 */
#include "device/DeviceBase.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TestDevice.h"
#include "foundation/DataDirectories.h"
#include "platform/os/Files.h"
#include "tests/support/CommonDocuments.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/PropertyTesting.h"
#include "tests/support/TestHome.h"

namespace ox {
namespace {

using test::ScratchList;
using test::TestDevice;

TEST(DeviceBase, AFreshDeviceShowsItsDefaults) {
    ScratchList parent;
    DeviceBase::Identity id = TestDevice::identity("S1");
    // An empty version must be shown as "Unknown", not as an empty text.
    id.deviceVersion = "";
    const TestDevice device(parent, id);
    const CCompAccess list = device.list();
    EXPECT_EQ(list.name(), "S1");
    EXPECT_EQ(test::text(list, "DeviceVersion"), "Unknown");
    EXPECT_EQ(list.child(DeviceEntry::HWUpdateResult).propReadI(), 0);
    EXPECT_EQ(test::text(list, "LoadSettings"), "Auto");
    EXPECT_EQ(test::text(list, "InterfaceLayout"), "DeviceSpecific");
    EXPECT_EQ(list.child(DeviceEntry::ResultQueueCount).propReadI(), 1);
    EXPECT_EQ(test::text(list, "AllowUnrecommendedFeatures"), "No");
    EXPECT_EQ(test::text(list, "DeviceClass"), "Camera");
    EXPECT_EQ(test::text(list, "State"), "Present");
    EXPECT_EQ(list.child(DeviceEntry::DefaultRequestCount).propReadI(), 4);
    std::vector<std::string> order;
    list.child(DeviceEntry::AutoLoadSettingOrder).propReadS();
    for (int i = 0; i < 4; ++i) {
        order.push_back(list.child(DeviceEntry::AutoLoadSettingOrder).propReadS(i));
    }
    // From the most specific name to the most general: the device, its product, its family, then
    // the common default.
    EXPECT_EQ(order, (std::vector<std::string>{"S1", "P", "oxKestrel", "Default"}));
    // These two indexes are gaps in the list. Entries are addressed by index, so the others must
    // not move up to fill them.
    EXPECT_FALSE(list.child(18).compIsValid());
    EXPECT_FALSE(list.child(21).compIsValid());
    // Written as an application would, so the property's lower limit applies.
    EXPECT_EQ(test::appWrite(list.child(DeviceEntry::DefaultRequestCount), 0), PropError::ValTooSmall);
}

TEST(DeviceBase, TheLogWriterTakesTheNameThatTheFlagsFileKnows) {
    char logs[256] = {};
    GetLogsDirectory(logs, sizeof logs);
    const std::filesystem::path flags = std::filesystem::path(os::nativePath(logs)) / "oxDebugFlags.oxd";
    std::filesystem::create_directories(flags.parent_path());
    // Writes a flags file for one writer name, builds a device and tells whether its constructor's
    // message was logged. The file has to exist before the device does, as the constructor already
    // writes the message.
    const auto configured = [&](const char* writer) {
        std::ofstream(flags) << "<DebugWriterList><DebugWriter name=\"" << writer
                             << "\" flags=\"1111111\"/></DebugWriterList>";
        const test::DebugCapture debug;
        {
            ScratchList parent;
            const TestDevice device(parent);  // family oxKestrel, device ID 7
        }
        return debug.contains("ox::DeviceBase::DeviceBase: Device S1(Product: P, FirmwareVersion: 0, DeviceID: 7)");
    };
    // The device ID 7 matches either padded to three digits after a hyphen or plain without one.
    // The mixture of both forms does not match.
    EXPECT_TRUE(configured("oxKestrel-007"));
    EXPECT_TRUE(configured("oxKestrel7"));
    EXPECT_FALSE(configured("oxKestrel-7"));
    // Other tests would otherwise run with these flags.
    std::filesystem::remove(flags);
}

TEST(DeviceBase, OpenTimeEntriesAreReadOnlyWhileInUse) {
    ScratchList parent;
    TestDevice device(parent);
    const CCompAccess list = device.list();
    const std::vector<int> openTime = {9, 11, 12, 14, 15, 16, 17};
    const auto writable = [&](int index) { return list.child(static_cast<std::uint16_t>(index)).isWritable(); };
    // Some of these entries may be read-only by nature, so their state is recorded now and
    // compared at the end instead of being expected to be writable.
    std::vector<bool> others;
    for (int index : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 20}) {
        others.push_back(writable(index));
    }
    // Locked twice but released once below: the lock is a state and not a count, so a single
    // release must be enough.
    device.SetOpenTimePropertiesReadOnly(true);
    device.SetOpenTimePropertiesReadOnly(true);
    for (int index : openTime) {
        EXPECT_FALSE(writable(index)) << index;
    }
    device.SetOpenTimePropertiesReadOnly(false);
    for (int index : openTime) {
        EXPECT_TRUE(writable(index)) << index;
    }
    std::vector<bool> after;
    for (int index : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 20}) {
        after.push_back(writable(index));
    }
    EXPECT_EQ(after, others);
}

TEST(DeviceBase, FeaturesPathFollowsTheDirectory) {
    // A separator is added when the directory has none at its end. A backslash counts as one, so
    // the second path gets no slash.
    EXPECT_EQ(DeviceBase::GetFeaturesFilePath("C:\\data"), "C:\\data/features.xml");
    EXPECT_EQ(DeviceBase::GetFeaturesFilePath("C:\\data\\"), "C:\\data\\features.xml");
    const std::string root = DeviceBase::GetDataDirectory({});
    // The default directory already ends with its separator.
    EXPECT_EQ(DeviceBase::GetFeaturesFilePath({}), root + "features.xml");
    // 243 characters, separator included, leave room for the name in 255; one more does not.
    const std::string fits = std::string(242, 'd') + "/";
    // The directory's 243 characters and the 12 of "features.xml" make 255, which with the
    // terminating null fills a buffer of 256.
    EXPECT_EQ(DeviceBase::GetFeaturesFilePath(fits).size(), 255u);
    const std::string tooLong = std::string(243, 'd') + "/";
    // One character more does not fit, and then the directory comes back unchanged, without the
    // file name.
    EXPECT_EQ(DeviceBase::GetFeaturesFilePath(tooLong), tooLong);
}

TEST(DeviceBase, FindsTheFeaturesFileInTheCustomDirectory) {
    ScratchList parent;
    TestDevice device(parent);
    const std::filesystem::path folder = test::testHome() / "custom";
    // Clears what an interrupted earlier run may have left, because the first check expects no
    // features file.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The path is taken from the property when it is asked for, so changing it after construction
    // is enough.
    device.list().child(DeviceEntry::CustomDataDirectory).propWriteS(folder.string());
    EXPECT_FALSE(device.FeaturesFileExists());
    std::filesystem::create_directories(folder / "features.xml");  // a folder is no file
    EXPECT_FALSE(device.FeaturesFileExists());
    std::filesystem::remove(folder / "features.xml");
    std::ofstream(folder / "features.xml") << "<PropList name=\"F\"/>";
    EXPECT_TRUE(device.FeaturesFileExists());
    std::filesystem::remove_all(folder);
}

TEST(DeviceBase, CameraFilesLiveInTheCustomDirectoryWhenThereIsOne) {
    ScratchList parent;
    TestDevice device(parent);
    char standard[256] = {};
    GetCameraFilesDirectory(standard, sizeof standard);
    // No custom directory has been set yet, so the standard one applies.
    EXPECT_EQ(device.GetCameraFilesDirectory(), standard);
    // Exactly one separator has to stand before the folder's name, whether the custom directory
    // ends with a slash, a backslash or neither.
    for (const auto& [custom, expected] : {std::pair{"/data", "/data/camerafiles"},
                                           {"/data/", "/data/camerafiles"},
                                           {"C:\\data\\", "C:\\data\\camerafiles"}}) {
        device.list().child(DeviceEntry::CustomDataDirectory).propWriteS(custom);
        EXPECT_EQ(device.GetCameraFilesDirectory(), expected) << custom;
    }
}

// A data root that fits a path's buffer when its CameraFiles folder does not is no CameraFiles folder.
TEST(DeviceBase, HasNoCameraFilesDirectoryWhenItsPathDoesNotFit) {
    // The folder's length is chosen so that the data root still fits into 256 characters but the
    // longer CameraFiles path does not. The first assertion confirms the former, so the empty
    // result below comes from the latter.
    const test::CommonDocuments setting(test::CommonDocuments::deepFolder(test::testHome().string() + "/deep", 222));
    char root[256] = {};
    ASSERT_GT(GetDataRootDirectory(root, sizeof root), 0U);
    ScratchList parent;
    const TestDevice device(parent);
    EXPECT_EQ(device.GetCameraFilesDirectory(), "");
}

// Nor is such a data root the top of the file system, where a features file would be looked for otherwise.
TEST(DeviceBase, HasNoFeaturesFileWhenTheDataRootDoesNotFit) {
    const test::CommonDocuments setting(test::CommonDocuments::deepFolder(test::testHome().string() + "/deep", 240));
    char root[256] = {};
    // With 240 the data root itself no longer fits, and its length is reported as 0.
    ASSERT_EQ(GetDataRootDirectory(root, sizeof root), 0U);
    EXPECT_EQ(DeviceBase::GetDataDirectory({}), "");
    // Adding the file name to an empty directory would give "/features.xml"; the path has to stay
    // empty instead.
    EXPECT_EQ(DeviceBase::GetFeaturesFilePath({}), "");
    EXPECT_FALSE(DeviceBase::FeaturesFileExistsStatic());
    // A directory passed in explicitly does not depend on the data root.
    EXPECT_EQ(DeviceBase::GetFeaturesFilePath("C:\\data"), "C:\\data/features.xml");
}

// A device that keeps no user data: the base's answers.
class BareDevice final : public DeviceBase {
public:
    // Overrides nothing that concerns user data, so capacity and writing come from DeviceBase.
    explicit BareDevice(CCompAccess parent) : DeviceBase(parent, TestDevice::identity("S9")) {}
    std::string GetFamilyName() const override { return "oxKestrel"; }
};

TEST(DeviceBase, ADeviceWithoutUserDataMemoryRefusesToWriteIt) {
    ScratchList parent;
    BareDevice device(parent);
    const std::uint8_t image[4] = {};
    EXPECT_EQ(device.GetUserDataCapacity(), 0);
    EXPECT_EQ(device.WriteUserDataToDevice(image, sizeof image), Result::NotSupported);
    // Built from no image at all, the list still has to appear, with no memory available.
    device.CreateUserDataList(nullptr, 0);
    const CCompAccess userData = device.GetDeviceListHandle().child(DeviceEntry::UserData);
    EXPECT_EQ(userData.child(UserDataListEntry::MemoryAvailable).propReadI(), 0);
    // The method in the list has to pass on the device's refusal.
    EXPECT_EQ(test::call(userData.child(UserDataListEntry::WriteUserDataToHardware)), Result::NotSupported);
}

TEST(DeviceBase, DeletingTheDeviceDeletesItsListsAndMethods) {
    ScratchList parent;
    // Declared outside the block so that the handle outlives the device.
    CCompAccess method;
    {
        TestDevice device(parent);
        test::build(device, std::vector<std::uint8_t>(513, 0xFF));
        method = device.method(UserDataListEntry::CreateUserDataEntry);
        // Shows that the method works while the device lives, so the failure after the block is
        // due to the deletion.
        ASSERT_EQ(test::call(method), 0);
    }
    EXPECT_FALSE(parent.findChild("S1").compIsValid());
    // The old handle must yield an error and not reach into the deleted device.
    EXPECT_NE(test::call(method), 0);
    // The camera can be listed again.
    TestDevice again(parent);
    EXPECT_TRUE(parent.findChild("S1").compIsValid());
}

TEST(DeviceBase, CallbacksRefuseAMissingObject) {
    // Three ways for the object to be missing: no user value at all, a value that is not a
    // pointer, and a pointer that is null.
    TaggedValue notAPointer = TaggedValue::ofInt(5);
    TaggedValue nullPointer = TaggedValue::ofPointer(nullptr);
    TaggedValue parameter = TaggedValue::ofInt(0);
    for (const TaggedValue* user : {static_cast<TaggedValue*>(nullptr), &notAPointer, &nullPointer}) {
        // A null array goes with a count of 0, the other two cases with one value.
        const std::size_t count = user == nullptr ? 0 : 1;
        EXPECT_EQ(DeviceBase::CreateUserDataEntryCallback(0, 0, user, count, nullptr, 0), Result::InvalidObject);
        // One parameter is passed here, so that a missing parameter cannot be the reason for the
        // refusal.
        EXPECT_EQ(DeviceBase::DeleteUserDataEntryCallback(0, 0, user, count, &parameter, 1), Result::InvalidObject);
        EXPECT_EQ(DeviceBase::WriteUserDataToHardwareCallback(0, 0, user, count, nullptr, 0), Result::InvalidObject);
        EXPECT_EQ(DeviceBase::UpdateUserDataCallback(0, 0, user, count, nullptr, 0), Result::InvalidObject);
    }
}

}  // namespace
}  // namespace ox
