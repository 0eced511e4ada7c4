/*
 * Checks how one CMemMGR hands out image buffers, from the heap or from a memory area given by the
 * caller, and what its property entries show meanwhile. The plain tests run it without an area.
 * PoolManagerTest adds a property list, a log and an area, then drives the manager through
 * ConfigurePool, writes to the Mode entry, and buffers taken and released. Where a block was taken
 * or returned, UpdateStatistics runs before the entries are read.
 */
#include <gmock/gmock.h>

#include <cstdint>
#include <vector>

#include "driverbase/image/MemMGR.h"
#include "foundation/LogMsgWriter.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/PropertyTesting.h"

namespace ox {
namespace {

// Without an area there is no pool to serve from, so a Pool request answers nullptr, just as an
// unknown mode does. The two queries raise no objection even then, not even to the largest 64-bit
// size.
TEST(MemMGR, FreshManagerServesTheHeapOnly) {
    CMemMGR manager(nullptr);
    const auto heap = manager.CreateBuffer(MemoryMode::Heap, true);
    ASSERT_NE(heap, nullptr);
    EXPECT_NE(dynamic_cast<CPoolBuffer*>(heap.get()), nullptr);
    EXPECT_EQ(heap->GetAlignment(), 0);
    EXPECT_EQ(manager.CreateBuffer(MemoryMode::Pool, true), nullptr);
    EXPECT_EQ(manager.CreateBuffer(static_cast<MemoryMode>(7), true), nullptr);
    EXPECT_TRUE(manager.IsBufferAvailable(MemoryMode::Pool));
    EXPECT_FALSE(manager.IsMaxSizeExceeded(MemoryMode::Pool, ~std::uint64_t{0}));

    // The buffer above was made with alignment 0; one created after this call carries the new
    // value.
    manager.SetAlignment(MemoryMode::Heap, 64);
    EXPECT_EQ(manager.CreateBuffer(MemoryMode::Heap, false)->GetAlignment(), 64);
}

TEST(MemMGR, HeapBuffersOfOneManagerShareTheirBlocks) {
    CMemMGR manager(nullptr);
    std::uint8_t* first = nullptr;
    {
        const auto buffer = manager.CreateBuffer(MemoryMode::Heap, true);
        buffer->EnsureCapacity(1 << 20);
        first = buffer->GetMemory();
    }
    // Leaving the inner scope destroyed the buffer, and its block went to the manager's recycler.
    // The next buffer of the same size therefore gets the same address.
    EXPECT_EQ(manager.GetRecycler().keptBlocks(), 1u);
    const auto next = manager.CreateBuffer(MemoryMode::Heap, true);
    next->EnsureCapacity(1 << 20);
    EXPECT_EQ(next->GetMemory(), first);
}

class PoolManagerTest : public ::testing::Test {
protected:
    PoolManagerTest() {
        log.setLevelMask(~0u);
        manager.CreateBase(root, root);
        manager.RegisterUpdateMethod(root.listRegister("Methods"));
    }

    CCompAccess entry(const std::string& path) const { return root.compFindByPath(path); }
    int read(const std::string& path) const { return entry(path).propReadI(); }
    // Alignment 64 on an area that starts 32 bytes past a multiple of it.
    std::uint8_t* areaStart() {
        // Rounds up to a multiple of 64, then adds 32: a base of 1000 gives 1024 and so 1056. At
        // most 63 + 32 = 95 bytes are skipped, so the 128 spare bytes of the vector leave room for
        // the full 4096.
        const auto base = reinterpret_cast<std::uintptr_t>(area.data());
        return reinterpret_cast<std::uint8_t*>((base + 63) / 64 * 64 + 32);
    }

