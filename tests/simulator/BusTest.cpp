/*
 * Plays the host against simulated cameras and checks what a program sees when cables, sleep, pipe
 * state and faults interfere. A test builds its cameras before the Wire that opens one of them,
 * because a handle belongs to the device it was opened on and dies with its removal. Raw frames
 * are queued on the camera, started by request 0xB3 and collected by PendingRead; injected faults
 * strike somewhere along that path. The last test watches the same traffic through the camera's
 * trace and log.
 */
#include "platform/os/MessageWindow.h"
#include "tests/simulator/Wire.h"

#include <thread>

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using usbdriver::ControlCode;

TEST(Bus, IndicesCloseUpAndOldHandlesStayDead) {
    sim::Camera first({.serial = "FIRST"});
    sim::Camera second({.serial = "SECOND"});
    // Index 0 is FIRST here. Unplugging it moves SECOND down to index 0, and plugging it in again
    // appends FIRST at index 1, so an index names a position and not a camera.
    Wire old(0);
    const PendingRead read(*old.file, 512);

    first.unplug();
    EXPECT_THAT(usbdriver::devicePaths(), ElementsAre(HasSubstr("SECOND")));
    EXPECT_EQ(read.status(), Error::DeviceNotConnected);

    first.plug();
    EXPECT_THAT(usbdriver::devicePaths(), ElementsAre(HasSubstr("SECOND"), HasSubstr("FIRST")));
    // The camera is back, but this handle was opened before the removal and keeps failing; a fresh
    // Wire has to be opened at the new index.
    EXPECT_EQ(old.out(0xB5), Error::DeviceNotConnected);
    EXPECT_EQ(Wire(1).out(0xB5), Error::None);
}

TEST(Bus, AnnouncesCableAndSleep) {
    sim::Camera camera;
    Wire wire;
    os::MessageWindow window;
    std::vector<uint32_t> events;
    const os::DeviceNotification interfaces(window, usbdriver::kInterfaceClass);
    // Two registrations share one window, one for the interface class and one for the open handle.
    // That is why the list below expects 0x8004 twice but 0x8000 once for a single power cycle.
    const os::DeviceNotification handle(window, wire.file->handle());
    std::thread thread([&] { window.run([&](const os::Message& message) { events.push_back(message.event); }); });

    wire.loadFpga();
    sim::suspend();
    EXPECT_EQ(wire.out(0xB5), Error::GeneralFailure);
    sim::resume();
    // The FPGA loaded before the sleep is no longer done afterwards, so a program has to load it
    // again after resuming.
    EXPECT_FALSE(wire.isDone());
    camera.powerCycle();
    sim::settle();

    window.quit();
    // The vector has no lock, so it may be read here only after the thread that fills it has been
    // joined.
    thread.join();
    EXPECT_THAT(events, ElementsAre(4, 18, 7, 0x8004, 0x8004, 0x8000));
}

TEST(Bus, ReadsCompleteInOrderAndEndWithTheFrame) {
    sim::Camera camera;
    Wire wire;
    camera.queueRawFrame({1, 2, 3, 4, 5});
    camera.queueRawFrame({6, 7});
    // Five bytes meet reads of three: the first takes 1 to 3, the second ends short with 4 and 5
    // because the frame is over, and the third waits for the next frame rather than completing
    // empty.
    const PendingRead a(*wire.file, 3), b(*wire.file, 3), c(*wire.file, 3);
    EXPECT_TRUE(a.isPending());

    wire.out(0xB3);
    EXPECT_THAT(a.data(), ElementsAre(1, 2, 3));
    EXPECT_THAT(b.data(), ElementsAre(4, 5));
    EXPECT_TRUE(c.isPending());
    wire.out(0xB3);
    EXPECT_THAT(c.data(), ElementsAre(6, 7));
}

