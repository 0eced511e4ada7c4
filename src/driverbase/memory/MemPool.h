// Pools that cut one memory area, such as memory that the capture hardware writes into, into blocks for
// CMemBlockBuffer. A pool only counts bytes and blocks; what it cannot serve it refuses with an EBuffer.
// Blocks may be taken and returned on any thread. A pool never owns its area.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "foundation/CriticalSection.h"
#include "foundation/Error.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CMemPool {
public:
    CMemPool() = default;
    CMemPool(const CMemPool&) = delete;
    CMemPool& operator=(const CMemPool&) = delete;
    virtual ~CMemPool() = default;

    // A block of at least size bytes: its id, usable size and address. Throws ENoBufferAvailable when
    // there is no room, EMaxBufferSizeExceeded or EInternalMemBlock when the request cannot be served.
    virtual void GetBlock(std::uint64_t& id, std::uint64_t size, std::uint64_t& capacity, std::uint8_t*& pointer) = 0;
    virtual void PushBlock(std::uint64_t id) = 0;
    // True when an image must be copied out of a block before the application gets it.
    virtual bool MustCopy() const = 0;
    virtual bool IsMaxSizeExceeded(std::uint64_t size) const = 0;
    virtual bool HasFreeBlock() const = 0;

    std::uint64_t GetUsedBytes() const;
    std::uint32_t GetUsedBlocks() const;

protected:
    std::uint8_t* m_memoryBase = nullptr;
    std::uint64_t m_memorySize = 0;
    mutable CCriticalSection m_lock;  // guards everything that follows and the subclasses' state
    std::uint64_t m_usedBytes = 0;
    std::uint32_t m_usedBlocks = 0;

    USAGE(CMemPool)
};

// Equal blocks, taken and returned in any order; a block is reused in the order it came back.
class CMemBlockPool final : public CMemPool {
public:
    // 0, or -1 when blocks are in use or the sizes make no blocks; then nothing changes. The rest of
    // the area behind the last whole block is not used.
    int Init(std::uint8_t* memoryBase, int memorySize, int blockSize);
    std::uint32_t GetBlockCount() const;

    void GetBlock(std::uint64_t& id, std::uint64_t size, std::uint64_t& capacity, std::uint8_t*& pointer) override;
    // Returning a block that is free already changes nothing.
    void PushBlock(std::uint64_t id) override;
    bool MustCopy() const override { return false; }
    bool IsMaxSizeExceeded(std::uint64_t size) const override { return size > m_blockSize; }
    bool HasFreeBlock() const override;

private:
    std::deque<std::uint64_t> m_freeQueue;
    std::vector<bool> m_isFree;
    std::uint64_t m_blockSize = 0;

    USAGE(CMemBlockPool)
};

// Blocks of any size, one behind the other around the area, returned in the order they were taken.
// The application never holds one: images are copied out.
class CRingPool final : public CMemPool {
public:
    struct TBlock {
        std::uint64_t m_id;
        std::uint64_t offset;
        std::uint64_t size;
    };

    void SetMemory(std::uint8_t* memoryBase, std::uint64_t memorySize);

    void GetBlock(std::uint64_t& id, std::uint64_t size, std::uint64_t& capacity, std::uint8_t*& pointer) override;
    // Any block but the oldest is reported on the debug output and stays out.
    void PushBlock(std::uint64_t id) override;
    bool MustCopy() const override { return true; }
    bool IsMaxSizeExceeded(std::uint64_t size) const override { return size > m_memorySize; }
    // Whether a block of the last size granted would be granted now.
    bool HasFreeBlock() const override;

private:
    struct Placement {
        std::uint64_t writePosition;
        std::uint64_t readPosition;
        std::uint32_t wrapCount;
        std::uint64_t end;
        bool fits;
    };
    Placement place(std::uint64_t size) const;

    std::uint64_t m_writePosition = 0;
    std::uint64_t m_readPosition = 0;  // the start of the oldest block out, or where the ring was emptied
    std::uint32_t m_wrapCount = 0;     // 1 while the write position has wrapped behind older blocks
    std::uint64_t m_nextId = 0;
    std::uint64_t m_lastSize = 0;
    std::deque<TBlock> m_blocks;  // oldest first

    USAGE(CRingPool)
};

}  // namespace ox
