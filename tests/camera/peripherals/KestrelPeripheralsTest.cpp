/*
 * Runs the peripherals inside a real CKestrel driver on a simulated camera, to check what the
 * separate peripheral tests cannot: when the driver publishes, restores, reloads and stops them.
 * Each test changes properties through the driver's lists and then asks the simulated camera what
 * arrived, by its state or by its transfer log. Unplugging and power cycles are noticed in the
 * background, so a test has to wait for the state property before it goes on. Resetting the driver
 * pointer is how a test closes the camera.
 */
#include "camera/peripherals/KestrelPeripherals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/camera/driver/CameraTesting.h"
#include "tests/camera/peripherals/PeripheralBoard.h"

namespace ox::test {
namespace {

using testing::IsSupersetOf;

// A camera opened through the driver class, with the peripherals as a part of its camera function.
struct WiredCamera : OpenedCamera {
    explicit WiredCamera(const sim::CameraConfig& config = {.type = 0x40BC}) : OpenedCamera(config) {
        // Assigning alone would build the new driver before the old one is destroyed, and both
        // would have the same device open for a while.
        driver.reset();
        KestrelFuncParts parts{KestrelPeripherals::factory()};
        // The stage factory returns null for each stage, so the peripherals are the one part given
        // to the camera function here.
        driver =
            std::make_unique<CKestrel>(device, parts, [](StageId, CDriver*) { return std::unique_ptr<CFuncObj>(); });
    }

