/*
 * Checks how CBuffer and its subclasses size, place, grow, lock and release their memory.
 * PlacedBuffer acts as a controllable source of memory: CBuffer calls its DoAlloc and DoFree, and
 * the tests read from it what was requested and how often a block was given up. User-supplied,
 * virtual, heap and pool buffers then go through the same EnsureCapacity path. A block that is too
 * small is given up before a larger one is fetched, so a refused request leaves the buffer empty.
 * The statistics are static counters, so a test compares them with an earlier reading or resets
 * them first.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "driverbase/image/Buffer.h"
#include "driverbase/memory/BlockRecycler.h"
#include "driverbase/memory/MemPool.h"
#include "tests/support/DebugCapture.h"

// Some tests exhaust the heap on purpose, which is a result here and no reason to stop.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
    // The sanitizer runtime finds this function by its exact name, hence the C linkage. With the
    // option, an oversized request such as the 1 << 61 bytes further down yields null instead of
    // ending the process.
    return "allocator_may_return_null=1";
}
#elif defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() {
    return "allocator_may_return_null=1";
}
#endif

namespace ox {
namespace {

// Hands out memory at a chosen distance from a multiple of 64 and notes what it was asked for.
class PlacedBuffer final : public CBuffer {
public:
    PlacedBuffer(int alignment, int alignmentOffset, std::uintptr_t misalignment, bool autoDelete = false)
        : CBuffer(alignment, autoDelete, alignmentOffset), m_misalignment(misalignment) {}
    // Once the base destructor runs, a virtual call no longer reaches DoFree of this class, so the
    // block has to be given up here, while the members still exist.
    ~PlacedBuffer() override { FreeMemory(); }

    // One entry per DoAlloc call, with header and alignment reserve already added by the base
    // class.
    std::vector<std::uint64_t> requests;
    int frees = 0;

private:
    std::uint8_t* DoAlloc(std::uint64_t size, std::uint64_t& capacity) override {
        requests.push_back(size);
        // The 128 spare bytes cover up to 63 lost by rounding up plus the misalignment, 71 in the
        // worst case for a misalignment of 8. The call may move the storage, so pointers from an
        // earlier request must not be used after it.
        m_storage.assign(size + 128, 0);
        const auto base = reinterpret_cast<std::uintptr_t>(m_storage.data());
        capacity = size;
        // A base of 100 becomes 163 / 64 * 64 = 128, then 136 with a misalignment of 8. A base
        // that is a multiple of 64 already is not moved by the rounding.
        return reinterpret_cast<std::uint8_t*>((base + 63) / 64 * 64 + m_misalignment);
    }
    // Counts real blocks and ignores null. The bytes themselves stay in m_storage until the next
    // DoAlloc or the end of the object.
    void DoFree(std::uint8_t* memory, std::uint64_t) override { frees += memory != nullptr ? 1 : 0; }

    std::uintptr_t m_misalignment;
    std::vector<std::uint8_t> m_storage;
};

std::uintptr_t address(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

TEST(Buffer, AlignmentPlacesTheDataBehindTheHeader) {
    PlacedBuffer aligned(64, 0, 8);
    EXPECT_TRUE(aligned.EnsureCapacity(1000));
    // 1000 bytes plus 63, the longest way to the next multiple of 64.
    EXPECT_THAT(aligned.requests, ::testing::ElementsAre(1063u));
    // The memory starts 8 bytes past a multiple of 64, which leaves 56 to the next one.
    EXPECT_EQ(aligned.GetBufferPointer() - aligned.GetMemory(), 56);
    EXPECT_EQ(address(aligned.GetBufferPointer()) % 64, 0u);

    PlacedBuffer header(0, 0, 8);
    header.SetHeaderSize(16);
    header.EnsureCapacity(100);
    // Alignment 0 means no alignment: the 16 header bytes are added, but no reserve.
    EXPECT_THAT(header.requests, ::testing::ElementsAre(116u));
    EXPECT_EQ(header.GetBufferPointer(), header.GetMemory() + 16);

    PlacedBuffer offset(32, 8, 4);
    offset.EnsureCapacity(100);
    // With an offset, it is the address minus 8 that has to be a multiple of 32. The memory lies 4
    // past a multiple of 64, so the nearest fitting address is 4 bytes further on.
    EXPECT_EQ((address(offset.GetBufferPointer()) - 8) % 32, 0u);
    EXPECT_GE(offset.GetBufferPointer(), offset.GetMemory());
}

TEST(Buffer, GrowsOnlyWhenTooSmallAndLosesItsContentsThen) {
    PlacedBuffer buffer(0, 0, 0);
    // Other buffers in the process move this counter too, so the test looks at the difference.
    const int resizes = CBuffer::GetResizeCount();
    buffer.EnsureCapacity(100);
    EXPECT_FALSE(buffer.EnsureCapacity(100));
    EXPECT_FALSE(buffer.EnsureCapacity(10));
    EXPECT_EQ(CBuffer::GetResizeCount(), resizes + 1);
    EXPECT_TRUE(buffer.EnsureCapacity(101));
    EXPECT_EQ(buffer.frees, 1);
    EXPECT_EQ(buffer.GetCapacity(), 101u);
}

TEST(Buffer, UserMemoryRefusesMoreThanItsSize) {
    std::vector<std::uint8_t> memory(1000);
    CUserSuppliedBuffer buffer(memory.data(), memory.size());
    EXPECT_TRUE(buffer.EnsureCapacity(1000));
    EXPECT_EQ(buffer.GetCapacity(), 1000u);
    EXPECT_EQ(buffer.GetBufferPointer(), memory.data());
    try {
        // One byte over the size is enough. The message names the wanted and the available bytes,
        // so both numbers are part of what is checked.
        buffer.EnsureCapacity(1001);
        FAIL();
    } catch (const EMaxBufferSizeExceeded& error) {
        EXPECT_EQ(error.getErrorCode(), -4052);
        EXPECT_EQ(error.getErrorString(), "Too much memory requested. Wanted: 1001, have: 1000");
    }
    // The old block was given up before the new one was asked for.
    EXPECT_EQ(buffer.GetMemory(), nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    EXPECT_FALSE(buffer.MustCopy());
}

TEST(Buffer, WithoutMemoryThereIsNoDataPointer) {
    CVirtualBuffer virtualBuffer(64);
    virtualBuffer.SetHeaderSize(16);
    EXPECT_TRUE(virtualBuffer.EnsureCapacity(500));
    // No memory stands behind it, yet the capacity is worked out as for a real buffer: 500 + 16
    // header bytes + 63 for alignment = 579.
    EXPECT_EQ(virtualBuffer.GetCapacity(), 500u + 16 + 63);
    EXPECT_EQ(virtualBuffer.GetMemory(), nullptr);
    EXPECT_EQ(virtualBuffer.GetBufferPointer(), nullptr);

    // A heap that cannot serve leaves no memory, and the header is no address.
    CPoolBuffer heap(0, false);
    heap.SetHeaderSize(32);
    // The result says that a new block was asked for, not that one was obtained. Callers have to
    // look at the pointer or the capacity.
    EXPECT_TRUE(heap.EnsureCapacity(std::uint64_t{1} << 61));
    EXPECT_EQ(heap.GetCapacity(), 0u);
    EXPECT_EQ(heap.GetBufferPointer(), nullptr);
    // With the 32 header bytes added, the largest 64-bit value would wrap round to 31, so this has
    // to be refused instead of ending in a tiny block.
    EXPECT_THROW(heap.EnsureCapacity(~std::uint64_t{0}), EMaxBufferSizeExceeded);
}

TEST(Buffer, NewHeapMemoryIsZeroed) {
    CPoolBuffer buffer(16, false);
    buffer.EnsureCapacity(4096);
    const std::uint8_t* data = buffer.GetBufferPointer();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(std::all_of(data, data + 4096, [](std::uint8_t byte) { return byte == 0; }));
}

TEST(Buffer, AlignUpRefusesWhatIsNoPowerOfTwo) {
    EXPECT_EQ(alignUp(65, 64), 128u);
    EXPECT_EQ(alignUp(64, 64), 64u);
    // The value needs 40 bits and is rounded up to 0x10000000000, so a mask or sum cut to 32 bits
    // would show here.
    EXPECT_EQ(alignUp(0xFFFFFFFF01, 256), 0xFFFFFFFF00u + 256);
    for (const int bad : {0, -8, 48}) {
        EXPECT_THROW(alignUp(1, bad), std::invalid_argument) << bad;
    }
    EXPECT_TRUE(isPowerOfTwo(1));
    EXPECT_FALSE(isPowerOfTwo(0));
    EXPECT_FALSE(isPowerOfTwo(-64));
    EXPECT_FALSE(isPowerOfTwo(96));
}

TEST(Buffer, BadAlignmentIsReportedAndStored) {
    // Must exist before the buffer, since the constructor already reports the alignment.
    const test::DebugCapture debug;
    PlacedBuffer buffer(48, 0, 0);
    EXPECT_TRUE(debug.contains("The buffer alignment must be a power of 2"));
    EXPECT_EQ(buffer.GetAlignment(), 48);
    buffer.SetAlignment(-4);
    EXPECT_TRUE(debug.contains("The buffer alignment must not be smaller than 0"));
    buffer.SetAlignment(48);
    // Allocating with the bad alignment goes through. The exception comes when the data pointer is
    // computed.
    buffer.EnsureCapacity(10);
    EXPECT_THROW(buffer.GetBufferPointer(), std::invalid_argument);
}

TEST(Buffer, OneLockAtATime) {
    const test::DebugCapture debug;
    PlacedBuffer kept(0, 0, 0);
    kept.Lock();
    EXPECT_TRUE(kept.IsLocked());
    EXPECT_FALSE(kept.Unlock());
    EXPECT_FALSE(kept.IsLocked());
    EXPECT_EQ(debug.text(), "");
    // An unlock too many is reported but does not throw, and it asks for no deletion.
    EXPECT_FALSE(kept.Unlock());  // not locked
    EXPECT_TRUE(debug.contains("Inconsistent buffer usage count detected"));
    kept.Lock();
    // The second lock is reported and still counted, so two unlocks follow to balance it.
    kept.Lock();
    EXPECT_TRUE(debug.contains("m_Cnt < 1"));
    kept.Unlock();
    kept.Unlock();

    PlacedBuffer autoDelete(0, 0, 0, true);
    autoDelete.Lock();
    EXPECT_TRUE(autoDelete.Unlock());  // the owner destroys it now
}

TEST(Buffer, BlockOfAPoolIsGivenBackWhenFreed) {
    std::vector<std::uint8_t> area(1000);
    CMemBlockPool pool;
    ASSERT_EQ(pool.Init(area.data(), 1000, 300), 0);
    {
        CMemBlockBuffer buffer(pool, 0, 0, pool.MustCopy(), false);
        EXPECT_TRUE(buffer.EnsureCapacity(200));
        EXPECT_EQ(buffer.GetMemory(), area.data());
        // The capacity is that of the whole block, 300, and not the 200 bytes asked for. Requests
        // up to 300 therefore need no other block.
        EXPECT_EQ(buffer.GetCapacity(), 300u);
        EXPECT_EQ(pool.GetUsedBlocks(), 1u);
        EXPECT_THROW(buffer.EnsureCapacity(301), EMaxBufferSizeExceeded);
        EXPECT_EQ(pool.GetUsedBlocks(), 0u);  // given back before the refused request
        buffer.EnsureCapacity(300);
    }
    EXPECT_EQ(pool.GetUsedBlocks(), 0u);

    CRingPool ring;
    ring.SetMemory(area.data(), area.size());
    CMemBlockBuffer ringBuffer(ring, 0, 0, ring.MustCopy(), false);
    EXPECT_TRUE(ringBuffer.MustCopy());
}

// Statistics are process-wide, so only this test resets them.
TEST(Buffer, StatisticsCountBuffersResizesAndBytes) {
    CBuffer::ResetStatistics();
    {
        CPoolBuffer first(0, false);
        auto second = std::make_unique<CPoolBuffer>(0, false);
        EXPECT_EQ(CBuffer::GetBufferCount(), 2);
        EXPECT_EQ(CBuffer::GetCreateCount(), 2);
        first.EnsureCapacity(100);
        second->EnsureCapacity(50);
        EXPECT_EQ(CBuffer::GetResizeCount(), 2);
        EXPECT_EQ(CBuffer::GetAllocatedBytes(), 150u);
        second.reset();
        // Destroying the second buffer takes its 50 bytes off again.
        EXPECT_EQ(CBuffer::GetAllocatedBytes(), 100u);
        EXPECT_EQ(CBuffer::GetBufferCount(), 1);

        CBuffer::ResetStatistics();
        CPoolBuffer third(0, false);
        EXPECT_EQ(CBuffer::GetBufferCount(), 1);
    }
    // Two died after the reset that only saw one born; the count does not go on below -1.
    EXPECT_EQ(CBuffer::GetBufferCount(), -1);
    // The first buffer gives back 100 bytes that the reset had already dropped from the sum. The
    // sum stays at 0 and does not wrap below it.
    EXPECT_EQ(CBuffer::GetAllocatedBytes(), 0u);

    CBuffer::ResetStatistics();
    {
        CVirtualBuffer sizesOnly(0);
        sizesOnly.EnsureCapacity(40);
    }
    EXPECT_EQ(CBuffer::GetAllocatedBytes(), 40u);  // a virtual buffer never gives its size back
}

}  // namespace
}  // namespace ox