    // The manager is given the address of log, so log is declared before it and destroyed after
    // it.
    LogMsgWriter log{nullptr, nullptr};
    test::ScratchList root;
    CMemMGR manager{&log};
    std::vector<std::uint8_t> area = std::vector<std::uint8_t>(4096 + 128);
};

TEST_F(PoolManagerTest, ConfiguringLimitsTheBlockSize) {
    // 4096 bytes with a last argument of 4 allow blocks of up to 4096 / 4 = 1024 bytes, which is
    // also the size the entry starts with.
    manager.ConfigurePool(areaStart(), 4096, 64, 4);
    EXPECT_EQ(read("ImageMemoryManager/AllocatedDMAMemory_bytes"), 4096);
    const CCompAccess blockSize = entry("ImageMemoryManager/Pool/PoolBlockSize_bytes");
    EXPECT_EQ(blockSize.propMaxI(), 1024);
    EXPECT_EQ(blockSize.propMinI(), 4);
    EXPECT_EQ(blockSize.propReadI(), 1024);
    EXPECT_EQ(entry("ImageMemoryManager").child(3).name(), "UsedDMAMemory_bytes");
    EXPECT_EQ(entry("ImageMemoryManager").level(), Level::Expert);

    // The offset keeps pool data aligned to the area.
    manager.SetAlignment(MemoryMode::Pool, 64);
    entry("ImageMemoryManager/Mode").propWriteS("UsePool");
    const auto buffer = manager.CreateBuffer(MemoryMode::Pool, false);
    ASSERT_NE(buffer, nullptr);
    buffer->EnsureCapacity(100);
    // The distance is measured from the start of the area, which itself lies 32 past a multiple of
    // 64. Aligning by absolute address would leave a remainder of 32 here.
    EXPECT_EQ((buffer->GetBufferPointer() - areaStart()) % 64, 0);
}

TEST_F(PoolManagerTest, UsePoolCutsTheAreaIntoBlocksOfTheChosenSize) {
    manager.ConfigurePool(areaStart(), 4096, 64, 1);
    manager.SetPoolBlockSize(1000);
    entry("ImageMemoryManager/Mode").propWriteS("UsePool");
    EXPECT_EQ(read("ImageMemoryManager/State"), 1);
    // 4096 / 1000 gives 4 whole blocks; the remaining 96 bytes serve nobody.
    EXPECT_EQ(read("ImageMemoryManager/Pool/PoolBlockCount"), 4);
    EXPECT_TRUE(manager.IsMaxSizeExceeded(MemoryMode::Pool, 1001));
    EXPECT_FALSE(manager.IsMaxSizeExceeded(MemoryMode::Pool, 1000));

    auto buffer = manager.CreateBuffer(MemoryMode::Pool, false);
    buffer->EnsureCapacity(500);
    manager.UpdateStatistics();
    EXPECT_EQ(read("ImageMemoryManager/UsedBlocks"), 1);
    // A block counts in full, although 500 bytes were asked for.
    EXPECT_EQ(read("ImageMemoryManager/UsedDMAMemory_bytes"), 1000);
    // While a block is out, the choice in Mode gives way to State, which tells what is in force.
    EXPECT_TRUE(entry("ImageMemoryManager/Mode").isHidden());
    EXPECT_FALSE(entry("ImageMemoryManager/State").isHidden());

    // A new size waits for the block to come back.
    manager.SetPoolBlockSize(2000);
    // The old cut stays as long as the buffer holds its block. After the return, UpdateStatistics
    // has the new one in place: 4096 / 2000 = 2 blocks.
    EXPECT_EQ(read("ImageMemoryManager/Pool/PoolBlockCount"), 4);
    buffer.reset();
    manager.UpdateStatistics();
    EXPECT_EQ(read("ImageMemoryManager/Pool/PoolBlockCount"), 2);
    EXPECT_FALSE(entry("ImageMemoryManager/Mode").isHidden());
    EXPECT_TRUE(entry("ImageMemoryManager/State").isHidden());
    EXPECT_FALSE(entry("ImageMemoryManager/Pool").isHidden());
}

// A refused switch is no switch: State says which pool serves, and the choice is made once it can be.
TEST_F(PoolManagerTest, SwitchRefusedWhileBlocksAreOutWaitsForThem) {
    manager.ConfigurePool(areaStart(), 4096, 64, 1);
    manager.SetPoolBlockSize(1000);
    entry("ImageMemoryManager/Mode").propWriteS("UsePool");
    auto buffer = manager.CreateBuffer(MemoryMode::Pool, false);
    buffer->EnsureCapacity(500);
    manager.UpdateStatistics();

    entry("ImageMemoryManager/Mode").propWriteS("Automatic");
    EXPECT_EQ(read("ImageMemoryManager/State"), 1);
    // MustCopy tells the two pools apart: false for the block pool, true for the ring.
    EXPECT_FALSE(manager.GetActivePool()->MustCopy());
    // The Pool entries follow the mode that was chosen, not the pool that still serves.
    EXPECT_TRUE(entry("ImageMemoryManager/Pool").isHidden());

    buffer.reset();
    manager.UpdateStatistics();
    EXPECT_EQ(read("ImageMemoryManager/State"), 0);
    EXPECT_TRUE(manager.GetActivePool()->MustCopy());
    // A buffer passes on the answer of the pool it was created from, so new buffers come from the
    // ring as well.
    EXPECT_TRUE(manager.CreateBuffer(MemoryMode::Pool, false)->MustCopy());
}

TEST_F(PoolManagerTest, InvalidModeIsReportedAndAnswersNo) {
    const test::DebugCapture debug;
    manager.ConfigurePool(areaStart(), 4096, 64, 1);
    entry("ImageMemoryManager/Mode").propWriteS("UsePool");
    EXPECT_FALSE(manager.IsMaxSizeExceeded(static_cast<MemoryMode>(2), 1));
    EXPECT_TRUE(debug.contains("ox::CMemMGR::IsMaxSizeExceeded: Invalid memory mode: 2."));
    EXPECT_TRUE(debug.contains("Invalid/unhandeld memory mode detected"));
}

TEST_F(PoolManagerTest, InitPoolRefusesWithoutAreaOnceAPoolServes) {
    EXPECT_EQ(manager.InitPool(PoolStrategy::Automatic, 0), -1);  // the ring serves, with nothing
    EXPECT_NE(manager.GetActivePool(), nullptr);
    EXPECT_EQ(manager.InitPool(PoolStrategy::UsePool, 100), -1);
    // The failed call leaves the ring in place rather than removing the pool that serves.
    EXPECT_TRUE(manager.GetActivePool()->MustCopy());
    EXPECT_EQ(manager.InitPool(static_cast<PoolStrategy>(5), 100), -1);
}

}  // namespace
}  // namespace ox