    CCompAccess io() const { return driver->GetHandle().child(DriverDataEntry::IOSubSystem); }
    CCompAccess controller() const { return find(io(), "HardwareRealTimeController/HRTCtrl_0"); }
    void replug() {
        camera.powerCycle();
        // The driver has to see the camera go before the wait below means anything; otherwise
        // "Present" could still be the state from before the power cycle.
        sim::settle();
        ASSERT_TRUE(eventually([&] { return state() == "Present"; }));
    }
};

TEST(KestrelPeripherals, PublishTheCMOSCamerasIO) {
    WiredCamera wired;
    ASSERT_TRUE(wired.io().compIsValid());
    // A superset match, so that further entries in the list do not break the test.
    EXPECT_THAT(entryNames(wired.io()), IsSupersetOf({"DigitalInputs", "DigitalOutputs", "DigitalInputThreshold",
                                                      "HardwareRealTimeController", "I2CControl"}));
    // The default configuration has no motor focus, and then there is no list for it either.
    EXPECT_FALSE(exists(wired.io(), "MotorFocusControl"));
}

TEST(KestrelPeripherals, RunTheServiceToolsDebugCommand) {
    WiredCamera wired;
    wired.camera.addI2cMemory(0xA4, 8);
    const CCompAccess method = wired.driver->GetInfoListHandle().compFindByName("!DebugCmdWrite@i");
    // Command and reply are looked up from the method itself, as its parameters.
    method.compFind("!DebugCmd").propWriteS("w 0xA4 0x20 0x5A");
    EXPECT_EQ(call(method), 0);
    EXPECT_EQ(method.compFind("!DebugCmdReply").propReadS(), "w 0xA4 0x20 0x5A ok");
    EXPECT_EQ(wired.camera.i2cMemory(0xA4)[0x20], 0x5A);
    // "i" asks for the controller's last I2C error: none after that write, one after a write that nobody took.
    method.compFind("!DebugCmd").propWriteS("i");
    EXPECT_EQ(call(method), 0);
    EXPECT_EQ(method.compFind("!DebugCmdReply").propReadS(), "Usb Err = 0");
    // Memory was added at 0xA4 only, so nothing acknowledges 0xB6.
    method.compFind("!DebugCmd").propWriteS("w 0xB6 0x20 0x5A");
    // The result is left unchecked because the error that the write leaves behind for "i" is what
    // matters.
    call(method);
    method.compFind("!DebugCmd").propWriteS("i");
    EXPECT_EQ(call(method), 0);
    EXPECT_NE(method.compFind("!DebugCmdReply").propReadS(), "Usb Err = 0");
}

TEST(KestrelPeripherals, SendOutputsAndTheRunningProgramAgainAfterAPowerCycle) {
    WiredCamera wired;
    set(wired.io(), "DigitalOutputs", "On", 1);
    set(wired.controller(), "RTCtrProgram/Step0/OpCode", "TriggerSet");
    set(wired.controller(), "RTCtrProgram/Step0/FrameID", 3);
    set(wired.controller(), "Mode", "Run");
    // Both must hold before the power cycle, or the checks after it would say nothing about
    // restoring.
    ASSERT_TRUE(wired.camera.isHrtcRunning());
    ASSERT_TRUE(wired.camera.output(1));

    wired.replug();
    EXPECT_TRUE(wired.camera.output(1));
    EXPECT_TRUE(wired.camera.isHrtcRunning());
    // The first program word again holds the step set above: TriggerSet with FrameID 3, the 3 in
    // the low bits.
    EXPECT_EQ(wired.camera.hrtcProgram()[0], 0x20000003u);
    EXPECT_EQ(text(wired.controller(), "Mode"), "Run");
}

TEST(KestrelPeripherals, ReadTheInputsWhenTheyAreRead) {
    WiredCamera wired;
    // The handle is fetched once, before the levels are set. Both reads go through it without an
    // update call, so a value stored at open or at the first read would fail the second
    // comparison.
    const CCompAccess inputs = find(wired.io(), "DigitalInputs");
    wired.camera.setInput(0, true);
    wired.camera.setInput(1, false);
    EXPECT_EQ(intsOf(inputs), (std::vector<int>{1, 0}));
    wired.camera.setInput(0, false);
    wired.camera.setInput(1, true);
    EXPECT_EQ(intsOf(inputs), (std::vector<int>{0, 1}));
}

TEST(KestrelPeripherals, ReadTheSensorsTemperatureWhenItIsRead) {
    WiredCamera wired({.type = 0x40FC});  // its sensor has a thermometer
    wired.camera.setTemperature(48.0);
    const CCompAccess temperature = find(wired.driver->GetInfoListHandle(), "Camera/DeviceTemperature");
    // The tolerance of one degree allows for conversion, yet is far below the 13 degrees between
    // the two settings, so a stale value cannot pass.
    EXPECT_NEAR(temperature.propReadF(), 48.0, 1.0);
    wired.camera.setTemperature(61.0);
    EXPECT_NEAR(temperature.propReadF(), 61.0, 1.0);
}

TEST(KestrelPeripherals, ApplyTheControllerAgainWhenSettingsAreLoaded) {
    constexpr int kHrtcMode = 60;
    WiredCamera wired;
    set(wired.controller(), "RTCtrProgram/Step0/OpCode", "TriggerSet");
    set(wired.controller(), "Mode", "Run");
    ASSERT_EQ(wired.driver->SaveSettings("WithController", StorageFlag::Native, StorageScope::User), 0);
    // Logging starts after Run was set, which keeps that first mode write out of the result.
    wired.camera.startLog();
    ASSERT_EQ(wired.driver->LoadSettings("WithController", StorageFlag::Native, StorageScope::User, true), 0);
    const std::vector<sim::Transfer> modeWrites = wired.camera.log([](const sim::Transfer& transfer) {
        // The constant needs no capture, as the lambda uses just its compile-time value.
        return transfer.isI2c() && transfer.kind == sim::TransferKind::ControlOut && transfer.i2cAddress() == kHrtcMode;
    });
    // The controller was running before the load, so isHrtcRunning alone would prove nothing. A
    // logged write to the mode device shows that loading sent the mode again.
    EXPECT_FALSE(modeWrites.empty());
    EXPECT_TRUE(wired.camera.isHrtcRunning());

    // Loaded while the camera is away, the program keeps its mode and runs again once the camera is back.
    wired.camera.unplug();
    sim::settle();
    // Loading before the driver has noticed the loss would test a different case.
    ASSERT_TRUE(eventually([&] { return wired.state() != "Present"; }));
    // Loading succeeds without a camera: the values go into the properties and reach the hardware
    // later.
    ASSERT_EQ(wired.driver->LoadSettings("WithController", StorageFlag::Native, StorageScope::User, true), 0);
    EXPECT_EQ(text(wired.controller(), "Mode"), "Run");
    wired.camera.plug();
    sim::settle();
    ASSERT_TRUE(eventually([&] { return wired.state() == "Present"; }));
    // The state may turn to "Present" before the program has been sent again, hence a second wait.
    EXPECT_TRUE(eventually([&] { return wired.camera.isHrtcRunning(); }));
    // The setting is stored outside the driver and would outlive this test.
    phDeleteStoredSetting("WithController", StorageFlag::Native, StorageScope::User);
}

TEST(KestrelPeripherals, FollowTheLensAndStopItsControllerAtClose) {
    WiredCamera wired({.type = 0x40BC, .motorFocus = true});
    const CCompAccess focus = find(wired.io(), "MotorFocusControl");
    set(focus, "MotorFocusAbsolutePositionDesired", 512);
    // The method returns once the move is commanded. The position arrives later through the lens's
    // own polling, so the next line waits for it.
    EXPECT_EQ(call(find(focus, "MotorFocusMoveToAbsolutePositionDesired@i")), 0);
    EXPECT_TRUE(eventually([&] { return find(focus, "MotorFocusAbsolutePositionCurrent").propReadI() == 512; }));
    // Compares with the simulated lens itself, not with what the driver reports about it.
    EXPECT_EQ(wired.camera.motorFocusPosition(), 512);

    set(wired.controller(), "Mode", "Run");
    wired.camera.startLog();
    wired.driver.reset();
    EXPECT_FALSE(wired.camera.isHrtcRunning());
}

TEST(KestrelPeripherals, StopTheSensorsTimingBeforeTheControllerAtClose) {
    // The MT9M001 board stops its FPGA's timing engine (device 54); the HRTC's mode byte goes to device 60.
    constexpr int kFpgaControl = 54;
    constexpr int kHrtcMode = 60;
    WiredCamera wired({.type = 0x40AC});
    set(wired.controller(), "Mode", "Run");
    ASSERT_TRUE(wired.camera.isHrtcRunning());
    // Starts after the controller is running, so that the log holds what closing writes.
    wired.camera.startLog();
    wired.driver.reset();
    const std::vector<sim::Transfer> writes = wired.camera.log([](const sim::Transfer& transfer) {
        // Keeps the writes to the two devices in one list, in the order they were sent, so that
        // their sequence can be compared.
        return transfer.isI2c() && transfer.kind == sim::TransferKind::ControlOut &&
               (transfer.i2cAddress() == kFpgaControl || transfer.i2cAddress() == kHrtcMode);
    });
    // Exactly one write for each device. It is an ASSERT because both elements are indexed below.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(int{writes[0].i2cAddress()}, kFpgaControl);
    EXPECT_EQ(int{writes[1].i2cAddress()}, kHrtcMode);
    EXPECT_FALSE(wired.camera.isHrtcRunning());
}

TEST(KestrelPeripherals, CloseWhenTheCameraHasGone) {
    // The lens adds a polling thread and a controller of its own that closing normally sends stop
    // commands to; here nothing is left to answer them.
    WiredCamera wired({.type = 0x40BC, .motorFocus = true});
    ASSERT_TRUE(exists(wired.io(), "MotorFocusControl"));
    wired.camera.unplug();
    sim::settle();
    ASSERT_TRUE(eventually([&] { return wired.state() != "Present"; }));
    // The list stays while the camera is away, and its methods report the removal.
    EXPECT_EQ(call(find(wired.io(), "MotorFocusControl/MotorFocusNear@i")), Result::DeviceRemoved);
    EXPECT_NO_THROW(wired.driver.reset());
}

}  // namespace
}  // namespace ox::test
