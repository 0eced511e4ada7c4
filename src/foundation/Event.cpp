#include "foundation/Event.h"

#include "platform/os/Waitable.h"

namespace ox {

CEvent::CEvent(bool manualReset, bool initiallySignalled, const char* name) {
    adopt(os::Event::create(manualReset, initiallySignalled, name));
}

CEvent::CEvent(os::Event& foreign) : CSyncObj(foreign) {}

CEvent::~CEvent() = default;

bool CEvent::set() {
    auto* event = static_cast<os::Event*>(handle());
    if (event == nullptr) {
        return false;
    }
    event->set();
    return true;
}

bool CEvent::reset() {
    auto* event = static_cast<os::Event*>(handle());
    if (event == nullptr) {
        return false;
    }
    event->reset();
    return true;
}

}  // namespace ox
