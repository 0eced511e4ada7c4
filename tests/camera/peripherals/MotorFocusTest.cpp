/*
 * Checks the lens controller's protocol and the thread that follows its position. The parser for
 * status answers is tested by itself; the rest runs MotorFocusControl on a PeripheralBoard with a
 * simulated lens. Methods in the property list send framed text commands, and the thread polls the
 * position until the motor settles, so commands and polls share one I2C device. Tests therefore
 * search the log for a command instead of expecting an exact sequence, and wait for positions to
 * arrive.
 */
#include "camera/peripherals/MotorFocus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cam_drv_ox/FpgaRegisters.h"
#include "tests/camera/peripherals/PeripheralBoard.h"

namespace ox::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

TEST(MotorFocusStatus, TakesFourFieldsOfHexadecimalNumbers) {
    // A sign and a 0x prefix are both accepted: -0x10 is -16 and 1F is 31. A nonzero second field
    // and a large deviation each keep it from being settled.
    const auto moving = MotorFocusStatus::parse("10 080000 -0x10 1F");
    ASSERT_TRUE(moving);
    EXPECT_EQ(moving->position, -16);
    EXPECT_EQ(moving->deviation, 31);
    EXPECT_FALSE(moving->settled());

    struct Row {
        const char* answer;
        bool settled;
    };
    // A deviation of 4 in either direction still counts as settled, 5 does not. In the last row
    // the second field alone says that the motor is moving, although the deviation is 0.
    for (const Row& row : {Row{"10 0 1000 4", true}, Row{"10 0 1000 -4", true}, Row{"10 0 1000 -5", false},
                           Row{"10 080000 1000 0", false}}) {
        const auto status = MotorFocusStatus::parse(row.answer);
        ASSERT_TRUE(status) << row.answer;
        EXPECT_EQ(status->settled(), row.settled) << row.answer;
    }
    // Too few fields, too many, and text that is no hexadecimal number give no status at all, not
    // one with zeros in it.
    for (const char* wrong : {"", "10 0 1000", "10 0 1000 0 0", "10 0 xyz 0", "ERROR"}) {
        EXPECT_FALSE(MotorFocusStatus::parse(wrong)) << wrong;
    }
}

struct MotorFocus : testing::Test, PeripheralBoard {
    MotorFocus() : PeripheralBoard(0x40BC, true) {}
    // The position thread calls back into this board, so it may run only while the whole test object exists.
    void SetUp() override {
        // Create starts the thread. The log begins after it and leaves out what Create itself
        // sent.
        focus.Create(io);
        open.camera.startLog();
    }
    // One test has already closed the control by then, so Close must bear being called twice.
    void TearDown() override { focus.Close(); }

    CCompAccess list() const { return find(io, "MotorFocusControl"); }
    int position() const { return find(list(), "MotorFocusAbsolutePositionCurrent").propReadI(); }
    std::vector<std::string> commands() const { return textsWritten(FpgaDevice::MotorFocus); }

    ListBuilder io = root.addList(kAnyIndex, "IOSubSystem");
    MotorFocusControl focus{*this};
};

TEST_F(MotorFocus, SendsTheApplicationsCommandFramed) {
    EXPECT_EQ(list().compIndex(), 4);
    EXPECT_TRUE(focus.isThreadRunning());
    set(list(), "MotorFocusSendBuffer", " 01 ");
    EXPECT_EQ(call(find(list(), "MotorFocusSend@i")), 0);
    // The blanks around the command are trimmed before it is framed with angle brackets and a
    // carriage return. The answer below comes back without its frame.
    EXPECT_THAT(commands(), Contains("<01>\r"));
    EXPECT_EQ(text(list(), "MotorFocusReceiveBuffer"), "01 simulated motor focus");

    set(list(), "MotorFocusSendBuffer", "   ");
    // Blanks alone trim down to nothing, which is refused. The answer to the earlier command must
    // be gone as well.
    EXPECT_EQ(call(find(list(), "MotorFocusSend@i")), Result::InvalidInput);
    EXPECT_EQ(text(list(), "MotorFocusReceiveBuffer"), "");
}

