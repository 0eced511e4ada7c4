/*
 * Writes the soak's failure lines and puts codes into words. Times count from one start shared by
 * the process, and one lock keeps the lines of several threads apart.
 */
#include "tools/soak/Report.h"

#include <cstdio>
#include <mutex>

#include "host/Property.h"
#include "platform/properties/PropError.h"

namespace oxsoak {
namespace {

// Set during static initialisation; a report 1500 ms later shows "1.500 s".
const Clock::time_point g_started = Clock::now();
std::mutex g_reportLock;

}  // namespace

std::string runTime(Clock::time_point at) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", std::chrono::duration<double>(at - g_started).count());
    return text;
}

void report(const std::string& serial, const std::string& what) {
    // Taken before the lock, so a line that had to wait keeps the time of its event and may follow
    // a later one.
    const std::string at = runTime();
    const std::lock_guard lock(g_reportLock);
    std::fprintf(stderr, "%s: %s: %s\n", serial.c_str(), at.c_str(), what.c_str());
}

std::string refusal(int code) {
    switch (code) {
        case ox::PropError::NotAProperty:
            return "-2001 (not a property)";
        case ox::PropError::InvalidListID:
            return "-2020 (Invalid proplist ID)";
        case ox::PropError::ComponentIDInvalid:
            return "-2021 (Invalid component ID)";
        default:
            return oxsphere::describeCode(code);
    }
}

}  // namespace oxsoak
