/*
 * Drives I2CControl the way an application does: set properties in its list, call the execute
 * method, then compare the result code, the status text and the simulated I2C memory. A
 * PeripheralBoard stands behind the control as its host and supplies the sensor, the device state
 * and the external bus, so a test provokes a failure by changing the board. Debug commands take a
 * second way in, with a command and a reply property handed to OnDebugCmdWrite. The last test
 * checks SensorAccessCheck on a bare board.
 */
#include "camera/peripherals/I2CControl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/camera/peripherals/PeripheralBoard.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

// The board is a base class, so its root list exists before the members that add lists to it. The
// control comes last and is therefore destroyed first, while its lists and its host are still
// there.
struct I2cControl : testing::Test, PeripheralBoard {
    I2cControl() {
        open.camera.addI2cMemory(kMemory, 8);
        control.Create(io, callbacks);
    }

    CCompAccess list() const { return find(io, "I2CControl"); }
    int execute() const { return call(find(list(), "I2COperationExecute@i")); }
    std::string status() const { return text(list(), "I2COperationStatus"); }
    std::vector<std::uint8_t> buffer() const { return find(list(), "I2CBuffer").propReadBytes(); }
    void fill(std::vector<std::uint8_t> bytes) const {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(appWriteBytes(find(list(), "I2CBuffer"), bytes.data(), bytes.size()), 0);
    }

    static constexpr std::uint8_t kMemory = 0xA4;
    ListBuilder io = root.addList(kAnyIndex, "IOSubSystem");
    ListBuilder callbacks = root.addList(kAnyIndex, "Callbacks");
    ListBuilder info = root.addList(kAnyIndex, "Info");
    CCompAccess command = info.addString(kAnyIndex, "!DebugCmd").value("");
    CCompAccess reply = info.addString(kAnyIndex, "!DebugCmdReply", CompFlag::ReadOnly).value("");
    I2CControl control{*this};
};

TEST_F(I2cControl, WritesAndReadsADeviceOnTheExternalBus) {
    EXPECT_EQ(list().compIndex(), 5);
    set(list(), "I2CDeviceAddress", kMemory);
    set(list(), "I2CDeviceSubAddress", 0x10);
    set(list(), "I2COperationMode", "Write");
    // No I2CBufferLength is set for the write: three bytes go out because the buffer holds three.
    fill({1, 2, 3});
    EXPECT_EQ(execute(), 0);
    EXPECT_EQ(status(), "Success");
    const std::vector<std::uint8_t> memory = open.camera.i2cMemory(kMemory);
    // Parentheses make this a copy of the bytes 0x10 to 0x12; braces would build a vector of two
    // iterators.
    EXPECT_THAT(std::vector(memory.begin() + 0x10, memory.begin() + 0x13), ElementsAre(1, 2, 3));

    // Emptied first, so that the bytes compared below can only come from the read. It starts at
    // 0x11, one past the byte 1, and takes two: 2 and 3.
    fill({});
    set(list(), "I2COperationMode", "Read");
    set(list(), "I2CDeviceSubAddress", 0x11);
    set(list(), "I2CBufferLength", 2);
    EXPECT_EQ(execute(), 0);
    EXPECT_THAT(buffer(), ElementsAre(2, 3));
}

TEST_F(I2cControl, RefusesWhatCannotBeTransferred) {
    set(list(), "I2CDeviceAddress", kMemory);
    set(list(), "I2CBufferLength", 0);
    // The mode is still the one that Create left. Below, in Write mode, the empty buffer gives the
    // same answer.
    EXPECT_EQ(execute(), Result::InvalidInput);
    EXPECT_EQ(status(), "NotEnoughData");
    set(list(), "I2COperationMode", "Write");
    EXPECT_EQ(execute(), Result::InvalidInput);
    EXPECT_EQ(status(), "NotEnoughData");

    // One byte satisfies the data check although I2CBufferLength is still 0, so the sub-address is
    // the next thing to be refused.
    fill({9});
    set(list(), "I2CDeviceSubAddress", 0x100);  // beyond 8 bits
    EXPECT_EQ(execute(), Result::InvalidInput);
    EXPECT_EQ(status(), "InvalidDeviceSubAddress");

    set(list(), "I2COperationMode", "Read");
    set(list(), "I2CBufferLength", 1);
    set(list(), "I2CDeviceSubAddress", 0);
    set(list(), "I2CDeviceAddress", refusedAddress);
    // The board throws EI2CAccessDenied for this address. The application must see a result code
    // and a status, not an exception.
    EXPECT_EQ(execute(), Result::InvalidInput);
    EXPECT_EQ(status(), "InvalidDeviceAddress");
    // A refused read leaves the buffer as it was, with the 9 filled in above.
    EXPECT_THAT(buffer(), ElementsAre(9));

    // The refused address is still set, so DeviceRemoved also shows that the device state takes
    // precedence over the input.
    state.propWriteI(DeviceState::Absent);
    EXPECT_EQ(execute(), Result::DeviceRemoved);
    EXPECT_EQ(status(), "Failure");
}

