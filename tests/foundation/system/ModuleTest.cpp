/*
 * Tests CModule, which opens a device and transfers data with or without waiting, using named
 * pipes in place of hardware. A transfer given a CModuleExtension may stay pending; the module
 * keeps track of it until a wait hands it back, and after that there is nothing left to wait for.
 * Transfers without one finish inside the call and are not tracked. The last tests cover a module
 * that was never opened and the search for devices by class, whose values come from the registry.
 */
#include <gmock/gmock.h>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/Module.h"
#include "platform/os/ErrorCodes.h"
#include "platform/os/Registry.h"
#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

// A named pipe stands in for the device: what is written to it can be read back.
class PipeDevice : public testing::Test {
protected:
    // Runs before each test of the fixture. The old pipe is removed first, because mkfifo fails if
    // the name exists and all these tests use the same path.
    void SetUp() override {
        ::unlink(m_path.c_str());
        ASSERT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
        // The path is given, so the device class and index are not needed to find the device.
        ASSERT_TRUE(m_module.open(m_path.c_str(), {}, 0));
    }

    const std::string m_path = (testHome() / "device0").string();
    CModule m_module;
};

TEST_F(PipeDevice, ATransferWithoutRequestEndsBeforeTheCallReturns) {
    char data[4] = {};
    // Written before the read, which would otherwise wait on an empty pipe.
    EXPECT_EQ(m_module.write("abcd", 4, nullptr), mtrCompleted);
    EXPECT_EQ(m_module.read(data, 4, nullptr), mtrCompleted);
    EXPECT_EQ(std::string(data, 4), "abcd");
    CModuleExtension* untouched = nullptr;
    // Even with no time limit this returns at once, since neither transfer left a request to wait
    // for.
    EXPECT_EQ(m_module.waitForAnyRequest(kInfiniteTimeout, &untouched, nullptr), wrNoObjects);
    EXPECT_EQ(untouched, nullptr);
}

TEST_F(PipeDevice, ARequestIsPendingUntilItsTransferHasEnded) {
    char data[8] = {};
    CModuleExtension request;
    // The pipe is still empty, so the read cannot finish yet. Buffer and request must stay alive
    // until the wait below has returned.
    ASSERT_EQ(m_module.read(data, sizeof data, &request), mtrPending);
    ASSERT_EQ(m_module.write("xyz", 3, nullptr), mtrCompleted);
    uint32_t bytes = 0;
    EXPECT_EQ(m_module.waitForRequest(&request, &bytes, kInfiniteTimeout), wrSignalled);
    // A read ends with what is there: 3 of the 8 bytes asked for. The zeroed buffer supplies the
    // terminator for the text comparison.
    EXPECT_EQ(bytes, 3U);
    EXPECT_STREQ(data, "xyz");
    CModuleExtension* none = nullptr;
    // The finished request was taken off the list by waitForRequest, so it is not handed out a
    // second time.
    EXPECT_EQ(m_module.waitForAnyRequest(0, &none, &bytes), wrNoObjects);
}

TEST_F(PipeDevice, TheFirstCompletedRequestIsHandedOut) {
    char first[2] = {}, second[2] = {};
    CModuleExtension a, b;
    ASSERT_EQ(m_module.read(first, 2, &a), mtrPending);
    ASSERT_EQ(m_module.write("12", 2, nullptr), mtrCompleted);
    CModuleExtension* done = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(m_module.waitForAnyRequest(kInfiniteTimeout, &done, &bytes), wrSignalled);
    EXPECT_EQ(done, &a);
    EXPECT_EQ(bytes, 2U);

    // The first request has already been handed out, so this one is the only candidate for the
    // second wait.
    ASSERT_EQ(m_module.read(second, 2, &b), mtrPending);
    EXPECT_EQ(m_module.cancelIo(), 1);
    done = nullptr;
    // A cancelled request still has to be collected. The wait reports wrSignalled with 0 bytes,
    // just as for an ended transfer, and only result reveals that it was aborted.
    ASSERT_EQ(m_module.waitForAnyRequest(kInfiniteTimeout, &done, &bytes), wrSignalled);
    EXPECT_EQ(done, &b);
    EXPECT_EQ(bytes, 0U);
    uint32_t error = 0;
    EXPECT_FALSE(b.result(bytes, error));
    EXPECT_EQ(error, os::kErrorOperationAborted);
}

