// The requests of a driver instance, and which of them are free. Any thread; every operation runs
// under the request lock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "driverbase/RequestTypes.h"
#include "foundation/CompAccess.h"
#include "foundation/CriticalSection.h"

namespace ox {

class CDriver;
class CProcHead;

// Whether the value is a multiple of the alignment, which must be a power of two (else
// std::invalid_argument).
bool IsAligned(std::uint64_t value, std::uint64_t alignment);

class RequestArray {
public:
    using HeadFactory = std::function<std::unique_ptr<CProcHead>(CCompAccess requestList)>;

    explicit RequestArray(CDriver& driver);
    ~RequestArray();

    // Adds or removes requests at the end, and answers how many there are now. None is removed while
    // any is in use.
    int resize(int desired, const HeadFactory& createHead);

    // Takes that request, or for a negative number the one that has been free the longest, and gives
    // it the state. Null when no request at all is free; throws ERequest when the one named is not.
    CProcHead* LockRequest(int requestNr, RequestState state);

    // Frees a request that is ready, or one that is being configured after taking over its user buffer.
    int unlock(int requestNr);

    int size() const;
    // Null for a number that names no request.
    CProcHead* at(int requestNr) const;

private:
    struct Slot;

    int ProcHeadUnlock(CProcHead& request);
    int takeOverUserBuffer(CProcHead& request);
    void reportMissingFreeRequest() const;

    CDriver& m_driver;
    mutable CCriticalSection m_lock;
    std::vector<std::unique_ptr<Slot>> m_slots;  // by request number
    std::deque<CProcHead*> m_free;               // the idle ones, first in, first out
};

}  // namespace ox
