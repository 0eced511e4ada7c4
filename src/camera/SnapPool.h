// The camera's image-transfer requests: the pool, and the free ones in the order in which they came back. Its lock
// is the camera's snap-list lock: any thread may call, and a caller may hold the lock across several calls.
//
// Transfers under way are never changed: a new plan or a smaller pool reaches a request when it is free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/CriticalSection.h"

namespace ox {

class COxUsb;
class COxUsbSnapRequest;

class SnapPool {
public:
    static constexpr int kMaxRequests = 255;

    explicit SnapPool(COxUsb& usb);
    ~SnapPool();
    SnapPool(const SnapPool&) = delete;
    SnapPool& operator=(const SnapPool&) = delete;

    CCriticalSection& lock() { return m_lock; }

    // Sizes the pool, up to kMaxRequests. Requests in use above the new size leave it when they come back, and are
    // deleted by the next resize: until then a request that has been given back may still be used, for as long as
    // the lock has been held since.
    void resize(int count);
    // What each request is set to before it is used next: the pixels of the sensor's full resolution and, from
    // firmware that can take it, a block size.
    void setPlan(int maxPixels, std::optional<int> blockSize);

    // The free request that came back first, planned, with its use count raised and marked as started; null when
    // none is free. A failure to plan it throws, and leaves it free.
    COxUsbSnapRequest* takeFree();
    void giveBack(COxUsbSnapRequest* request);

    std::size_t size() const;
    std::size_t freeCount() const;
    bool allFree() const;
    // Ends the reads of every request, in use or not.
    void abortAll();

private:
    struct Entry {
        std::unique_ptr<COxUsbSnapRequest> request;
        std::uint32_t plannedFor = 0;  // the plan it last received; 0 is none
        bool inUse = false;
    };

    Entry* find(const COxUsbSnapRequest* request);

    COxUsb& m_usb;
    mutable CCriticalSection m_lock;
    std::vector<Entry> m_entries;  // in order of creation
    std::deque<COxUsbSnapRequest*> m_free;
    std::vector<std::unique_ptr<COxUsbSnapRequest>> m_retired;  // out of the pool, deleted by the next resize
    std::size_t m_target = 0;
    std::uint32_t m_plan = 0;
    int m_maxPixels = 0;
    std::optional<int> m_blockSize;
};

}  // namespace ox
