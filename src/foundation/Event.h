// An event, which a name shares between processes as CMutex does, or a wrapper around one that
// somebody else owns. Any thread.
#pragma once

#include "foundation/SyncObj.h"
#include "foundation/UsageInfo.h"

namespace ox {

namespace os {
class Event;
}

class CEvent : public CSyncObj {
public:
    // A null name makes an event of this object alone.
    CEvent(bool manualReset, bool initiallySignalled, const char* name);
    // Leaves the event open when it goes.
    explicit CEvent(os::Event& foreign);
    ~CEvent() override;

    virtual uint32_t wait(uint32_t timeout) { return access(timeout); }
    bool set();
    bool reset();

    USAGE(CEvent)
};

}  // namespace ox
