// Keeps the heap blocks of images that are done, so that the next image of about the same size gets
// memory that is already mapped and needs no clearing. Any thread.
//
// A block is zeroed once, when it comes from the heap; after that it only ever holds images of this
// driver. What is kept is bounded in bytes and in blocks, the oldest going first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace ox {

class BlockRecycler {
public:
    static constexpr std::uint64_t kDefaultMaxBytes = std::uint64_t{256} << 20;
    static constexpr std::size_t kDefaultMaxBlocks = 16;

    explicit BlockRecycler(std::uint64_t maxBytes = kDefaultMaxBytes, std::size_t maxBlocks = kDefaultMaxBlocks)
        : m_maxBytes(maxBytes), m_maxBlocks(maxBlocks) {}
    BlockRecycler(const BlockRecycler&) = delete;
    BlockRecycler& operator=(const BlockRecycler&) = delete;
    ~BlockRecycler();

    // A block of at least size bytes, at most twice that, or null when the heap is exhausted.
    // capacity receives the block's size, 0 with null.
    std::uint8_t* take(std::uint64_t size, std::uint64_t& capacity);
    // Takes the block back; it is kept or freed.
    void give(std::uint8_t* block, std::uint64_t capacity);

    std::uint64_t keptBytes() const;
    std::size_t keptBlocks() const;

    // Zeroed heap memory, and its release. Null for size 0 or when the heap is exhausted.
    static std::uint8_t* allocateZeroed(std::uint64_t size);
    static void release(std::uint8_t* block);

private:
    struct Block {
        std::uint8_t* memory;
        std::uint64_t capacity;
    };

    void trimLocked();

    const std::uint64_t m_maxBytes;
    const std::size_t m_maxBlocks;
    mutable std::mutex m_guard;
    std::deque<Block> m_blocks;  // oldest first
    std::uint64_t m_keptBytes = 0;
};

}  // namespace ox
