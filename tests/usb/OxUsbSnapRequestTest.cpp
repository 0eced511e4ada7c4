/*
 * Follows an image request from start_snap, which queues bulk reads on the caller's buffer, to
 * wait_snap, which collects them and returns the number of bytes with flags that tell how it
 * ended. The tests play through complete images, time-outs, aborts, failed transfers and
 * connections that close or reopen in between. A silent camera leaves reads unanswered, so
 * pendingReads() shows how many are still queued. A rule runs through the tests: once a request
 * has been collected or destroyed, none of its reads may remain on the buffer.
 */
#include <functional>
#include <thread>

#include "fx2/Fx2.h"
#include "tests/usb/UsbTesting.h"
#include "usb/OxUsbSnapRequest.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using Snap = COxUsbSnapRequest;

// With these sizes the largest image is 0x10000 / 0x1000 = 16 blocks.
constexpr int kBlock = 0x1000;
constexpr int kMaxPixels = 0x10000;

Bytes pattern(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // i * 7 alone would repeat every 256 bytes. The second term shifts each stretch of 256, so
        // blocks differ: byte 0 is 0 and byte 0x1000 is 16. Swapped blocks would therefore be
        // noticed.
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    }
    return bytes;
}

std::vector<uint32_t> bulkReads(const sim::Camera& camera) {
    std::vector<uint32_t> lengths;
    for (const sim::Transfer& read : camera.log(sim::isKind(sim::TransferKind::BulkIn))) {
        lengths.push_back(read.length);
    }
    return lengths;
}

struct SnapFixture {
    // The request works on this connection, so the camera is declared first and is destroyed after
    // it.
    OpenCamera open;
    Snap request{open.connection, 32, kMaxPixels, kBlock};
    Bytes buffer = Bytes(kMaxPixels);

    SnapFixture() { request.set_buffer(buffer.data()); }
};

TEST(SnapRequest, CollectsTheBlocksOfAnImageInOrder) {
    SnapFixture snap;
    // 3 * 4096 + 100 = 12388 bytes, which must come in as three full reads and one of 100.
    const Bytes image = pattern(3 * kBlock + 100);
    snap.open.camera.queueRawFrame(image);
    snap.open.camera.startLog();
    EXPECT_EQ(snap.request.start_snap(kBlock, 3, 100, 0), 0);
    uint32_t flags = 0;
    EXPECT_EQ(snap.request.wait_snap(flags, 0), image.size());
    EXPECT_EQ(flags, Snap::CAPTURE_READY);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), snap.buffer.begin()));
    EXPECT_THAT(bulkReads(snap.open.camera), ElementsAre(kBlock, kBlock, kBlock, 100));
}

TEST(SnapRequest, AnImageOfOneBlockIsOneRead) {
    SnapFixture snap;
    snap.open.camera.queueRawFrame(pattern(kBlock));
    snap.open.camera.startLog();
    // The caller counts in units of 1024 bytes. Four of them make 4096, exactly one block of the
    // request, so they are joined into one read.
    EXPECT_EQ(snap.request.start_snap(kBlock / 4, 4, 0, 0), 0);
    uint32_t flags = 0;
    EXPECT_EQ(snap.request.wait_snap(flags, 0), static_cast<uint32_t>(kBlock));
    EXPECT_EQ(flags, Snap::CAPTURE_READY);
    EXPECT_THAT(bulkReads(snap.open.camera), ElementsAre(kBlock));
}

TEST(SnapRequest, RefusesAnImageLargerThanItsPlan) {
    OpenCamera open;
    // Unanswered reads stay queued, which lets the test count them.
    open.camera.setSilent(true);
    Snap request(open.connection, 32, 0x200000, 0x20000);  // 49 descriptors
    // There is room for all 48 blocks, so the refusal below comes from the plan and not from the
    // buffer.
    Bytes buffer(48 * 0x20000);
    request.set_buffer(buffer.data());
    EXPECT_EQ(request.start_snap(0x20000, 48, 0, -1), -1);
    // The refusal comes before the first read is queued, so nothing has to be undone.
    EXPECT_EQ(open.camera.pendingReads(), 0u);
    EXPECT_EQ(request.start_snap(0x20000, 47, 0, -1), 0);
    EXPECT_EQ(open.camera.pendingReads(), 47u);
}

