#include "driverbase/image/MemMGR.h"

#include "platform/os/DebugOutput.h"

namespace ox {
namespace {

constexpr int kHeapIndex = 0;
constexpr int kPoolIndex = 1;

}  // namespace

CMemMGR::CMemMGR(LogMsgWriter* log) : m_log(log) {}

CMemMGR::~CMemMGR() = default;

int CMemMGR::GetAlignment(MemoryMode mode) const {
    return mode == MemoryMode::Pool ? m_alignment[kPoolIndex] : m_alignment[kHeapIndex];
}

void CMemMGR::SetAlignment(MemoryMode mode, int alignment) {
    if (mode == MemoryMode::Heap || mode == MemoryMode::Pool) {
        m_alignment[mode == MemoryMode::Pool ? kPoolIndex : kHeapIndex] = alignment;
    }
}

std::unique_ptr<CBuffer> CMemMGR::CreateBuffer(MemoryMode mode, bool autoDelete) {
    switch (mode) {
        case MemoryMode::Heap:
            return std::make_unique<CPoolBuffer>(m_alignment[kHeapIndex], autoDelete, m_recycler);
        case MemoryMode::Pool:
            if (m_activePool == nullptr) {
                return nullptr;
            }
            return std::make_unique<CMemBlockBuffer>(*m_activePool, m_alignment[kPoolIndex], m_alignmentOffset,
                                                     m_activePool->MustCopy(), autoDelete);
    }
    return nullptr;
}

bool CMemMGR::IsBufferAvailable(MemoryMode mode) const {
    if (mode != MemoryMode::Pool || m_activePool == nullptr) {
        return true;
    }
    return m_activePool->HasFreeBlock();
}

bool CMemMGR::IsMaxSizeExceeded(MemoryMode mode, std::uint64_t size) const {
    if (m_activePool == nullptr || mode == MemoryMode::Heap) {
        return false;
    }
    if (mode == MemoryMode::Pool) {
        return m_activePool->IsMaxSizeExceeded(size + static_cast<std::uint64_t>(m_alignment[kPoolIndex]));
    }
    os::reportAssertion("Invalid/unhandeld memory mode detected");
    return false;
}

void CMemMGR::ConfigurePool(std::uint8_t* memoryBase, int memorySize, int alignment, int divisor) {
    m_memoryBase = memoryBase;
    m_memorySize = memorySize;
    m_alignmentOffset =
        isPowerOfTwo(alignment) ? static_cast<int>(reinterpret_cast<std::uintptr_t>(memoryBase) % alignment) : 0;
    (void)divisor;
}

int CMemMGR::InitPool(PoolStrategy strategy, int blockSize) {
    if (m_activePool != nullptr ? m_activePool->GetUsedBytes() != 0 : false) {
        return -1;
    }
    if (m_memorySize <= 0 && m_activePool != nullptr) {
        return -1;
    }
    switch (strategy) {
        case PoolStrategy::Automatic:
            m_ringPool.SetMemory(m_memoryBase, static_cast<std::uint64_t>(m_memorySize));
            m_activePool = &m_ringPool;
            return -1;
        case PoolStrategy::UsePool: {
            const int result = m_blockPool.Init(m_memoryBase, m_memorySize, blockSize);
            if (result == 0) {
                m_activePool = &m_blockPool;
            }
            return result;
        }
    }
    return -1;
}

void CMemMGR::UpdateStatistics() {}

}  // namespace ox
