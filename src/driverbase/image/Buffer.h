// The memory behind an image layout, in four kinds that differ in who provides it. A buffer has no lock; it
// belongs to one request at a time. The process-wide statistics may be read from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/Error.h"
#include "foundation/UsageInfo.h"

namespace ox {

class BlockRecycler;
class CMemPool;

constexpr bool isPowerOfTwo(int value) {
    return value >= 1 && (value & (value - 1)) == 0;
}

// Throws std::invalid_argument unless alignment is a power of two.
std::uint64_t alignUp(std::uint64_t value, int alignment);

class CBuffer {
public:
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;
    virtual ~CBuffer();

    // True when the image has to be copied out before the application gets the request.
    virtual bool MustCopy() const { return false; }

    // The first image byte: behind the header, aligned. Null while the buffer has no memory.
    std::uint8_t* GetBufferPointer() const;
    std::uint8_t* GetMemory() const { return m_memory; }
    std::uint64_t GetCapacity() const { return m_capacity; }

    int GetAlignment() const { return m_alignment; }
    void SetAlignment(int alignment);  // 0 or a power of two
    int GetHeaderSize() const { return m_headerSize; }
    void SetHeaderSize(int bytes) { m_headerSize = bytes; }  // counts from the next EnsureCapacity on

    // Makes room for size bytes behind GetBufferPointer. True when the memory was replaced, which loses its
    // contents. An exhausted heap leaves the buffer without memory; the other kinds throw an EBuffer.
    bool EnsureCapacity(std::uint64_t size);
    void FreeMemory();

    // The request whose image the buffer holds, if any: heap memory is looked for first among the blocks kept
    // for it. After ReserveForOwner, the memory that the buffer gives back waits for the owner's next image.
    void SetOwner(const void* owner) { m_owner = owner; }
    void ReserveForOwner() { m_reservedForOwner = true; }

    // One request at a time may hold the buffer.
    void Lock();
    // True when this was the last lock of an auto-delete buffer: its owner then destroys it.
    bool Unlock();
    bool IsLocked() const { return m_Cnt > 0; }

    static int GetBufferCount();
    static int GetResizeCount();
    static int GetCreateCount();
    static std::uint64_t GetAllocatedBytes();
    static void ResetStatistics();

protected:
    // The data pointer minus alignmentOffset becomes a multiple of alignment.
    CBuffer(int alignment, bool autoDelete, int alignmentOffset);

    const void* owner() const { return m_owner; }
    // Whom memory given back now is kept for: the owner after ReserveForOwner, else nobody.
    const void* reservedFor() const { return m_reservedForOwner ? m_owner : nullptr; }

private:
    // A negative header size counts as none.
    int headerBytes() const { return m_headerSize > 0 ? m_headerSize : 0; }

    // A raw block of at least size bytes; capacity receives its usable size.
    virtual std::uint8_t* DoAlloc(std::uint64_t size, std::uint64_t& capacity) = 0;
    virtual void DoFree(std::uint8_t* memory, std::uint64_t capacity) = 0;

    const bool m_autoDelete;
    std::uint8_t* m_memory = nullptr;
    std::uint64_t m_capacity = 0;
    int m_headerSize = 0;
    int m_alignment = 0;
    const int m_alignmentOffset;
    int m_Cnt = 0;
    const void* m_owner = nullptr;
    bool m_reservedForOwner = false;
};

// Heap memory: zeroed when new, and with a recycler possibly the block of an earlier image.
class CPoolBuffer final : public CBuffer {
public:
    CPoolBuffer(int alignment, bool autoDelete, std::shared_ptr<BlockRecycler> recycler = nullptr);
    ~CPoolBuffer() override;

private:
    std::uint8_t* DoAlloc(std::uint64_t size, std::uint64_t& capacity) override;
    void DoFree(std::uint8_t* memory, std::uint64_t capacity) override;

    std::shared_ptr<BlockRecycler> m_recycler;

    USAGE(CPoolBuffer)
};

// A block of a memory pool, which must outlive the buffer.
class CMemBlockBuffer final : public CBuffer {
public:
    CMemBlockBuffer(CMemPool& pool, int alignment, int alignmentOffset, bool mustCopy, bool autoDelete);
    ~CMemBlockBuffer() override;

    bool MustCopy() const override { return m_mustCopy; }

private:
    std::uint8_t* DoAlloc(std::uint64_t size, std::uint64_t& capacity) override;
    void DoFree(std::uint8_t* memory, std::uint64_t capacity) override;

    CMemPool& m_pool;
    std::uint64_t m_blockId = 0;
    bool m_hasBlock = false;
    const bool m_mustCopy;

    USAGE(CMemBlockBuffer)
};

// Memory of the application, which keeps owning it.
class CUserSuppliedBuffer final : public CBuffer {
public:
    CUserSuppliedBuffer(void* userMemory, std::uint64_t userSize);
    ~CUserSuppliedBuffer() override;

private:
    std::uint8_t* DoAlloc(std::uint64_t size, std::uint64_t& capacity) override;
    void DoFree(std::uint8_t*, std::uint64_t) override {}

    std::uint8_t* const m_userMemory;
    const std::uint64_t m_userSize;

    USAGE(CUserSuppliedBuffer)
};

// No memory at all: carries the sizes through the chain when only the resulting layout is asked for.
class CVirtualBuffer final : public CBuffer {
public:
    explicit CVirtualBuffer(int alignment) : CBuffer(alignment, false, 0) {}

private:
    std::uint8_t* DoAlloc(std::uint64_t size, std::uint64_t& capacity) override;
    void DoFree(std::uint8_t*, std::uint64_t) override {}
};

}  // namespace ox