TEST(SnapRequest, TheDelayDecidesTheTrigger) {
    const struct {
        // A negative delay starts the reads without triggering the camera. Zero and positive
        // delays send exactly one trigger.
        int delay;
        size_t triggers;
    } cases[] = {{-1, 0}, {0, 1}, {5, 1}};
    for (const auto& [delay, triggers] : cases) {
        SnapFixture snap;
        snap.open.camera.startLog();
        EXPECT_EQ(snap.request.start_snap(kBlock, 2, 0, delay), 0);
        EXPECT_EQ(snap.open.camera.log(sim::isRequest(kFx2Trigger)).size(), triggers) << delay;
        // Ends the reads before the fixture and its buffer go away.
        snap.request.abort_snap();
    }
}

TEST(SnapRequest, NothingQueuedIsAnError) {
    SnapFixture snap;
    uint32_t flags = 0;
    EXPECT_EQ(snap.request.wait_snap(flags, 0), 0u);
    // CAPTURE_READY is missing here, unlike after a transfer that was started and then failed.
    EXPECT_EQ(flags, Snap::CAPTURE_ERROR);
}

TEST(SnapRequest, ATimeOutLeavesNoReadOnTheBuffer) {
    SnapFixture snap;
    snap.open.camera.setSilent(true);
    EXPECT_EQ(snap.request.start_snap(kBlock, 3, 0, -1), 0);
    EXPECT_EQ(snap.open.camera.pendingReads(), 3u);
    uint32_t flags = 0;
    EXPECT_EQ(snap.request.wait_snap(flags, 1), 0u);
    EXPECT_EQ(flags, Snap::CAPTURE_TIMEOUT);
    // The wait itself withdraws the three reads when its time is up, so the caller may reuse or
    // free the buffer as soon as it returns.
    EXPECT_EQ(snap.open.camera.pendingReads(), 0u);

    // The request is whole again.
    snap.open.camera.setSilent(false);
    snap.open.camera.queueRawFrame(pattern(kBlock));
    EXPECT_EQ(snap.request.start_snap(kBlock, 1, 0, 0), 0);
    EXPECT_EQ(snap.request.wait_snap(flags, 0), static_cast<uint32_t>(kBlock));
    EXPECT_EQ(flags, Snap::CAPTURE_READY);
}

TEST(SnapRequest, FailedBlocksSetTheirFlags) {
    const struct {
        sim::FaultKind kind;
        uint32_t flags;
    } cases[] = {
        {sim::FaultKind::Fail, Snap::CAPTURE_READY | Snap::CAPTURE_ERROR | Snap::GENERIC_ERROR},
        {sim::FaultKind::Unplug, Snap::CAPTURE_READY | Snap::CAPTURE_ERROR | Snap::DEVICE_GONE},
    };
    for (const auto& [kind, expected] : cases) {
        SnapFixture snap;
        snap.open.camera.queueRawFrame(pattern(2 * kBlock));
        // The fault hits the first bulk read. One bad block spoils the image, so the wait returns
        // 0 bytes and not the part that arrived.
        snap.open.camera.inject({.kind = kind, .only = sim::isKind(sim::TransferKind::BulkIn)});
        EXPECT_EQ(snap.request.start_snap(kBlock, 2, 0, 0), 0);
        uint32_t flags = 0;
        EXPECT_EQ(snap.request.wait_snap(flags, 0), 0u);
        // The removal's notice may close the connection before the wait collects the failed block: the camera has
        // gone all the same.
        EXPECT_EQ(flags, expected) << Snap::flags_to_string(flags);
        EXPECT_EQ(snap.open.camera.pendingReads(), 0u);
    }
}

TEST(SnapRequest, AnAbortEndsTheReads) {
    SnapFixture snap;
    snap.open.camera.setSilent(true);
    EXPECT_EQ(snap.request.start_snap(kBlock, 2, 0, -1), 0);
    // The abort does not collect the request. The wait that follows does, and it reports the abort
    // without CAPTURE_ERROR.
    EXPECT_EQ(snap.request.abort_snap(), 1);
    uint32_t flags = 0;
    EXPECT_EQ(snap.request.wait_snap(flags, 0), 0u);
    EXPECT_EQ(flags, Snap::CAPTURE_READY | Snap::REQUEST_ABORTED);
}

