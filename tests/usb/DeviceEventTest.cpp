/*
 * Puts an open connection through unplugging, power cycles and system sleep, and checks whether it
 * closes, reopens or stays as it is. The tests act on the simulated bus or send power events, let
 * sim::settle() deliver what follows where it is needed, and then read the owner's counters and
 * isOpen(). An OpenCamera has already counted one open when a test begins, so a count of 2 means a
 * single reopening.
 */
#include <thread>

#include "platform/os/MessageWindow.h"
#include "tests/support/DebugCapture.h"
#include "tests/usb/UsbTesting.h"

namespace ox::test {
namespace {

using testing::HasSubstr;

TEST(DeviceEvents, ARemovedCameraClosesAndReopensWhenItReturns) {
    OpenCamera open;
    open.camera.unplug();
    sim::settle();
    EXPECT_EQ(open.owner.removals, 1);
    EXPECT_FALSE(open.connection.isOpen());

    open.camera.plug();
    sim::settle();
    EXPECT_EQ(open.owner.opens, 2);
    EXPECT_TRUE(open.connection.isOpen());
    // On a closed connection this call throws EDeviceNotOpen, so its success shows that the
    // reopened connection really reaches the camera.
    open.connection.reset_fifo();
}

TEST(DeviceEvents, OnlyAnEnabledConnectionOfThatSerialReopens) {
    OpenCamera open({.serial = "MINE"});
    sim::Camera other({.serial = "OTHER"});
    sim::settle();
    EXPECT_EQ(open.owner.opens, 1);  // the other camera's arrival is not ours

    // Closing by hand is not a removal: the owner's count stays at 0, and the camera's return
    // reopens nothing.
    ASSERT_EQ(open.connection.enable(false), 0);
    open.camera.powerCycle();
    sim::settle();
    EXPECT_EQ(open.owner.removals, 0);
    EXPECT_EQ(open.owner.opens, 1);
    EXPECT_FALSE(open.connection.isOpen());
}

TEST(DeviceEvents, TheOwnerCanKeepTheDeviceOpen) {
    OpenCamera open;
    // The hook's result of 1 vetoes the closing. It was still called, so the removal is counted.
    open.owner.removeResult = 1;
    sim::suspend();
    EXPECT_EQ(open.owner.removals, 1);
    EXPECT_TRUE(open.connection.isOpen());
    sim::resume();
    EXPECT_EQ(open.owner.opens, 1);  // still open: nothing to reopen
}

TEST(DeviceEvents, SuspendClosesAndResumeReopens) {
    OpenCamera open;
    sim::suspend();
    EXPECT_EQ(open.owner.removals, 1);
    EXPECT_FALSE(open.connection.isOpen());
    sim::resume();
    EXPECT_EQ(open.owner.opens, 2);
    EXPECT_TRUE(open.connection.isOpen());

    ASSERT_EQ(open.connection.enable(false), 0);
    sim::suspend();
    sim::resume();
    EXPECT_EQ(open.owner.removals, 1);
    EXPECT_EQ(open.owner.opens, 2);
}

// An application may open the camera after the suspend was announced and before the machine sleeps. Its connection
// never hears of that suspend, yet the camera sleeps and loses its power with the others: the resume must bring it
// up again as if it had been closed for the suspend.
TEST(DeviceEvents, ACameraOpenedWhileTheSystemGoesToSleepIsBroughtUpAgainAtTheResume) {
    sim::Camera camera;
    sim::settle();
    enumerate();
    RecordingOwner owner;
    // The camera had to be enumerated before this, because enabling looks the serial number up in
    // the device map.
    COxUsb connection{DriverKind::Own, testLog(), &owner, camera.serial()};
    os::MessageWindow application;
    std::thread thread([&] {
        application.run([&](const os::Message& message) {
            if (message.id == os::kPowerBroadcast && message.event == os::kPowerSuspend) {
                EXPECT_EQ(connection.enable(true), 0);
            }
        });
    });
    sim::suspend();
    // The thread is joined before the owner is read, since the opening happened on that thread.
    application.quit();
    thread.join();
    ASSERT_EQ(owner.opens, 1);
    EXPECT_EQ(owner.removals, 0);

    // The connection is still open here, so the resume must first report a removal and then open
    // again, which takes opens from 1 to 2.
    sim::resume();
    EXPECT_EQ(owner.removals, 1);
    EXPECT_EQ(owner.opens, 2);
    EXPECT_TRUE(connection.isOpen());
}

TEST(DeviceEvents, AnExceptionInAHookLeavesTheWindowWorking) {
    OpenCamera open;
    open.owner.throwOnOpen = true;
    DebugCapture debug;
    open.camera.powerCycle();
    sim::settle();
    // The opening whose hook throws is counted too.
    EXPECT_EQ(open.owner.opens, 2);
    EXPECT_THAT(debug.text(), HasSubstr("the owner cannot take the camera"));

    open.owner.throwOnOpen = false;
    ASSERT_EQ(open.connection.enable(false), 0);
    ASSERT_EQ(open.connection.enable(true), 0);
    open.camera.powerCycle();
    sim::settle();
    // One open at the start, the throwing one, one by enable(true) and one after the second power
    // cycle make 4.
    EXPECT_EQ(open.owner.opens, 4);
    EXPECT_TRUE(open.connection.isOpen());
}

TEST(DeviceEvents, PowerMessagesAreNamed) {
    OpenCamera open;
    DebugCapture debug;
    os::broadcastPowerEvent(9);
    os::broadcastPowerEvent(os::kPowerQuerySuspend);
    sim::settle();
    EXPECT_THAT(debug.text(),
                HasSubstr("ox::COxUsb::WndProc: WM_POWERBROADCAST Event wParam=9(0x00000009) lParam=0\n"));
    EXPECT_THAT(debug.text(), HasSubstr("ox::COxUsb::WndProc: PBT_APMQUERYSUSPEND\n"));
}

TEST(DeviceEvents, ANeverEnabledConnectionEndsAtOnce) {
    auto connection = std::make_unique<COxUsb>(DriverKind::Own, nullptr, nullptr, "NONE");
    connection.reset();
}

}  // namespace
}  // namespace ox::test
