// A system mutex. With a name it is the one mutex of that name in every process of the same home
// folder; it is recursive, reports an owner that ended without releasing it, and is gone with its
// last holder. Any thread.
#pragma once

#include "foundation/SyncObj.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CMutex : public CSyncObj {
public:
    // A null name makes a mutex of this object alone.
    CMutex(bool initiallyOwned, const char* name);
    ~CMutex() override;

    uint32_t lock(uint32_t timeout) { return access(timeout); }
    // False for a thread that does not own the mutex.
    bool unlock();

    USAGE(CMutex)
};

// Holds the mutex while it lives, whatever the wait gave.
class CScopedLock {
public:
    explicit CScopedLock(CMutex& mutex) : m_mutex(mutex) { m_mutex.lock(kInfiniteTimeout); }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;
    ~CScopedLock() { m_mutex.unlock(); }

private:
    CMutex& m_mutex;
};

// Whether some process holds a mutex of that name.
bool mutexExists(const char* name);

}  // namespace ox
