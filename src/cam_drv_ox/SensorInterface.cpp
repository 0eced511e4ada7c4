/*
 * Implements the interface's two non-abstract helpers: log_message forwards its variadic arguments
 * to vlog_message, and wait_ms sleeps through sleep_ms.
 */
#include "cam_drv_ox/SensorInterface.h"

#include "foundation/Time.h"

namespace ox {

void CSensorInterface::log_message(SensorLogLevel level, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    vlog_message(level, format, arguments);
    va_end(arguments);
}

void CSensorInterface::wait_ms(unsigned milliseconds) {
    sleep_ms(milliseconds);
}

}  // namespace ox