TEST_F(I2cControl, HidesWhatTheOperationDoesNotUse) {
    EXPECT_FALSE(find(list(), "I2CBufferLength").isHidden());
    set(list(), "I2COperationMode", "Write");
    // A write takes its length from the buffer, which makes the separate length meaningless.
    EXPECT_TRUE(find(list(), "I2CBufferLength").isHidden());
    set(list(), "I2CDeviceSubAddressWidth", "0");
    // With a width of 0 no sub-address is sent, so there is nothing to enter.
    EXPECT_TRUE(find(list(), "I2CDeviceSubAddress").isHidden());
    set(list(), "I2CDeviceSubAddressWidth", "16");
    EXPECT_FALSE(find(list(), "I2CDeviceSubAddress").isHidden());
}

TEST_F(I2cControl, GoesWithABoardThatIsNoCmosBoard) {
    ASSERT_TRUE(control.exists());
    // GetSensor now returns null. Create may be called again at any time and has to take away what
    // an earlier call built, including the stub in the callbacks list.
    withSensor = false;
    control.Create(io, callbacks);
    EXPECT_FALSE(exists(io, "I2CControl"));
    EXPECT_FALSE(exists(callbacks, "KestrelI2CControlFeatureChangedStub@i"));
    withSensor = true;
    control.Create(io, callbacks);
    EXPECT_TRUE(exists(io, "I2CControl"));
}

TEST_F(I2cControl, RunsDebugCommandsAndKeepsTheirErrors) {
    command.propWriteS("w 0xA4 0x20 0x5A");
    EXPECT_EQ(control.OnDebugCmdWrite(command, reply), 0);
    // The reply repeats the command and adds "ok".
    EXPECT_EQ(reply.propReadS(), "w 0xA4 0x20 0x5A ok");
    EXPECT_EQ(open.camera.i2cMemory(kMemory)[0x20], 0x5A);

    // Sub-address and data are missing.
    command.propWriteS("w 0xA4");
    EXPECT_EQ(control.OnDebugCmdWrite(command, reply), Result::InvalidInput);
    EXPECT_THAT(reply.propReadS(), StartsWith("Err: Short cmd"));

    command.propWriteS("i");
    EXPECT_EQ(control.OnDebugCmdWrite(command, reply), 0);
    EXPECT_EQ(reply.propReadS(), "Usb Err = 0");

    command.propWriteS("");
    EXPECT_EQ(control.OnDebugCmdWrite(command, reply), Result::InvalidInput);

    // The command is the one that worked above, so the absent device alone makes it fail. No text
    // from an earlier command may remain in the reply.
    command.propWriteS("w 0xA4 0x20 0x5A");
    state.propWriteI(DeviceState::Absent);
    EXPECT_EQ(control.OnDebugCmdWrite(command, reply), Result::DeviceRemoved);
    EXPECT_EQ(reply.propReadS(), "");
}

TEST(SensorAccessCheck, NeedsStateAndSensor) {
    PeripheralBoard board;
    EXPECT_EQ(SensorAccessCheck(board), 0);
    board.withSensor = false;
    EXPECT_EQ(SensorAccessCheck(board), Result::InvalidState);
    // Sensor and device are both gone here, and the state is what gets reported: it is checked
    // before the sensor.
    board.state.propWriteI(DeviceState::Absent);
    EXPECT_EQ(SensorAccessCheck(board), Result::DeviceRemoved);
    board.state = CCompAccess::invalid();
    EXPECT_EQ(SensorAccessCheck(board), Result::InvalidState);
}

}  // namespace
}  // namespace ox::test