TEST_F(MotorFocus, MovesAndFollowsThePositionUntilTheMotorSettles) {
    set(list(), "MotorFocusAbsolutePositionDesired", 4096);
    EXPECT_EQ(call(find(list(), "MotorFocusMoveToAbsolutePositionDesired@i")), 0);
    EXPECT_TRUE(eventually([&] { return position() == 4096; }));
    EXPECT_THAT(commands(), Contains("<20 1>\r"));
    // 4096 is 0x1000, sent as eight hexadecimal digits.
    EXPECT_THAT(commands(), Contains("<08 00001000>\r"));

    EXPECT_EQ(call(find(list(), "MotorFocusNear@i")), 0);
    // No increment was set, so the default of 100 (0x64) applies. Near counts upwards: 4096 + 100
    // = 4196.
    EXPECT_THAT(commands(), Contains("<06 1 00000064>\r"));
    EXPECT_TRUE(eventually([&] { return position() == 4196; }));
    set(list(), "MotorFocusIncrement", 1000);
    EXPECT_EQ(call(find(list(), "MotorFocusFar@i")), 0);
    // Far counts downwards: 1000 is 0x3e8, and 4196 - 1000 = 3196.
    EXPECT_THAT(commands(), Contains("<06 0 000003e8>\r"));
    EXPECT_TRUE(eventually([&] { return position() == 3196; }));
    EXPECT_EQ(open.camera.motorFocusPosition(), 3196);
}

TEST_F(MotorFocus, EachCommandGetsItsOwnAnswerWhileThePositionIsPolled) {
    set(list(), "MotorFocusAbsolutePositionDesired", 0x7FFFFFFF);
    // The target is so far away that the motor keeps moving, and the thread keeps polling, during
    // the whole loop.
    ASSERT_EQ(call(find(list(), "MotorFocusMoveToAbsolutePositionDesired@i")), 0);
    set(list(), "MotorFocusSendBuffer", "01");
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(call(find(list(), "MotorFocusSend@i")), 0);
        // If a poll came between a command and its answer, this buffer would hold a position
        // status instead.
        ASSERT_EQ(text(list(), "MotorFocusReceiveBuffer"), "01 simulated motor focus") << i;
    }
}

TEST_F(MotorFocus, RefusesWhileTheDeviceIsAbsent) {
    state.propWriteI(DeviceState::Absent);
    EXPECT_EQ(call(find(list(), "MotorFocusNear@i")), Result::DeviceRemoved);
    EXPECT_EQ(call(find(list(), "MotorFocusSend@i")), Result::DeviceRemoved);
}

TEST_F(MotorFocus, ClosingEndsTheThreadAndStopsTheController) {
    focus.Close();
    EXPECT_FALSE(focus.isThreadRunning());
    // Read after Close: the thread has ended, so no poll can follow the two commands that stop the
    // controller.
    const std::vector<std::string> sent = commands();
    // Guards the iterator arithmetic in the next line.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_THAT(std::vector(sent.end() - 2, sent.end()), ElementsAre("<03>\r", "<02>\r"));
}

TEST(MotorFocusAbsent, HasNoListAndNoThread) {
    PeripheralBoard board;
    const ListBuilder io = board.root.addList(kAnyIndex, "IOSubSystem");
    // The board is built without motor focus by default.
    MotorFocusControl focus(board);
    focus.Create(io);
    EXPECT_FALSE(exists(io, "MotorFocusControl"));
    EXPECT_FALSE(focus.isThreadRunning());
}

TEST(MotorFocusRemoved, GoesWithTheController) {
    PeripheralBoard board(0x40BC, true);
    const ListBuilder io = board.root.addList(kAnyIndex, "IOSubSystem");
    MotorFocusControl focus(board);
    focus.Create(io);
    ASSERT_TRUE(focus.isThreadRunning());
    board.withSensor = false;
    // A second Create without the sensor has to end the running thread as well as remove the list.
    focus.Create(io);
    EXPECT_FALSE(exists(io, "MotorFocusControl"));
    EXPECT_FALSE(focus.isThreadRunning());
}

}  // namespace
}  // namespace ox::test
