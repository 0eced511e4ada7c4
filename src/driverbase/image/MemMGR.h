// Decides where the memory of an image comes from: the heap, or a block of a pool cut from a memory area
// that the manager was given. One per driver; buffers are created on the threads that install them.
#pragma once

#include <cstdint>
#include <memory>

#include "driverbase/image/Buffer.h"
#include "driverbase/memory/BlockRecycler.h"
#include "driverbase/memory/MemPool.h"
#include "foundation/CompAccess.h"
#include "foundation/UsageInfo.h"

namespace ox {

class LogMsgWriter;

enum class MemoryMode : std::uint32_t {
    Heap = 0,  // a CPoolBuffer, one heap block per buffer
    Pool = 1,  // a CMemBlockBuffer on a block of the active pool
};

// Which pool serves MemoryMode::Pool; the values of "Mode" and "State".
enum class PoolStrategy : int {
    Automatic = 0,  // the ring: blocks of any size, images copied out
    UsePool = 1,    // equal blocks, handed out with the request
};

class CMemMGR {
public:
    explicit CMemMGR(LogMsgWriter* log);
    CMemMGR(const CMemMGR&) = delete;
    CMemMGR& operator=(const CMemMGR&) = delete;
    virtual ~CMemMGR();

    // Null for the pool mode without an active pool, and for a mode that names none.
    std::unique_ptr<CBuffer> CreateBuffer(MemoryMode mode, bool autoDelete);
    bool IsBufferAvailable(MemoryMode mode) const;
    bool IsMaxSizeExceeded(MemoryMode mode, std::uint64_t size) const;

    int GetAlignment(MemoryMode mode) const;
    void SetAlignment(MemoryMode mode, int alignment);

    // The area that the pools cut; `alignment` is a power of two and `divisor` above 0.
    void ConfigurePool(std::uint8_t* memoryBase, int memorySize, int alignment, int divisor);
    // 0 when the block pool was set up; -1 otherwise, also when the ring was made active.
    int InitPool(PoolStrategy strategy, int blockSize);

    // The lists in which a user chooses the pool and watches the memory use: "Pool" below poolParent,
    // and "ImageMemoryManager" with a copy of it below memoryManagerParent. Answers the Pool list.
    CCompAccess CreateBase(CCompAccess memoryManagerParent, CCompAccess poolParent);
    // Makes "MemMGRUpdate@ii" in the list and links it to the choices and the block count.
    void RegisterUpdateMethod(CCompAccess methodList);
    // Applies the choice of pool once no block is out. 0, or the code of what failed.
    int UpdateMM();
    // Shows what the active pool has handed out. The worker calls it after every request.
    void UpdateStatistics();
    void SetPoolBlockSize(int bytes);

    LogMsgWriter* GetLogWriter() const { return m_log; }

    const CMemPool* GetActivePool() const { return m_activePool; }
    // The heap blocks kept for the next images.
    const BlockRecycler& GetRecycler() const { return *m_recycler; }

private:
    bool hasList() const { return m_caMemoryManager.hObj() != kInvalidHandle; }
    // The strategy of the pool that really serves, which a refused switch leaves as it was.
    PoolStrategy activeStrategy() const;
    int blockSizeToCut() const;
    CCompAccess poolEntry(int index) const { return m_caPool.child(index); }

    CMemBlockPool m_blockPool;
    CRingPool m_ringPool;
    std::uint8_t* m_memoryBase = nullptr;
    int m_memorySize = 0;
    CMemPool* m_activePool = nullptr;
    LogMsgWriter* m_log;
    std::uint64_t m_modeStamp = 0;
    CCompAccess m_caMemoryManager = CCompAccess::invalid();
    CCompAccess m_caMode = CCompAccess::invalid();
    CCompAccess m_caUsedBlocks = CCompAccess::invalid();
    CCompAccess m_caPool = CCompAccess::invalid();  // the copy inside the memory manager's list
    CCompAccess m_caState = CCompAccess::invalid();
    int m_alignmentOffset = 0;
    int m_alignment[2] = {0, 0};
    int m_blockReserve = 0;
    std::shared_ptr<BlockRecycler> m_recycler = std::make_shared<BlockRecycler>();

    USAGE(CMemMGR)
};

}  // namespace ox