TEST(Bus, UnreadDataStaysUntilAFifoIsReset) {
    sim::Camera camera;
    Wire wire;
    // Two of three bytes are taken, so byte 3 is left over. Either reset must drop it, or the last
    // read would complete with it instead of staying pending.
    for (const uint8_t reset : {0xB5, 0xB6}) {
        camera.queueRawFrame({1, 2, 3});
        wire.out(0xB3);
        EXPECT_THAT(PendingRead(*wire.file, 1).data(), ElementsAre(1));
        EXPECT_THAT(PendingRead(*wire.file, 1).data(), ElementsAre(2));
        wire.out(reset);
        EXPECT_TRUE(PendingRead(*wire.file, 1).isPending());
    }
}

TEST(Bus, AnAbortedPipeNeedsAResetAndClosingSparesOtherHandles) {
    sim::Camera camera;
    Wire wire;
    const PendingRead read(*wire.file, 8);
    // The temporary Wire opens a second handle to the same camera and closes it at the end of the
    // statement, which must not cancel the read on the first handle.
    Wire().identity();
    EXPECT_TRUE(read.isPending());

    wire.pipe(ControlCode::AbortPipe);
    EXPECT_EQ(read.status(), Error::OperationAborted);
    // An aborted pipe refuses new reads at once until it is reset; without the reset below, the
    // final check would see this error too.
    EXPECT_EQ(PendingRead(*wire.file, 8).status(), Error::GeneralFailure);
    wire.pipe(ControlCode::ResetPipe);

    // Buffer and record are declared outside the statement because the temporary Wire closes its
    // handle at the semicolon, and the read that this aborts still reports into them.
    Bytes buffer(8);
    usbdriver::Overlapped record;
    Wire().file->read(buffer, record);
    EXPECT_EQ(record.result().error, Error::OperationAborted);
    EXPECT_TRUE(PendingRead(*wire.file, 8).isPending());
}

TEST(Bus, RefusesAnyWrongByteInTheTransferHeader) {
    sim::Camera camera;
    Wire wire;
    for (const size_t offset : {0, 4, 8, 12, 16, 21, 26, 28}) {
        // The packet is rebuilt for each offset so that just one header byte is wrong at a time.
        Bytes packet = Wire::packet(true, 0xB7, 0, 0, Bytes(2));
        packet[offset] += 2;
        EXPECT_EQ(wire.send(packet).error, Error::InvalidParameter) << offset;
    }
}

TEST(Faults, StrikeTheChosenTransfersAndKeepThemFromTheCamera) {
    sim::Camera camera;
    Wire wire;
    // The filter decides what is counted: of the four writes to 0xA2 the first passes, the next
    // two fail and the fourth passes. The 0xB5 requests between them neither fail nor use up the
    // count.
    camera.inject({.kind = sim::FaultKind::Fail, .only = sim::isI2cWrite(0xA2), .after = 1, .count = 2});
    for (uint8_t i = 0; i < 4; ++i) {
        EXPECT_EQ(wire.out(0xB8, Wire::i2c(0xA2), 100 + i, {i}),
                  i == 1 || i == 2 ? Error::GeneralFailure : Error::None);
        EXPECT_EQ(wire.out(0xB5), Error::None);
    }
    // Bytes 101 and 102 still read 0xFF, so a struck write never reached the memory, yet the total
    // of 8 transfers includes the two struck ones.
    EXPECT_THAT(camera.eeprom(100, 4), ElementsAre(0, 0xFF, 0xFF, 3));
    EXPECT_EQ(camera.faultsStruck(), 2U);
    EXPECT_EQ(camera.transferCount(), 8U);

    // Request 0xB5 carries no data that could be cut and succeeds. The two-byte version answer
    // then arrives as one byte, 45, with no error.
    camera.inject({.kind = sim::FaultKind::Short});
    EXPECT_EQ(wire.out(0xB5), Error::None);
    EXPECT_THAT(wire.in(0xB7, 2).value(), ElementsAre(45));
}

