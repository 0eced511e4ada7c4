#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "driverbase/image/ImageLayout.h"
#include "driverbase/memory/BlockRecycler.h"

namespace ox {
namespace {

// One image after another, as the request road installs them: an auto-delete buffer per frame, for a request if
// an owner is given.
std::uint8_t* installFrame(CImageLayout2D& layout, const std::shared_ptr<BlockRecycler>& recycler, int width,
                           const void* owner = nullptr) {
    auto buffer = std::make_unique<CPoolBuffer>(64, true, recycler);
    buffer->SetOwner(owner);
    buffer->Lock();
    layout.Allocate(ibpfMono8, width, 100);
    layout.AttachBuffer(std::move(buffer));
    return layout.GetDataPtr();
}

TEST(Recycling, SteadyFramesReuseOneBlockWithoutClearingIt) {
    auto recycler = std::make_shared<BlockRecycler>();
    CImageLayout2D layout(ibpfMono8);
    std::uint8_t* first = installFrame(layout, recycler, 640);
    std::memset(first, 0xAB, 640 * 100);
    layout.UnlockBuffer();
    EXPECT_EQ(recycler->keptBlocks(), 1u);

    std::uint8_t* second = installFrame(layout, recycler, 640);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second[0], 0xAB);  // the same memory, not cleared again
    EXPECT_EQ(recycler->keptBlocks(), 0u);
    layout.UnlockBuffer();
}

TEST(Recycling, BlockMuchLargerThanNeededIsNotHandedOut) {
    auto recycler = std::make_shared<BlockRecycler>();
    CImageLayout2D layout(ibpfMono8);
    installFrame(layout, recycler, 640);
    layout.UnlockBuffer();
    std::uint8_t* small = installFrame(layout, recycler, 64);
    EXPECT_TRUE(std::all_of(small, small + 64 * 100, [](std::uint8_t byte) { return byte == 0; }));
    EXPECT_EQ(recycler->keptBlocks(), 1u);  // the large one waits for a large image
    layout.UnlockBuffer();
}

// How a request's own image ends: delivered and unlocked by the application, or a capture whose buffer was
// installed to keep its memory for the request.
enum class Ending { Delivered, CaptureKeptForOwner };

void endImage(CImageLayout2D& layout, Ending ending) {
    if (ending == Ending::Delivered) {
        layout.UnlockDeliveredBuffer();
    } else {
        layout.GetBuffer()->ReserveForOwner();
        layout.UnlockBuffer();
    }
}

class RequestImages : public testing::TestWithParam<Ending> {};

// The application first takes each frame as it comes, later lets all four wait: every request still finds its own
// block, and nothing is allocated afresh.
TEST_P(RequestImages, EveryRequestFindsItsBlockWhateverThePace) {
    auto recycler = std::make_shared<BlockRecycler>();
    std::array<CImageLayout2D, 4> requests{CImageLayout2D(ibpfMono8), CImageLayout2D(ibpfMono8),
                                           CImageLayout2D(ibpfMono8), CImageLayout2D(ibpfMono8)};
    std::vector<std::uint8_t*> first;
    for (CImageLayout2D& layout : requests) {
        first.push_back(installFrame(layout, recycler, 640, &layout));
        endImage(layout, GetParam());
    }
    EXPECT_EQ(recycler->keptBlocks(), 4u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(installFrame(requests[i], recycler, 640, &requests[i]), first[i]);
    }
    EXPECT_EQ(recycler->keptBlocks(), 0u);
    for (CImageLayout2D& layout : requests) {
        layout.UnlockBuffer();
    }
}

INSTANTIATE_TEST_SUITE_P(Recycling, RequestImages, testing::Values(Ending::Delivered, Ending::CaptureKeptForOwner));

// A mosaic is captured, and the request delivers an image three times its size: after the first cycle the two
// share one block, which no other request gets.
TEST(Recycling, ARequestsCaptureAndDeliveredImageShareItsBlock) {
    auto recycler = std::make_shared<BlockRecycler>();
    const int request = 0;
    CImageLayout2D capture(ibpfMono8);
    CImageLayout2D delivered(ibpfMono8);
    const auto cycle = [&] {
        std::uint8_t* raw = installFrame(capture, recycler, 640, &request);
        endImage(capture, Ending::CaptureKeptForOwner);
        std::uint8_t* colour = installFrame(delivered, recycler, 1920, &request);
        endImage(delivered, Ending::Delivered);
        return std::pair{raw, colour};
    };
    const auto firstColour = cycle().second;
    EXPECT_EQ(recycler->keptBlocks(), 1u);  // the capture's smaller block went back to the system
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(cycle(), std::pair(firstColour, firstColour));
    }