TEST_F(PipeDevice, AControlRequestReachesTheDevice) {
    ASSERT_EQ(m_module.write("abcde", 5, nullptr), mtrCompleted);
    int waiting = 0;
    uint32_t bytes = 0;
    // FIONREAD asks for the number of unread bytes, here the five just written. The count returned
    // in bytes is the size of the answer, not the answer itself.
    EXPECT_EQ(m_module.deviceIoControl(FIONREAD, nullptr, 0, &waiting, sizeof waiting, &bytes), 1);
    EXPECT_EQ(waiting, 5);
    EXPECT_EQ(bytes, sizeof waiting);

    // A pipe knows nothing of terminal requests.
    int unused = 0;
    // Starts at 1 so that the failing call can be seen to clear it.
    bytes = 1;
    EXPECT_EQ(m_module.deviceIoControl(TIOCGPGRP, nullptr, 0, &unused, sizeof unused, &bytes), 0);
    EXPECT_EQ(bytes, 0U);
    EXPECT_NE(os::lastError(), os::kErrorSuccess);
}

TEST(Module, AClosedDeviceTransfersNothing) {
    CModule module;
    CModuleExtension request;
    char data[1];
    EXPECT_EQ(module.read(data, 1, &request), mtrNotOpen);
    EXPECT_EQ(module.write(data, 1, nullptr), mtrNotOpen);
    EXPECT_EQ(module.cancelIo(), 0);
    int unused = 0;
    EXPECT_EQ(module.deviceIoControl(FIONREAD, nullptr, 0, &unused, sizeof unused, nullptr), 0);
    // The refused read did not register its request, so there is nothing to wait for and the
    // pointer keeps its value.
    CModuleExtension* untouched = &request;
    EXPECT_EQ(module.waitForAnyRequest(0, &untouched, nullptr), wrNoObjects);
    EXPECT_EQ(untouched, &request);
}

TEST(Module, FindsTheDevicesOfAClassAndTheirValues) {
    const std::string folder = testHome().string();
    for (const char* name : {"cam1", "cam0", "other"}) {
        ASSERT_EQ(::mkfifo((folder + "/" + name).c_str(), 0600), 0);
    }
    // The class is a path pattern here: it matches cam0 and cam1 but not other.
    const DeviceInterfaceClass cameras = folder + "/cam*";
    EXPECT_EQ(CModule::countDevices(cameras), 2U);

    std::string key = folder + "/cam1";
    // The registry key is named after the device path with each slash replaced, so "/x/cam1"
    // becomes "#x#cam1".
    std::replace(key.begin(), key.end(), '/', '#');
    os::RegistryKey values;
    ASSERT_EQ(os::RegistryKey::localMachine().create(kDeviceValuesKey + key, values), os::kErrorSuccess);
    values.setValue("Serialnumber", os::RegistryValueType::String, "GX001");
    values.setValue("Devicetype", os::RegistryValueType::String, "Kestrel");
    const uint32_t firmware = 0x0102;
    // The number is stored as its four raw bytes, which getFirmwareVersion must turn back into the
    // same value.
    values.setValue("FirmwareVersion", os::RegistryValueType::Dword,
                    std::string_view(reinterpret_cast<const char*>(&firmware), 4));

    std::string serial, type;
    // Index 0 is cam0 although cam1 was created first. That device exists but has no stored
    // values, so the lookup fails.
    EXPECT_FALSE(CModule::getSerialAndType(cameras, 0, serial, type));
    ASSERT_TRUE(CModule::getSerialAndType(cameras, 1, serial, type));
    EXPECT_EQ(serial, "GX001");
    EXPECT_EQ(type, "Kestrel");
    uint32_t version = 0;
    EXPECT_TRUE(CModule::getFirmwareVersion(cameras, 1, version));
    EXPECT_EQ(version, firmware);
    // Two devices match, so index 2 is past the end; opening by that index fails in the same way.
    EXPECT_FALSE(CModule::getFirmwareVersion(cameras, 2, version));

    CModule module;
    // Without a path, the class and the index select the device.
    EXPECT_TRUE(module.open(nullptr, cameras, 1));
    EXPECT_FALSE(CModule().open(nullptr, cameras, 2));
}

}  // namespace
}  // namespace ox::test
