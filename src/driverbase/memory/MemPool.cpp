/*
 * Lends out pieces of one memory area in two ways: as equal blocks found through a queue of free
 * indices, or as blocks of varying size laid around a ring. The area must be set before blocks are
 * taken. Each grant and each return runs under the base class's lock and moves the shared counters
 * of used bytes and blocks with the pool's own bookkeeping, so the two agree whenever the lock is
 * free. A grant that cannot be made leaves by exception, while a return that does not match a
 * block out is dropped.
 */
#include "driverbase/memory/MemPool.h"

#include <string>

#include "foundation/DebugPrintf.h"

namespace ox {

std::uint64_t CMemPool::GetUsedBytes() const {
    // The pools change the counters under this same lock; the value can be out of date as soon as
    // it is returned.
    const CCriticalSectionLock lock(m_lock);
    return m_usedBytes;
}

std::uint32_t CMemPool::GetUsedBlocks() const {
    const CCriticalSectionLock lock(m_lock);
    return m_usedBlocks;
}

// CMemBlockPool

int CMemBlockPool::Init(std::uint8_t* memoryBase, int memorySize, int blockSize) {
    const CCriticalSectionLock lock(m_lock);
    // Queue and flags have the same length just when no block is out, so a pool in use cannot be
    // cut anew under its users. A new pool passes too, with both empty.
    if (m_freeQueue.size() != m_isFree.size() || blockSize < 1 || memorySize < 0) {
        return -1;
    }
    m_memoryBase = memoryBase;
    m_memorySize = static_cast<std::uint64_t>(memorySize);
    m_blockSize = static_cast<std::uint64_t>(blockSize);
    // Rounded down: 1000 bytes in blocks of 300 give 3 blocks. An area smaller than one block
    // gives 0 and still succeeds; GetBlock then finds the queue empty.
    const std::uint64_t count = m_memorySize / m_blockSize;
    m_freeQueue.clear();
    for (std::uint64_t index = 0; index < count; ++index) {
        m_freeQueue.push_back(index);
    }
    m_isFree.assign(count, true);
    return 0;
}

std::uint32_t CMemBlockPool::GetBlockCount() const {
    const CCriticalSectionLock lock(m_lock);
    return static_cast<std::uint32_t>(m_isFree.size());
}

void CMemBlockPool::GetBlock(std::uint64_t& id, std::uint64_t size, std::uint64_t& capacity, std::uint8_t*& pointer) {
    if (size > m_blockSize) {
        throw EMaxBufferSizeExceeded(size, m_blockSize);
    }
    const CCriticalSectionLock lock(m_lock);
    if (m_freeQueue.empty()) {
        throw ENoBufferAvailable();
    }
    // The index is only looked at here and removed after the check, so a throw leaves the queue as
    // it was.
    const std::uint64_t index = m_freeQueue.front();
    if (!m_isFree[index]) {
        throw EInternalMemBlock("Internal buffer queue error. Current buffer " + std::to_string(index) +
                                " is marked as 'in use'");
    }
    m_freeQueue.pop_front();
    m_isFree[index] = false;
    // The caller gets the whole block, however little it asked for. With blocks of 300, index 2
    // starts at offset 600.
    capacity = m_blockSize;
    pointer = m_memoryBase + index * m_blockSize;
    id = index;
    m_usedBytes += m_blockSize;
    ++m_usedBlocks;
}

void CMemBlockPool::PushBlock(std::uint64_t id) {
    const CCriticalSectionLock lock(m_lock);
    // Without the flag a second return would queue the index twice, and two images would later
    // share one block; the unsigned counters would also drop too far.
    if (id < m_isFree.size() && !m_isFree[id]) {
        m_freeQueue.push_back(id);
        m_isFree[id] = true;
        m_usedBytes -= m_blockSize;
        --m_usedBlocks;
    }
}

bool CMemBlockPool::HasFreeBlock() const {
    const CCriticalSectionLock lock(m_lock);
    return !m_freeQueue.empty();
}

// CRingPool

void CRingPool::SetMemory(std::uint8_t* memoryBase, std::uint64_t memorySize) {
    // Positions and blocks out are not reset, so the area is to be set while nothing is out.
    const CCriticalSectionLock lock(m_lock);
    m_memoryBase = memoryBase;
    m_memorySize = memorySize;
}

// Where a block of that size would go. A block behind others never ends exactly at the end of the area.
CRingPool::Placement CRingPool::place(std::uint64_t size) const {
    Placement result{m_writePosition, m_readPosition, m_wrapCount, m_writePosition + size, false};
    // In an area of 100 with blocks at 0 to 40 and 40 to 80, a third of 40 would end at 120. It
    // wraps to offset 0 and ends at 40, which fits only once the read position has reached 40,
    // that is, after the first block is returned.
    if (result.wrapCount == 0 && result.end >= m_memorySize) {
        // Without a wrap, equal positions mean an empty ring, so the block may start at 0 with no
        // older block to run into.
        if (result.writePosition == result.readPosition) {
            result.readPosition = 0;
        } else {
            result.wrapCount = 1;
        }
        result.writePosition = 0;
        result.end = size;
    }
    result.fits = result.wrapCount == 0 || result.end <= result.readPosition;
    return result;
}

void CRingPool::GetBlock(std::uint64_t& id, std::uint64_t size, std::uint64_t& capacity, std::uint8_t*& pointer) {
    const CCriticalSectionLock lock(m_lock);
    const Placement placement = place(size);
    // A refusal keeps the wrap: the tail of the area is skipped, and the next try starts at offset 0.
    m_writePosition = placement.writePosition;
    m_readPosition = placement.readPosition;
    m_wrapCount = placement.wrapCount;
    if (!placement.fits) {
        throw ENoBufferAvailable();
    }
    // The id is used up even if the check below throws. Gaps do no harm, as PushBlock only
    // compares with the oldest block's id.
    const TBlock block{m_nextId++, m_writePosition, size};
    // Also stops a block larger than the whole area: in an empty ring place() lets any size fit,
    // as there is no older block to compare with.
    if (m_usedBytes + size > m_memorySize) {
        throw EInternalMemBlock("Internal buffer queue error. Current amount of memory used: " +
                                std::to_string(m_usedBytes) + ", requested block size: " + std::to_string(size) +
                                ", total memory pool size: " + std::to_string(m_memorySize));
    }
    m_blocks.push_back(block);
    m_writePosition = placement.end;
    m_usedBytes += size;
    m_usedBlocks = static_cast<std::uint32_t>(m_blocks.size());
    m_lastSize = size;
    pointer = m_memoryBase + block.offset;
    capacity = size;
    id = block.m_id;
}

void CRingPool::PushBlock(std::uint64_t id) {
    const CCriticalSectionLock lock(m_lock);
    if (m_blocks.empty()) {
        DebugPrintf("%s( index (%d) ) * failed, nothing to return", "ox::CRingPool::PushBlock", static_cast<int>(id));
        return;
    }
    // One read position can only move past the oldest block. With ids 0 and 1 out, returning 1
    // first has no effect, and it must be returned again after 0.
    const TBlock oldest = m_blocks.front();
    if (oldest.m_id != id) {
        DebugPrintf("%s( index (%d) )  * failed,  index != block.m_id (%d)\n", "ox::CRingPool::PushBlock",
                    static_cast<int>(id), static_cast<int>(oldest.m_id));
        return;
    }
    m_blocks.pop_front();
    m_usedBytes -= oldest.size;
    m_usedBlocks = static_cast<std::uint32_t>(m_blocks.size());
    if (m_blocks.empty()) {
        // Nothing is out: the whole area is free again, also after a wrap that was refused.
        m_writePosition = 0;
        m_readPosition = 0;
        m_wrapCount = 0;
        return;
    }
    m_readPosition = oldest.offset + oldest.size;
    // The read position has itself come round to the start of the area, so older blocks no longer
    // lie ahead of the write position and the ring is back in its unwrapped state.
    if (m_readPosition <= m_writePosition) {
        m_wrapCount = 0;
    }
}

bool CRingPool::HasFreeBlock() const {
    const CCriticalSectionLock lock(m_lock);
    // place() only computes, so asking does not commit a wrap as a refused GetBlock does. Before
    // the first grant the size tried is 0, which fits.
    return place(m_lastSize).fits;
}

}  // namespace ox
