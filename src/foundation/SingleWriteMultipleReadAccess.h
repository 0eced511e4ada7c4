// A lock that many readers or one writer hold. A writer that waits goes before readers that come
// after it. Any thread; each holder calls `done` once.
#pragma once

#include <cstdint>

#include "foundation/CriticalSection.h"
#include "foundation/Semaphore.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CSingleWriteMultipleReadAccess {
public:
    // What `done` released.
    enum Released : int32_t { relNothing = 0, relReader = 1, relWriter = 2 };

    CSingleWriteMultipleReadAccess();
    CSingleWriteMultipleReadAccess(const CSingleWriteMultipleReadAccess&) = delete;
    CSingleWriteMultipleReadAccess& operator=(const CSingleWriteMultipleReadAccess&) = delete;
    virtual ~CSingleWriteMultipleReadAccess();

    // Return when the lock is held.
    void waitToRead();
    void waitToWrite();
    int32_t done();

private:
    static constexpr uint32_t kMaximumWaiters = 0x7fffffff;

    CCriticalSection m_guard;
    CSemaphore m_readers{0, kMaximumWaiters, nullptr};
    CSemaphore m_writers{0, kMaximumWaiters, nullptr};
    int32_t m_waitingReaders = 0;
    int32_t m_waitingWriters = 0;
    int32_t m_active = 0;  // readers holding the lock, -1 for the writer

    USAGE(CSingleWriteMultipleReadAccess)
};

}  // namespace ox
