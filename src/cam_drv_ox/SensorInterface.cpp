#include "cam_drv_ox/SensorInterface.h"

#include <chrono>
#include <thread>

namespace ox {

void CSensorInterface::log_message(SensorLogLevel level, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    vlog_message(level, format, arguments);
    va_end(arguments);
}

void CSensorInterface::wait_ms(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace ox
