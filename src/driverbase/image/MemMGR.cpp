#include "driverbase/image/MemMGR.h"

#include <algorithm>

#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "platform/os/DebugOutput.h"

namespace ox {
namespace {

constexpr int kHeapIndex = 0;
constexpr int kPoolIndex = 1;

enum class PoolEntry : std::uint16_t { PoolMode = 0, PoolBlockSize_bytes = 1, PoolBlockCount = 2 };
enum class MemoryManagerEntry : std::uint16_t {
    Mode = 0,
    State = 1,
    AllocatedDMAMemory_bytes = 2,
    UsedDMAMemory_bytes = 3,
    UsedBlocks = 4,
};
constexpr std::uint16_t kMemoryManagerPosition = 3;
constexpr int kSmallestBlockDivisor = 1024;  // the smallest block is this part of the area

constexpr DictEntry kStrategies[] = {{"Automatic", PoolStrategy::Automatic}, {"UsePool", PoolStrategy::UsePool}};
constexpr const char* kModeDoc = "only writeable when all images are unlocked. (UsedBlocks == 0)";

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
    if (m_log != nullptr) {
        m_log->writeError("%s: Invalid memory mode: %d.\n", "ox::CMemMGR::IsMaxSizeExceeded", static_cast<int>(mode));
    }
    os::reportAssertion("Invalid/unhandeld memory mode detected");
    return false;
}

void CMemMGR::ConfigurePool(std::uint8_t* memoryBase, int memorySize, int alignment, int divisor) {
    m_memoryBase = memoryBase;
    m_memorySize = memorySize;
    // Every pool buffer's data then lies a multiple of the alignment away from the start of the area.
    m_alignmentOffset =
        isPowerOfTwo(alignment) ? static_cast<int>(reinterpret_cast<std::uintptr_t>(memoryBase) % alignment) : 0;
    if (!hasList() || divisor <= 0) {
        return;
    }
    m_caMemoryManager.child(MemoryManagerEntry::AllocatedDMAMemory_bytes).propWriteI(memorySize);
    const IntBuilder blockSize(poolEntry(static_cast<int>(PoolEntry::PoolBlockSize_bytes)));
    const int maximum = memorySize / divisor;
    const int minimum = memorySize / kSmallestBlockDivisor;
    blockSize.max(maximum).min(minimum).value(maximum);
    blockSize.value(std::clamp(blockSize.propReadI(), minimum, std::max(minimum, maximum)));
}

int CMemMGR::InitPool(PoolStrategy strategy, int blockSize) {
    if (m_activePool != nullptr && (m_activePool->GetUsedBytes() != 0 || m_memorySize <= 0)) {
        return -1;
    }
    switch (strategy) {
        case PoolStrategy::Automatic:
            m_ringPool.SetMemory(m_memoryBase, static_cast<std::uint64_t>(std::max(m_memorySize, 0)));
            m_activePool = &m_ringPool;
            return -1;
        case PoolStrategy::UsePool: {
            const int result = m_blockPool.Init(m_memoryBase, m_memorySize, blockSize);
            if (result == 0) {
                m_activePool = &m_blockPool;
                if (hasList()) {
                    poolEntry(static_cast<int>(PoolEntry::PoolBlockCount))
                        .propWriteI(static_cast<int>(m_blockPool.GetBlockCount()));
                }
            }
            return result;
        }
    }
    return -1;
}

PoolStrategy CMemMGR::activeStrategy() const {
    return m_activePool == &m_blockPool ? PoolStrategy::UsePool : PoolStrategy::Automatic;
}

int CMemMGR::blockSizeToCut() const {
    return poolEntry(static_cast<int>(PoolEntry::PoolBlockSize_bytes)).propReadI() + m_alignment[kPoolIndex] +
           m_blockReserve;
}

CCompAccess CMemMGR::CreateBase(CCompAccess memoryManagerParent, CCompAccess poolParent) {
    CCompAccess pool = CCompAccess::invalid();
    try {
        const ListBuilder poolList = ListBuilder(poolParent).addList(kAnyIndex, "Pool");
        pool = poolList;
        poolList.addInt(PoolEntry::PoolMode, "PoolMode").dict({{"Fixed", 1}}).value(1);
        poolList.addInt(PoolEntry::PoolBlockSize_bytes, "PoolBlockSize_bytes").format("%d").step(1);
        poolList.addInt(PoolEntry::PoolBlockCount, "PoolBlockCount", CompFlag::ReadOnly).step(1).value(0);
        poolList.levelForAll(Level::Expert);

        const ListBuilder manager =
            ListBuilder(memoryManagerParent)
                .addList(kMemoryManagerPosition, "ImageMemoryManager")
                .displayName("Image Memory Manager")
                .doc("This list contains features to control the memory manager of this device");
        m_caMemoryManager = manager;
        m_caMode = manager.addInt(MemoryManagerEntry::Mode, "Mode").dict(kStrategies).value(0).doc(kModeDoc);
        m_caState = manager.addInt(MemoryManagerEntry::State, "State", CompFlag::ReadOnly | CompFlag::Hidden)
                        .dict(kStrategies)
                        .value(m_caMode.propReadI())
                        .doc(kModeDoc);
        manager.addInt(MemoryManagerEntry::AllocatedDMAMemory_bytes, "AllocatedDMAMemory_bytes", CompFlag::ReadOnly)
            .value(m_memorySize);
        manager.addInt(MemoryManagerEntry::UsedDMAMemory_bytes, "UsedDMAMemory_bytes", CompFlag::ReadOnly).value(0);
        m_caUsedBlocks = manager.addInt(MemoryManagerEntry::UsedBlocks, "UsedBlocks", CompFlag::ReadOnly).value(0);
        manager.levelForAll(Level::Expert);

        m_caPool = CComponentList::AddCopy(manager, poolList, "Pool");
    } catch (const Eox& error) {
        if (m_log != nullptr) {
            m_log->writeError("%s: ERROR!!! %s(%d)\n", "ox::CMemMGR::CreateBase", error.getErrorString().c_str(),
                              error.getErrorCode());
        }
    }
    return pool;
}

void CMemMGR::RegisterUpdateMethod(CCompAccess methodList) {
    const CCompAccess update =
        ListBuilder(methodList).addMethod(kAnyIndex, "MemMGRUpdate@ii", handler<&CMemMGR::UpdateMM>(this));
    m_caMode.compLink(update);
    m_caUsedBlocks.compLink(update);
    m_caPool.compLink(update);
}

int CMemMGR::UpdateMM() {
    try {
        const std::uint64_t stamp = m_caMode.compGetInfo15();
        const auto chosen = m_caMode.propReadI<PoolStrategy>();
        const bool isFree = m_caUsedBlocks.propReadI() == 0;
        if (stamp != m_modeStamp) {
            InitPool(chosen, chosen == PoolStrategy::UsePool ? blockSizeToCut() : 0);
            m_modeStamp = stamp;
        } else if (isFree && (chosen != activeStrategy() || chosen == PoolStrategy::UsePool)) {
            // A switch that blocks in use refused is made now, and a changed block size takes effect.
            InitPool(chosen, chosen == PoolStrategy::UsePool ? blockSizeToCut() : 0);
        }
        m_caState.propWriteI(activeStrategy());
        // Exactly one of Mode and State is hidden: the choice while blocks are out, the state otherwise.
        m_caMode.compModifyFlags(!isFree, CompFlag::Hidden);
        m_caState.compModifyFlags(isFree, CompFlag::Hidden);
        m_caPool.compModifyFlags(!(isFree && chosen == PoolStrategy::UsePool), CompFlag::Hidden);
        return 0;
    } catch (const Eox& error) {
        if (m_log != nullptr) {
            m_log->writeError("%s: exception %d(%s)\n", "ox::CMemMGR::UpdateMM", error.getErrorCode(),
                              error.getErrorString().c_str());
        }
        return error.getErrorCode();
    }
}

void CMemMGR::UpdateStatistics() {
    if (!hasList() || m_activePool == nullptr) {
        return;
    }
    m_caMemoryManager.child(MemoryManagerEntry::UsedDMAMemory_bytes)
        .propWriteI(static_cast<int>(m_activePool->GetUsedBytes()));
    m_caUsedBlocks.propWriteI(static_cast<int>(m_activePool->GetUsedBlocks()));
}

void CMemMGR::SetPoolBlockSize(int bytes) {
    if (hasList()) {
        poolEntry(static_cast<int>(PoolEntry::PoolBlockSize_bytes)).propWriteI(bytes);
    }
}

}  // namespace ox
