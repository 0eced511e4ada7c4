// A counting semaphore, which a name shares between processes as CMutex does. Any thread.
#pragma once

#include "foundation/SyncObj.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CSemaphore : public CSyncObj {
public:
    // A null name makes a semaphore of this object alone.
    CSemaphore(uint32_t initialCount, uint32_t maximumCount, const char* name);
    ~CSemaphore() override;

    // Takes one count.
    uint32_t wait(uint32_t timeout) { return access(timeout); }
    // Adds the count; fails, changing nothing, past the maximum. The count before goes to `previous`.
    bool release(uint32_t count, int32_t* previous);

    USAGE(CSemaphore)
};

}  // namespace ox
