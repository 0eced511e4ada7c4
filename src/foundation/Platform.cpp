#include "foundation/Platform.h"

#include "platform/os/Clock.h"
#include "platform/os/Process.h"

namespace ox {

std::uint32_t GetSystemTickCount() {
    return os::tickCount();
}

std::uint32_t getCurrentProcessId() {
    return os::processId();
}

int getCPUFeatureFlags() {
    return 0;
}

}  // namespace ox
