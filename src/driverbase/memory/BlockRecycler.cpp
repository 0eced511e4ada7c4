#include "driverbase/memory/BlockRecycler.h"

#include <cstdlib>
#include <limits>

namespace ox {

BlockRecycler::~BlockRecycler() {
    for (const Block& block : m_blocks) {
        release(block.memory);
    }
}

std::uint8_t* BlockRecycler::allocateZeroed(std::uint64_t size) {
    if (size == 0 || size > std::numeric_limits<std::size_t>::max()) {
        return nullptr;
    }
    // Blocks go out by address and come back through release().
    return static_cast<std::uint8_t*>(std::calloc(1, static_cast<std::size_t>(size)));  // NOLINT(*-no-malloc)
}

void BlockRecycler::release(std::uint8_t* block) {
    std::free(block);  // NOLINT(*-no-malloc)
}

std::uint8_t* BlockRecycler::take(std::uint64_t size, std::uint64_t& capacity) {
    capacity = 0;
    if (size == 0) {
        return nullptr;
    }
    {
        const std::lock_guard lock(m_guard);
        auto best = m_blocks.end();
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
            if (it->capacity >= size && it->capacity / 2 <= size &&
                (best == m_blocks.end() || it->capacity < best->capacity)) {
                best = it;
            }
        }
        if (best != m_blocks.end()) {
            const Block block = *best;
            m_blocks.erase(best);
            m_keptBytes -= block.capacity;
            capacity = block.capacity;
            return block.memory;
        }
    }
    std::uint8_t* memory = allocateZeroed(size);
    if (memory != nullptr) {
        capacity = size;
    }
    return memory;
}

void BlockRecycler::give(std::uint8_t* block, std::uint64_t capacity) {
    if (block == nullptr) {
        return;
    }
    if (capacity > m_maxBytes || m_maxBlocks == 0) {
        release(block);
        return;
    }
    const std::lock_guard lock(m_guard);
    m_blocks.push_back({block, capacity});
    m_keptBytes += capacity;
    trimLocked();
}

void BlockRecycler::trimLocked() {
    while (m_keptBytes > m_maxBytes || m_blocks.size() > m_maxBlocks) {
        release(m_blocks.front().memory);
        m_keptBytes -= m_blocks.front().capacity;
        m_blocks.pop_front();
    }
}

std::uint64_t BlockRecycler::keptBytes() const {
    const std::lock_guard lock(m_guard);
    return m_keptBytes;
}

std::size_t BlockRecycler::keptBlocks() const {
    const std::lock_guard lock(m_guard);
    return m_blocks.size();
}

}  // namespace ox