    const int other = 0;
    CImageLayout2D foreign(ibpfMono8);
    EXPECT_NE(installFrame(foreign, recycler, 1920, &other), firstColour);
    foreign.UnlockBuffer();
}

// The chain writes the delivered image straight from the capture, so both are out at once: after the first cycle
// the request keeps a block for each, and neither image takes a fresh one.
TEST(Recycling, ACaptureAndTheImageDeliveredBesideItEachKeepTheirBlock) {
    auto recycler = std::make_shared<BlockRecycler>();
    const int request = 0;
    CImageLayout2D capture(ibpfMono8);
    CImageLayout2D delivered(ibpfMono8);
    const auto cycle = [&] {
        std::uint8_t* raw = installFrame(capture, recycler, 640, &request);
        std::uint8_t* colour = installFrame(delivered, recycler, 1920, &request);
        endImage(capture, Ending::CaptureKeptForOwner);
        endImage(delivered, Ending::Delivered);
        return std::pair{raw, colour};
    };
    const auto first = cycle();
    EXPECT_EQ(recycler->keptBlocks(), 2u);
    // Each block its own image's size, with room for the alignment of 64.
    EXPECT_GE(recycler->keptBytes(), std::uint64_t{(640 + 1920) * 100});
    EXPECT_LT(recycler->keptBytes(), std::uint64_t{(640 + 1920) * 100 + 2 * 64});
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(cycle(), first);
    }
    EXPECT_EQ(recycler->keptBlocks(), 2u);
}

// Once the request's images are far smaller than its block, the block is anybody's.
TEST(Recycling, AKeptBlockFarLargerThanItsOwnersImagesIsShared) {
    auto recycler = std::make_shared<BlockRecycler>();
    const int request = 0;
    CImageLayout2D layout(ibpfMono8);
    std::uint8_t* kept = installFrame(layout, recycler, 1920, &request);
    endImage(layout, Ending::Delivered);
    EXPECT_NE(installFrame(layout, recycler, 64, &request), kept);
    layout.UnlockBuffer();
    EXPECT_EQ(installFrame(layout, recycler, 1920), kept);
    layout.UnlockBuffer();
}

TEST(Recycling, KeepsNoMoreThanItsBounds) {
    BlockRecycler recycler(1000, 2);
    for (const std::uint64_t size : {400, 400, 400}) {
        recycler.give(BlockRecycler::allocateZeroed(size), size);
    }
    EXPECT_EQ(recycler.keptBlocks(), 2u);
    EXPECT_EQ(recycler.keptBytes(), 800u);
    recycler.give(BlockRecycler::allocateZeroed(900), 900);
    EXPECT_EQ(recycler.keptBlocks(), 1u);
    EXPECT_EQ(recycler.keptBytes(), 900u);
    recycler.give(BlockRecycler::allocateZeroed(2000), 2000);  // larger than the whole bound
    EXPECT_EQ(recycler.keptBytes(), 900u);

    std::uint64_t capacity = 0;
    std::uint8_t* block = recycler.take(600, capacity);
    EXPECT_EQ(capacity, 900u);
    EXPECT_EQ(recycler.keptBlocks(), 0u);
    BlockRecycler::release(block, capacity);
}

// Small blocks come from the heap, an image's from mapped pages; either way zeroed and released by its size.
TEST(Recycling, NewBlocksOfEverySizeAreZeroed) {
    for (const std::uint64_t size : {std::uint64_t{1000}, std::uint64_t{8} << 20}) {
        std::uint8_t* block = BlockRecycler::allocateZeroed(size);
        ASSERT_NE(block, nullptr) << size;
        EXPECT_TRUE(std::all_of(block, block + size, [](std::uint8_t byte) { return byte == 0; })) << size;
        block[size - 1] = 1;
        BlockRecycler::release(block, size);
    }
}

// The application's thread installs buffers while the worker's gives them back.
TEST(Recycling, ThreadsShareOneRecycler) {
    auto recycler = std::make_shared<BlockRecycler>(std::uint64_t{1} << 20, 4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&recycler, t] {
            for (int i = 0; i < 500; ++i) {
                CPoolBuffer buffer(0, false, recycler);
                buffer.EnsureCapacity(1000 + 100 * t);
                buffer.GetBufferPointer()[0] = static_cast<std::uint8_t>(i);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_LE(recycler->keptBlocks(), 4u);
    EXPECT_GE(recycler->keptBlocks(), 1u);
}

}  // namespace
}  // namespace ox
