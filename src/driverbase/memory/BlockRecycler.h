// Keeps the heap blocks of images that are done, so that the next image of about the same size gets
// memory that is already mapped and needs no clearing. Any thread.
//
// A block is zeroed once, when it comes from the heap; after that it only ever holds images of this
// driver. What is kept is bounded in bytes and in blocks, the oldest going first.
//
// A block may be given back for an owner, a request: it then waits for that request's next image and serves no
// other. Where a request's capture and its delivered image never live at once, one block serves both, from one
// capture to the next; where the chain writes the delivered image straight from the capture, the two live at once
// and the request keeps a block for each. Either way a frame never finds the blocks taken that it needs, however
// the application's pace varies. An owner keeps at most kOwnBlocks blocks, the largest; images that live only
// inside the chain share the blocks given back without an owner.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ox {

class BlockRecycler {
public:
    static constexpr std::uint64_t kDefaultMaxBytes = std::uint64_t{256} << 20;
    // Enough for the capture and the delivered image of every request at a generous request count, and the
    // images inside the chain: the byte bound is the one that limits.
    static constexpr std::size_t kDefaultMaxBlocks = 64;
    // A request's capture and delivered image differ by up to this factor: a raw mosaic and its colour image of
    // four bytes for each pixel.
    static constexpr std::uint64_t kOwnSpan = 4;
    // A request's capture and the image delivered beside it.
    static constexpr std::size_t kOwnBlocks = 2;

    explicit BlockRecycler(std::uint64_t maxBytes = kDefaultMaxBytes, std::size_t maxBlocks = kDefaultMaxBlocks)
        : m_maxBytes(maxBytes), m_maxBlocks(maxBlocks) {
        m_blocks.reserve(std::min<std::size_t>(maxBlocks, kDefaultMaxBlocks) + 1);
    }
    BlockRecycler(const BlockRecycler&) = delete;
    BlockRecycler& operator=(const BlockRecycler&) = delete;
    ~BlockRecycler();

    // A block of at least size bytes, or null when the heap is exhausted: the smallest kept for owner that is at
    // most kOwnSpan times that, else one kept without an owner and at most twice that. When none of the owner's
    // suits, those too large are shared from then on and those too small are freed. capacity receives the block's
    // size, 0 with null.
    std::uint8_t* take(std::uint64_t size, std::uint64_t& capacity, const void* owner = nullptr);
    // Takes the block back; it is kept, for owner if that is not null, or freed. Of more than kOwnBlocks blocks for
    // one owner the smallest is freed.
    void give(std::uint8_t* block, std::uint64_t capacity, const void* owner = nullptr);

    std::uint64_t keptBytes() const;
    std::size_t keptBlocks() const;

    // Zeroed heap memory, and its release with the size it was allocated with. Null for size 0 or when the heap
    // is exhausted. Blocks of an image's size are mapped pages, which the system takes back on release.
    static std::uint8_t* allocateZeroed(std::uint64_t size);
    static void release(std::uint8_t* block, std::uint64_t size);

private:
    struct Block {
        std::uint8_t* memory;
        std::uint64_t capacity;
        const void* owner;  // null when any image may have it
    };

    static bool fits(const Block& block, std::uint64_t size) {
        return block.capacity >= size && block.capacity / 2 <= size;
    }
    static bool suitsOwner(const Block& block, std::uint64_t size) {
        return block.capacity >= size && block.capacity / kOwnSpan <= size;
    }
    std::uint8_t* takeLocked(std::uint64_t size, std::uint64_t& capacity, const void* owner);
    std::uint8_t* takeOut(std::vector<Block>::iterator block, std::uint64_t& capacity);

    void trimLocked();

    const std::uint64_t m_maxBytes;
    const std::size_t m_maxBlocks;
    mutable std::mutex m_guard;
    std::vector<Block> m_blocks;  // oldest first; room for the usual bound is kept, so giving back allocates nothing
    std::uint64_t m_keptBytes = 0;
};

}  // namespace ox
