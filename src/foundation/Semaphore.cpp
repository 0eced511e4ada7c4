#include "foundation/Semaphore.h"

#include "platform/os/Waitable.h"

namespace ox {

CSemaphore::CSemaphore(uint32_t initialCount, uint32_t maximumCount, const char* name) {
    adopt(os::Semaphore::create(initialCount, maximumCount, name));
}

CSemaphore::~CSemaphore() = default;

bool CSemaphore::release(uint32_t count, int32_t* previous) {
    auto* semaphore = static_cast<os::Semaphore*>(handle());
    return semaphore != nullptr && semaphore->release(count, previous);
}

}  // namespace ox
