#include "foundation/Mutex.h"

#include "platform/os/Waitable.h"

namespace ox {

CMutex::CMutex(bool initiallyOwned, const char* name) {
    adopt(os::Mutex::create(initiallyOwned, name));
}

CMutex::~CMutex() = default;

bool CMutex::unlock() {
    auto* mutex = static_cast<os::Mutex*>(handle());
    return mutex != nullptr && mutex->unlock();
}

bool mutexExists(const char* name) {
    return os::Mutex::exists(name);
}

}  // namespace ox
