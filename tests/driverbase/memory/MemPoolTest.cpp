/*
 * Exercises the two pools that share out one memory area: CMemBlockPool, which cuts it into equal
 * blocks, and CRingPool, which places blocks of varying size one behind the other. Both are used
 * through take(), which asks for a block, and PushBlock, which returns it by id. The block pool
 * accepts returns in any order, the ring just its oldest block. Each fixture sets up a fresh area
 * and pool, so ids and offsets start from 0.
 */
#include <gmock/gmock.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "driverbase/memory/MemPool.h"
#include "tests/support/DebugCapture.h"

namespace ox {
namespace {

struct Grant {
    std::uint64_t id = 0;
    std::uint64_t capacity = 0;
    std::uint8_t* pointer = nullptr;
};

// GetBlock fills in id, capacity and pointer through its arguments and reports failure by
// throwing, which passes through here to the test.
Grant take(CMemPool& pool, std::uint64_t size) {
    Grant grant;
    pool.GetBlock(grant.id, size, grant.capacity, grant.pointer);
    return grant;
}

class BlockPoolTest : public ::testing::Test {
protected:
    // 1000 bytes in blocks of 300 make 3 blocks, with 100 bytes left over.
    BlockPoolTest() { EXPECT_EQ(pool.Init(area.data(), 1000, 300), 0); }

