/*
 * Reads the steady clock and performs scaled waits. The scale is one atomic for the whole process,
 * shared by all threads.
 */
#include "platform/os/Clock.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace ox::os {
namespace {

// Text that is no number leaves 1, and so does a value outside 0 to 1 or a NaN: "0.25" gives 0.25,
// "3" gives 1.
double scaleFromEnvironment() {
    double scale = 1.0;
    if (const char* text = std::getenv("OX_SLEEP_SCALE")) {
        std::from_chars(text, text + std::strlen(text), scale);
    }
    return scale >= 0.0 && scale <= 1.0 ? scale : 1.0;
}

// A local static, so the environment is read once, at the first use.
std::atomic<double>& currentScale() {
    static std::atomic<double> scale = scaleFromEnvironment();
    return scale;
}

}  // namespace

uint32_t tickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void sleepMs(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milliseconds * sleepScale()));
}

double sleepScale() {
    return currentScale().load(std::memory_order_relaxed);
}

void setSleepScale(double scale) {
    currentScale().store(scale, std::memory_order_relaxed);
}

}  // namespace ox::os