TEST(SnapRequest, AnotherThreadMayAbortTheWait) {
    SnapFixture snap;
    snap.open.camera.setSilent(true);
    EXPECT_EQ(snap.request.start_snap(kBlock, 3, 0, -1), 0);
    uint32_t flags = 0;
    std::thread waiter([&] { snap.request.wait_snap(flags, 0); });
    // The abort may come before or after the waiter has begun to wait, and the outcome must be the
    // same. The camera is silent and the limit is 0, yet no CAPTURE_TIMEOUT is expected.
    EXPECT_EQ(snap.request.abort_snap(), 1);
    waiter.join();
    // The flags are written by the other thread, so they are read only after the join.
    EXPECT_EQ(flags, Snap::CAPTURE_READY | Snap::REQUEST_ABORTED);
    EXPECT_EQ(snap.open.camera.pendingReads(), 0u);
}

TEST(SnapRequest, AClosedConnection) {
    SnapFixture snap;
    snap.open.camera.setSilent(true);
    EXPECT_EQ(snap.request.start_snap(kBlock, 2, 0, -1), 0);
    ASSERT_EQ(snap.open.connection.enable(false), 0);
    uint32_t flags = 0;
    // Collecting a transfer that was cut off still works on a closed connection and reports
    // through the flags, whereas starting or aborting throws.
    EXPECT_EQ(snap.request.wait_snap(flags, 0), 0u);
    EXPECT_EQ(flags, Snap::CAPTURE_READY | Snap::CAPTURE_ERROR);
    EXPECT_THROW(snap.request.start_snap(kBlock, 2, 0, -1), EDeviceNotOpen);
    EXPECT_THROW(snap.request.abort_snap(), EDeviceNotOpen);
}

// A connection closed under a waiting transfer fails it; only a camera that left the bus has gone.
TEST(SnapRequest, AClosedConnectionTellsARemovalFromASleepOrAClose) {
    const struct {
        const char* name;
        std::function<void(OpenCamera&)> close;
        std::function<void(OpenCamera&)> reopen;
        uint32_t flags;
    } cases[] = {
        {"closed", [](OpenCamera& open) { ASSERT_EQ(open.connection.enable(false), 0); },
         [](OpenCamera& open) { ASSERT_EQ(open.connection.enable(true), 0); },
         Snap::CAPTURE_READY | Snap::CAPTURE_ERROR},
        {"asleep", [](OpenCamera&) { sim::suspend(); }, [](OpenCamera&) { sim::resume(); },
         Snap::CAPTURE_READY | Snap::CAPTURE_ERROR},
        {"unplugged",
         [](OpenCamera& open) {
             open.camera.unplug();
             sim::settle();
         },
         [](OpenCamera& open) {
             open.camera.plug();
             sim::settle();
         },
         Snap::CAPTURE_READY | Snap::CAPTURE_ERROR | Snap::DEVICE_GONE},
    };
    // All cases share one request. Each wait must therefore leave it fit for the next start_snap,
    // even after its connection was closed.
    SnapFixture snap;
    snap.open.camera.setSilent(true);
    for (const auto& [name, close, reopen, expected] : cases) {
        ASSERT_TRUE(snap.open.connection.isOpen()) << name;
        EXPECT_EQ(snap.request.start_snap(kBlock, 2, 0, -1), 0) << name;
        close(snap.open);
        // An ASSERT inside one of the lambdas ends just that lambda, so the state is checked again
        // here.
        ASSERT_FALSE(snap.open.connection.isOpen()) << name;
        uint32_t flags = 0;
        EXPECT_EQ(snap.request.wait_snap(flags, 0), 0u) << name;
        EXPECT_EQ(flags, expected) << name << ": " << Snap::flags_to_string(flags);
        reopen(snap.open);
    }
}

