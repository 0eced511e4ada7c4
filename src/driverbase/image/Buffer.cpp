#include "driverbase/image/Buffer.h"

#include <atomic>
#include <limits>
#include <stdexcept>

#include "driverbase/memory/BlockRecycler.h"
#include "driverbase/memory/MemPool.h"
#include "platform/os/DebugOutput.h"

namespace ox {
namespace {

std::atomic<int> g_aliveCount{0};
std::atomic<int> g_resizeCount{0};
std::atomic<int> g_createCount{0};
std::atomic<std::uint64_t> g_allocatedBytes{0};

// Beyond this a size can only be a mistake, and adding header and slack to it could wrap.
constexpr std::uint64_t kLargestRequest = std::uint64_t{1} << 62;

}  // namespace

std::uint64_t alignUp(std::uint64_t value, int alignment) {
    if (!isPowerOfTwo(alignment)) {
        throw std::invalid_argument("invalid alignment");
    }
    const std::uint64_t low = static_cast<std::uint64_t>(alignment) - 1;
    return (value + low) & (std::numeric_limits<std::uint64_t>::max() - low);
}

// CBuffer

CBuffer::CBuffer(int alignment, bool autoDelete, int alignmentOffset)
    : m_autoDelete(autoDelete), m_alignmentOffset(alignmentOffset) {
    SetAlignment(alignment);
    g_aliveCount.fetch_add(1, std::memory_order_relaxed);
    g_createCount.fetch_add(1, std::memory_order_relaxed);
}

CBuffer::~CBuffer() {
    if (m_Cnt != 0 && m_Cnt != 1) {
        os::reportAssertion("Inconsistent buffer usage count detected");
    }
    int alive = g_aliveCount.load(std::memory_order_relaxed);
    while (alive >= 0 && !g_aliveCount.compare_exchange_weak(alive, alive - 1, std::memory_order_relaxed)) {
    }
}

void CBuffer::SetAlignment(int alignment) {
    if (alignment < 0) {
        os::reportAssertion("The buffer alignment must not be smaller than 0");
    } else if (alignment != 0 && !isPowerOfTwo(alignment)) {
        os::reportAssertion("The buffer alignment must be a power of 2");
    }
    m_alignment = alignment;
}

std::uint8_t* CBuffer::GetBufferPointer() const {
    // Without memory there is no image, whatever header and alignment would make of the address.
    if (m_memory == nullptr) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uint64_t>(m_memory) + static_cast<std::uint64_t>(headerBytes());
    if (m_alignment == 0) {
        return reinterpret_cast<std::uint8_t*>(start);
    }
    const auto offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(m_alignmentOffset));
    return reinterpret_cast<std::uint8_t*>(alignUp(start - offset, m_alignment) + offset);
}

bool CBuffer::EnsureCapacity(std::uint64_t size) {
    if (size > kLargestRequest) {
        throw EMaxBufferSizeExceeded(size, m_capacity);
    }
    const std::uint64_t slack = m_alignment > 0 ? static_cast<std::uint64_t>(m_alignment) - 1 : 0;
    const std::uint64_t needed = size + static_cast<std::uint64_t>(headerBytes()) + slack;
    if (needed <= m_capacity) {
        return false;
    }
    g_resizeCount.fetch_add(1, std::memory_order_relaxed);
    FreeMemory();
    std::uint64_t capacity = 0;
    m_memory = DoAlloc(needed, capacity);
    m_capacity = capacity;
    g_allocatedBytes.fetch_add(m_capacity, std::memory_order_relaxed);
    return true;
}

void CBuffer::FreeMemory() {
    std::uint64_t allocated = g_allocatedBytes.load(std::memory_order_relaxed);
    while (!g_allocatedBytes.compare_exchange_weak(allocated, allocated > m_capacity ? allocated - m_capacity : 0,
                                                   std::memory_order_relaxed)) {
    }
    DoFree(m_memory, m_capacity);
    m_memory = nullptr;
    m_capacity = 0;
}

