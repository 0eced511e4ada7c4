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

// One image after another, as the request road installs them: an auto-delete buffer per frame.
std::uint8_t* installFrame(CImageLayout2D& layout, const std::shared_ptr<BlockRecycler>& recycler, int width) {
    auto buffer = std::make_unique<CPoolBuffer>(64, true, recycler);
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
// installed to keep its memory for the layout.
enum class Ending { Delivered, CaptureKeptForLayout };

void endImage(CImageLayout2D& layout, Ending ending) {
    if (ending == Ending::Delivered) {
        layout.UnlockDeliveredBuffer();
    } else {
        layout.GetBuffer()->ReserveForHome();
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
        first.push_back(installFrame(layout, recycler, 640));
        endImage(layout, GetParam());
    }
    EXPECT_EQ(recycler->keptBlocks(), 4u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(installFrame(requests[i], recycler, 640), first[i]);
    }
    EXPECT_EQ(recycler->keptBlocks(), 0u);
    for (CImageLayout2D& layout : requests) {
        layout.UnlockBuffer();
    }
}

TEST_P(RequestImages, AKeptBlockServesNoOtherLayoutUntilItsOwnOutgrowsIt) {
    auto recycler = std::make_shared<BlockRecycler>();
    CImageLayout2D own(ibpfMono8);
    CImageLayout2D other(ibpfMono8);
    std::uint8_t* kept = installFrame(own, recycler, 640);
    endImage(own, GetParam());
    EXPECT_NE(installFrame(other, recycler, 640), kept);
    other.UnlockBuffer();

    // Its layout now holds larger images, so the block goes to whoever needs one of its size.
    installFrame(own, recycler, 1500);
    own.UnlockBuffer();
    EXPECT_EQ(installFrame(other, recycler, 640), kept);
    other.UnlockBuffer();
}

INSTANTIATE_TEST_SUITE_P(Recycling, RequestImages, testing::Values(Ending::Delivered, Ending::CaptureKeptForLayout));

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