// The camera may be back, and its connection open again, before a transfer cut off by its departure is collected.
// That transfer fails as if the connection were still closed, and leaves alone a transfer of the new connection.
TEST(SnapRequest, ATransferOfAnEarlierConnectionFailsAndLeavesTheNewOneAlone) {
    const struct {
        const char* name;
        std::function<void(OpenCamera&)> leaveAndComeBack;
        uint32_t flags;
    } cases[] = {
        {"closed",
         [](OpenCamera& open) {
             ASSERT_EQ(open.connection.enable(false), 0);
             ASSERT_EQ(open.connection.enable(true), 0);
         },
         Snap::CAPTURE_READY | Snap::CAPTURE_ERROR},
        {"asleep",
         [](OpenCamera&) {
             sim::suspend();
             sim::resume();
         },
         Snap::CAPTURE_READY | Snap::CAPTURE_ERROR},
        {"unplugged",
         [](OpenCamera& open) {
             open.camera.unplug();
             sim::settle();
             open.camera.plug();
             sim::settle();
         },
         Snap::CAPTURE_READY | Snap::CAPTURE_ERROR | Snap::DEVICE_GONE},
    };
    for (const auto& [name, leaveAndComeBack, expected] : cases) {
        SnapFixture snap;
        // A second request on the same connection, with its own buffer, stands for the transfer
        // that begins after the return.
        Snap next(snap.open.connection, 32, kMaxPixels, kBlock);
        Bytes nextBuffer(kMaxPixels);
        next.set_buffer(nextBuffer.data());
        snap.open.camera.setSilent(true);
        EXPECT_EQ(snap.request.start_snap(kBlock, 2, 0, -1), 0) << name;
        // The first request keeps its two reads from the old connection. They are deliberately not
        // collected until the new connection has a transfer of its own.
        leaveAndComeBack(snap.open);
        ASSERT_TRUE(snap.open.connection.isOpen()) << name;

        // The new connection's transfer is triggered; the silent camera holds its image back.
        const Bytes image = pattern(2 * kBlock);
        snap.open.camera.queueRawFrame(image);
        snap.open.camera.startLog();
        EXPECT_EQ(next.start_snap(kBlock, 2, 0, 0), 0) << name;
        uint32_t flags = 0;
        EXPECT_EQ(snap.request.wait_snap(flags, 0), 0u) << name;
        EXPECT_EQ(flags, expected) << name << ": " << Snap::flags_to_string(flags);
        // Aborting the pipe would end every read queued on it, including those of the new
        // transfer. The old request must therefore fail without that command.
        EXPECT_TRUE(snap.open.camera.log(sim::isKind(sim::TransferKind::AbortPipe)).empty()) << name;

        // Now the camera delivers the image it held back, and all 2 * 4096 = 8192 bytes must reach
        // the second buffer untouched by the first request's failure.
        snap.open.camera.setSilent(false);
        EXPECT_EQ(next.wait_snap(flags, 0), image.size()) << name;
        EXPECT_EQ(flags, Snap::CAPTURE_READY) << name << ": " << Snap::flags_to_string(flags);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), nextBuffer.begin())) << name;
    }
}

TEST(SnapRequest, DestructionEndsItsReads) {
    OpenCamera open;
    open.camera.setSilent(true);
    // The buffer is declared outside the block, so it outlives the request and the reads that the
    // destructor has to end.
    Bytes buffer(2 * kBlock);
    {
        Snap request(open.connection, 32, kMaxPixels, kBlock);
        request.set_buffer(buffer.data());
        EXPECT_EQ(request.start_snap(kBlock, 2, 0, -1), 0);
        EXPECT_EQ(open.camera.pendingReads(), 2u);
    }
    EXPECT_EQ(open.camera.pendingReads(), 0u);
}

TEST(SnapRequest, Settings) {
    SnapFixture snap;
    // The setters return the value now in force. A block larger than the maximum, 65537 against
    // 65536, or of size 0 is refused and leaves 4096 in place.
    EXPECT_EQ(snap.request.set_block_size(kMaxPixels + 1), kBlock);
    EXPECT_EQ(snap.request.set_block_size(0), kBlock);
    EXPECT_EQ(snap.request.set_block_size(2 * kBlock), 2 * kBlock);
    // A negative fill level selects 15, while 4 is taken as given.
    EXPECT_EQ(snap.request.set_pipeline_fill_level(-1), 15);
    EXPECT_EQ(snap.request.set_pipeline_fill_level(4), 4);
    EXPECT_EQ(snap.request.set_max_number_of_pixels(2 * kMaxPixels), 2 * kMaxPixels);

    EXPECT_TRUE(snap.request.isFirstUse());
    snap.request.clearFirstUse();
    EXPECT_FALSE(snap.request.isFirstUse());
    snap.request.setStarted(true);
    EXPECT_TRUE(snap.request.isStarted());
}

TEST(SnapRequest, FlagNames) {
    // 0x0A01 has three bits set but gives two names, because the lowest has none. In 0x3500 all
    // four bits are named. The names follow a fixed order, joined by " | ".
    EXPECT_EQ(Snap::flags_to_string(0x0A01), "CAPTURE_TIMEOUT | DEVICE_GONE");
    EXPECT_EQ(Snap::flags_to_string(Snap::CAPTURE_READY), "");
    EXPECT_EQ(Snap::flags_to_string(0x3500), "CAPTURE_ERROR | FOOTER_ERROR | REQUEST_ABORTED | GENERIC_ERROR");
}

}  // namespace
}  // namespace ox::test