void CBuffer::Lock() {
    if (m_Cnt >= 1) {
        os::reportAssertion("m_Cnt < 1");
    }
    ++m_Cnt;
}

bool CBuffer::Unlock() {
    if (m_Cnt != 1) {
        os::reportAssertion("Inconsistent buffer usage count detected");
    }
    if (m_Cnt > 0) {
        --m_Cnt;
    }
    return m_autoDelete && m_Cnt == 0;
}

int CBuffer::GetBufferCount() {
    return g_aliveCount.load(std::memory_order_relaxed);
}

int CBuffer::GetResizeCount() {
    return g_resizeCount.load(std::memory_order_relaxed);
}

int CBuffer::GetCreateCount() {
    return g_createCount.load(std::memory_order_relaxed);
}

std::uint64_t CBuffer::GetAllocatedBytes() {
    return g_allocatedBytes.load(std::memory_order_relaxed);
}

void CBuffer::ResetStatistics() {
    g_aliveCount = 0;
    g_resizeCount = 0;
    g_createCount = 0;
    g_allocatedBytes = 0;
}

// CPoolBuffer

CPoolBuffer::CPoolBuffer(int alignment, bool autoDelete, std::shared_ptr<BlockRecycler> recycler)
    : CBuffer(alignment, autoDelete, 0), m_recycler(std::move(recycler)) {}

CPoolBuffer::~CPoolBuffer() {
    FreeMemory();
}

std::uint8_t* CPoolBuffer::DoAlloc(std::uint64_t size, std::uint64_t& capacity) {
    if (m_recycler != nullptr) {
        return m_recycler->take(size, capacity, owner());
    }
    std::uint8_t* memory = BlockRecycler::allocateZeroed(size);
    capacity = memory != nullptr ? size : 0;
    return memory;
}

void CPoolBuffer::DoFree(std::uint8_t* memory, std::uint64_t capacity) {
    if (m_recycler != nullptr) {
        m_recycler->give(memory, capacity, reservedFor());
    } else {
        BlockRecycler::release(memory, capacity);
    }
}

// CMemBlockBuffer

CMemBlockBuffer::CMemBlockBuffer(CMemPool& pool, int alignment, int alignmentOffset, bool mustCopy, bool autoDelete)
    : CBuffer(alignment, autoDelete, alignmentOffset), m_pool(pool), m_mustCopy(mustCopy) {}

CMemBlockBuffer::~CMemBlockBuffer() {
    FreeMemory();
}

std::uint8_t* CMemBlockBuffer::DoAlloc(std::uint64_t size, std::uint64_t& capacity) {
    std::uint8_t* memory = nullptr;
    m_pool.GetBlock(m_blockId, size, capacity, memory);
    m_hasBlock = true;
    return memory;
}

void CMemBlockBuffer::DoFree(std::uint8_t*, std::uint64_t) {
    if (m_hasBlock) {
        m_pool.PushBlock(m_blockId);
        m_hasBlock = false;
    }
}

// CUserSuppliedBuffer

CUserSuppliedBuffer::CUserSuppliedBuffer(void* userMemory, std::uint64_t userSize)
    : CBuffer(0, false, 0), m_userMemory(static_cast<std::uint8_t*>(userMemory)), m_userSize(userSize) {}

CUserSuppliedBuffer::~CUserSuppliedBuffer() {
    FreeMemory();
}

std::uint8_t* CUserSuppliedBuffer::DoAlloc(std::uint64_t size, std::uint64_t& capacity) {
    if (size > m_userSize) {
        throw EMaxBufferSizeExceeded(size, m_userSize);
    }
    capacity = size;
    return m_userMemory;
}

// CVirtualBuffer

std::uint8_t* CVirtualBuffer::DoAlloc(std::uint64_t size, std::uint64_t& capacity) {
    capacity = size;
    return nullptr;
}

}  // namespace ox
