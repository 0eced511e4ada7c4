// The lens controller's answer to a status request.
#include "camera/peripherals/MotorFocus.h"
#include "fuzz/FuzzSupport.h"

using namespace ox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const std::optional<MotorFocusStatus> status = MotorFocusStatus::parse(std::string(fuzz::textOf(data, size)))) {
        status->settled();
    }
    return 0;
}
