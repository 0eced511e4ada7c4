#include "driverbase/memory/BlockRecycler.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/os/Pages.h"

namespace ox {
namespace {

// From this size on a block is mapped pages: the C library keeps freed heap memory for its own reuse, which would
// leave the images of a closed camera resident, and it clears reused memory where fresh pages come zeroed.
constexpr std::uint64_t kPagedFrom = std::uint64_t{1} << 20;

}  // namespace

BlockRecycler::~BlockRecycler() {
    for (const Block& block : m_blocks) {
        release(block.memory, block.capacity);
    }
}

std::uint8_t* BlockRecycler::allocateZeroed(std::uint64_t size) {
    if (size == 0 || size > std::numeric_limits<std::size_t>::max()) {
        return nullptr;
    }
    if (size >= kPagedFrom) {
        return static_cast<std::uint8_t*>(os::mapPages(static_cast<std::size_t>(size)));
    }
    return static_cast<std::uint8_t*>(std::calloc(1, static_cast<std::size_t>(size)));  // NOLINT(*-no-malloc)
}

void BlockRecycler::release(std::uint8_t* block, std::uint64_t size) {
    if (size >= kPagedFrom) {
        os::unmapPages(block, static_cast<std::size_t>(size));
    } else {
        std::free(block);  // NOLINT(*-no-malloc)
    }
}

std::uint8_t* BlockRecycler::take(std::uint64_t size, std::uint64_t& capacity, const void* owner) {
    capacity = 0;
    if (size == 0) {
        return nullptr;
    }
    {
        const std::lock_guard lock(m_guard);
        if (std::uint8_t* memory = takeLocked(size, capacity, owner)) {
            return memory;
        }
    }
    std::uint8_t* memory = allocateZeroed(size);
    if (memory != nullptr) {
        capacity = size;
    }
    return memory;
}

std::uint8_t* BlockRecycler::takeLocked(std::uint64_t size, std::uint64_t& capacity, const void* owner) {
    if (owner != nullptr) {
        // Of the owner's blocks the smallest that suits: a capture and the image delivered beside it each find
        // their own.
        auto own = m_blocks.end();
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
            if (it->owner == owner && suitsOwner(*it, size) &&
                (own == m_blocks.end() || it->capacity < own->capacity)) {
                own = it;
            }
        }
        if (own != m_blocks.end()) {
            return takeOut(own, capacity);
        }
        for (auto it = m_blocks.begin(); it != m_blocks.end();) {
            if (it->owner != owner) {
                ++it;
            } else if (it->capacity < size) {
                // The owner's images have grown: the block would only wait beside the larger one that it needs now.
                release(it->memory, it->capacity);
                m_keptBytes -= it->capacity;
                it = m_blocks.erase(it);
            } else {
                it->owner = nullptr;  // the owner's images have become much smaller
                ++it;
            }
        }
    }
    auto chosen = m_blocks.end();
    for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
        if (it->owner == nullptr && fits(*it, size) && (chosen == m_blocks.end() || it->capacity < chosen->capacity)) {
            chosen = it;
        }
    }
    return chosen != m_blocks.end() ? takeOut(chosen, capacity) : nullptr;
}

std::uint8_t* BlockRecycler::takeOut(std::vector<Block>::iterator block, std::uint64_t& capacity) {
    std::uint8_t* const memory = block->memory;
    capacity = block->capacity;
    m_keptBytes -= block->capacity;
    m_blocks.erase(block);
    return memory;
}

void BlockRecycler::give(std::uint8_t* block, std::uint64_t capacity, const void* owner) {
    if (block == nullptr) {
        return;
    }
    if (capacity > m_maxBytes || m_maxBlocks == 0) {
        release(block, capacity);
        return;
    }
    const std::lock_guard lock(m_guard);
    if (owner != nullptr) {
        // Beyond kOwnBlocks the smallest of the owner's blocks, the one given back included, is freed.
        auto smallest = m_blocks.end();
        std::size_t kept = 0;
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
            if (it->owner == owner) {
                ++kept;
                if (smallest == m_blocks.end() || it->capacity < smallest->capacity) {
                    smallest = it;
                }
            }
        }
        if (kept >= kOwnBlocks) {
            if (smallest->capacity >= capacity) {
                release(block, capacity);
                return;
            }
            release(smallest->memory, smallest->capacity);
            m_keptBytes -= smallest->capacity;
            m_blocks.erase(smallest);
        }
    }
    m_blocks.push_back({block, capacity, owner});
    m_keptBytes += capacity;
    trimLocked();
}

void BlockRecycler::trimLocked() {
    while (m_keptBytes > m_maxBytes || m_blocks.size() > m_maxBlocks) {
        release(m_blocks.front().memory, m_blocks.front().capacity);
        m_keptBytes -= m_blocks.front().capacity;
        m_blocks.erase(m_blocks.begin());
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