TEST(Faults, StrikeBulkReadsWhenTheirDataArrives) {
    const struct {
        sim::FaultKind kind;
        Error second, third;
        Bytes secondData, thirdData;
        bool plugged;
    } cases[] = {
        {sim::FaultKind::Fail, Error::GeneralFailure, Error::None, {}, {5, 6}, true},
        {sim::FaultKind::Short, Error::None, Error::None, {3}, {5, 6}, true},
        {sim::FaultKind::Unplug, Error::DeviceNotConnected, Error::DeviceNotConnected, {}, {}, false},
        {sim::FaultKind::PowerCycle, Error::DeviceNotConnected, Error::DeviceNotConnected, {}, {}, true},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(static_cast<int>(expected.kind));
        sim::Camera camera;
        Wire wire;
        camera.queueRawFrame({1, 2, 3, 4, 5, 6});
        // With one match let through, the fault hits the second of three two-byte reads. Fail
        // loses bytes 3 and 4, Short delivers 3 and loses 4, and in both cases the third read
        // still gets 5 and 6. Unplug and PowerCycle end the third read as well.
        camera.inject({.kind = expected.kind, .only = sim::isKind(sim::TransferKind::BulkIn), .after = 1});
        const PendingRead first(*wire.file, 2), second(*wire.file, 2), third(*wire.file, 2);
        wire.out(0xB3);
        EXPECT_THAT(first.data(), ElementsAre(1, 2));
        EXPECT_EQ(second.status(), expected.second);
        EXPECT_EQ(second.data(), expected.secondData);
        EXPECT_EQ(third.status(), expected.third);
        EXPECT_EQ(third.data(), expected.thirdData);
        EXPECT_EQ(usbdriver::devicePaths().size(), expected.plugged ? 1U : 0U);
    }
}

TEST(Faults, ASilentCameraAnswersButSendsNothing) {
    sim::Camera camera;
    Wire wire;
    camera.setSilent(true);
    camera.queueRawFrame({1});
    const PendingRead read(*wire.file, 1);
    EXPECT_EQ(wire.out(0xB3), Error::None);
    EXPECT_TRUE(read.isPending());
    // No second 0xB3 is sent: the frame requested during the silence was held back and arrives
    // once the faults are cleared.
    camera.clearFaults();
    EXPECT_THAT(read.data(), ElementsAre(1));
}

TEST(Faults, EveryReadEndsWhileAnotherThreadPullsTheCable) {
    sim::Camera camera;
    // Declared after the camera, so the thread is stopped and joined before the camera it uses is
    // destroyed.
    std::jthread cable([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            camera.powerCycle();
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 300; ++round) {
        const std::vector<std::string> paths = usbdriver::devicePaths();
        // The path can go stale between listing and opening, so a failed open is skipped and not
        // counted as an error.
        const auto file = paths.empty() ? nullptr : usbdriver::DeviceFile::open(paths[0]);
        if (file) {
            Bytes buffer(8);
            usbdriver::Overlapped record;
            file->read(buffer, record);
            // No frame is ever requested, so the removal of the device is what ends this read. If
            // a removal slipped past a read that was just being queued, the test would hang here.
            record.wait();
            EXPECT_EQ(record.result().error, Error::DeviceNotConnected);
        }
    }
}

TEST(Traffic, IsKeptOnlyOnRequestAndTracedWithoutEepromData) {
    sim::Camera camera;
    Wire wire;
    std::vector<std::string> lines;
    camera.setTrace([&](const sim::Transfer& transfer) { lines.push_back(describe(transfer)); });
    wire.in(0xB7, 2);
    EXPECT_TRUE(camera.log().empty());

    camera.startLog();
    wire.writeEeprom(7000, {0xCA, 0xFE});
    wire.readEeprom(7000, 2);
    EXPECT_EQ(camera.log().size(), 2U);
    // The log keeps the EEPROM bytes, whereas the traced lines for the same two transfers must not
    // show them.
    EXPECT_THAT(camera.log(sim::isI2cRead(0xA3)).at(0).data, ElementsAre(0xCA, 0xFE));
    EXPECT_THAT(lines,
                ElementsAre("control-in  request=0xB7 value=0x0000 index=0x0000 length=2 moved=2 status=0 data=2D00",
                            Not(HasSubstr("data")), Not(HasSubstr("data"))));
}

}  // namespace
}  // namespace ox::test