    std::vector<std::uint8_t> area = std::vector<std::uint8_t>(1000);
    CMemBlockPool pool;
};

TEST_F(BlockPoolTest, AreaIsCutIntoWholeBlocks) {
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    std::vector<std::ptrdiff_t> offsets;
    for (int i = 0; i < 3; ++i) {
        const Grant grant = take(pool, 10);
        EXPECT_EQ(grant.capacity, 300u);
        offsets.push_back(grant.pointer - area.data());
    }
    EXPECT_THAT(offsets, ::testing::ElementsAre(0, 300, 600));
    // Three requests of 10 bytes use 900, since each takes a whole block.
    EXPECT_EQ(pool.GetUsedBytes(), 900u);
    EXPECT_FALSE(pool.HasFreeBlock());
    try {
        take(pool, 10);
        FAIL();
    } catch (const ENoBufferAvailable& error) {
        EXPECT_EQ(error.getErrorString(), "No Buffer Available");
        EXPECT_EQ(error.getErrorCode(), -4050);
    }
}

TEST_F(BlockPoolTest, BlocksComeBackInTheOrderTheyWereReturned) {
    take(pool, 1);
    take(pool, 1);
    take(pool, 1);
    // Returned as 2, then 0, the blocks must be handed out in that order. A pool that preferred
    // the latest return or the lowest id would give 0 first.
    pool.PushBlock(2);
    pool.PushBlock(0);
    EXPECT_EQ(take(pool, 1).id, 2u);
    EXPECT_EQ(take(pool, 1).id, 0u);
}

TEST_F(BlockPoolTest, ReturningTwiceCountsOnce) {
    take(pool, 1);
    const Grant second = take(pool, 1);
    pool.PushBlock(second.id);
    pool.PushBlock(second.id);
    pool.PushBlock(77);  // no such block
    // One of two blocks came back. Had the second return counted too, no block would seem in use,
    // though the first is still out.
    EXPECT_EQ(pool.GetUsedBlocks(), 1u);
    EXPECT_EQ(pool.GetUsedBytes(), 300u);
}

TEST_F(BlockPoolTest, TooLargeOrRecutWhileInUseIsRefused) {
    EXPECT_TRUE(pool.IsMaxSizeExceeded(301));
    EXPECT_FALSE(pool.IsMaxSizeExceeded(300));
    EXPECT_THROW(take(pool, 301), EMaxBufferSizeExceeded);
    // A refused request must not leave a block marked as used.
    EXPECT_EQ(pool.GetUsedBlocks(), 0u);

    const Grant grant = take(pool, 1);
    // A new cut would move the block boundaries under the grant still out, so Init refuses and
    // keeps the 3 blocks. Once the block is back, 1000 / 100 gives 10.
    EXPECT_EQ(pool.Init(area.data(), 1000, 100), -1);
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    pool.PushBlock(grant.id);
    EXPECT_EQ(pool.Init(area.data(), 1000, 100), 0);
    EXPECT_EQ(pool.GetBlockCount(), 10u);
    // Invalid sizes are refused before the existing cut is touched: the count stays at 10.
    EXPECT_EQ(pool.Init(area.data(), 1000, 0), -1);
    EXPECT_EQ(pool.Init(area.data(), -1, 10), -1);
    EXPECT_EQ(pool.GetBlockCount(), 10u);
    EXPECT_FALSE(pool.MustCopy());
}

TEST_F(BlockPoolTest, ThreadsTakingAndReturningLoseNoBlock) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([this] {
            for (int i = 0; i < 2000; ++i) {
                try {
                    pool.PushBlock(take(pool, 100).id);
                } catch (const ENoBufferAvailable&) {
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(pool.GetUsedBlocks(), 0u);
    EXPECT_TRUE(pool.HasFreeBlock());
}

class RingPoolTest : public ::testing::Test {
protected:
    RingPoolTest() { ring.SetMemory(area.data(), area.size()); }

    std::ptrdiff_t offsetOf(const Grant& grant) const { return grant.pointer - area.data(); }

    std::vector<std::uint8_t> area = std::vector<std::uint8_t>(100);
    CRingPool ring;
};

TEST_F(RingPoolTest, BlockBehindOthersNeverEndsAtTheEndOfTheArea) {
    const Grant first = take(ring, 40);
    const Grant second = take(ring, 40);
    EXPECT_EQ(offsetOf(first), 0);
    EXPECT_EQ(offsetOf(second), 40);
    EXPECT_EQ(second.id, first.id + 1);
    EXPECT_FALSE(ring.HasFreeBlock());
    // Behind the second block 20 bytes are left, too few for 40, and the start still belongs to
    // the first block. Returning that one frees 0 to 40, where the next block goes.
    EXPECT_THROW(take(ring, 40), ENoBufferAvailable);
    ring.PushBlock(first.id);
    EXPECT_TRUE(ring.HasFreeBlock());
    EXPECT_EQ(offsetOf(take(ring, 40)), 0);
    EXPECT_TRUE(ring.MustCopy());
}

TEST_F(RingPoolTest, EmptyRingTakesTheWholeArea) {
    const Grant all = take(ring, 100);
    EXPECT_EQ(offsetOf(all), 0);
    EXPECT_THROW(take(ring, 1), ENoBufferAvailable);
    ring.PushBlock(all.id);
    EXPECT_EQ(ring.GetUsedBytes(), 0u);
    EXPECT_TRUE(ring.IsMaxSizeExceeded(101));
    // A size above the whole area can't be met by waiting for returns, so the ring throws a
    // different exception than when it is merely full.
    EXPECT_THROW(take(ring, 101), EInternalMemBlock);
}

// After a refused wrap the write position stays at the start, behind blocks that are then returned.
TEST_F(RingPoolTest, EmptiedRingTakesAnyBlockThatFits) {
    const Grant first = take(ring, 40);
    const Grant second = take(ring, 40);
    EXPECT_THROW(take(ring, 40), ENoBufferAvailable);
    ring.PushBlock(first.id);
    ring.PushBlock(second.id);
    EXPECT_EQ(ring.GetUsedBlocks(), 0u);
    // From offset 80, where the second block ended, 90 bytes would not fit; with the ring empty
    // they must go to the start.
    const Grant large = take(ring, 90);
    EXPECT_EQ(offsetOf(large), 0);
}

TEST_F(RingPoolTest, OnlyTheOldestBlockIsTakenBack) {
    const test::DebugCapture debug;
    ring.PushBlock(5);
    EXPECT_TRUE(debug.contains("ox::CRingPool::PushBlock( index (5) ) * failed, nothing to return"));
    const Grant first = take(ring, 10);
    const Grant second = take(ring, 10);
    // Block 0 is the oldest, so returning block 1 first is logged and ignored, and both stay in
    // use. Block 1 has to be returned again after block 0.
    ring.PushBlock(second.id);
    EXPECT_TRUE(debug.contains("ox::CRingPool::PushBlock( index (1) )  * failed,  index != block.m_id (0)"));
    EXPECT_EQ(ring.GetUsedBlocks(), 2u);
    ring.PushBlock(first.id);
    ring.PushBlock(second.id);
    EXPECT_EQ(ring.GetUsedBlocks(), 0u);
}

}  // namespace
}  // namespace ox
