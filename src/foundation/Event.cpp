/*
 * Creates or wraps an os::Event and passes set and reset on to it through one helper, which first
 * checks the handle for null.
 */
#include "foundation/Event.h"

#include "platform/os/Waitable.h"

namespace ox {

CEvent::CEvent(bool manualReset, bool initiallySignalled, const char* name) {
    adopt(os::Event::create(manualReset, initiallySignalled, name));
}

CEvent::CEvent(os::Event& foreign) : CSyncObj(foreign) {}

CEvent::~CEvent() = default;

namespace {

template <class Change>
bool change(os::Waitable* handle, Change change) {
    // The downcast holds because both constructors supply an os::Event.
    auto* event = static_cast<os::Event*>(handle);
    if (event == nullptr) {
        return false;
    }
    (event->*change)();
    return true;
}

}  // namespace

bool CEvent::set() {
    return change(handle(), &os::Event::set);
}

bool CEvent::reset() {
    return change(handle(), &os::Event::reset);
}

}  // namespace ox
