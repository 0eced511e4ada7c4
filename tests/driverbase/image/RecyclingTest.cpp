#include <gmock/gmock.h>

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
    BlockRecycler::release(block);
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
