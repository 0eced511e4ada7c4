// The tick count, and the waits that hardware needs. Any thread.
#pragma once

#include <cstdint>

namespace ox::os {

// Milliseconds since the system started; wraps after 49.7 days.
uint32_t tickCount();

// Suspends the calling thread for the time multiplied by the sleep scale.
void sleepMs(uint32_t milliseconds);

// The scale is 1 unless the environment variable OX_SLEEP_SCALE gives another, as tests do: a
// simulated camera needs no time to settle. Time-outs and clocks are never scaled.
double sleepScale();
void setSleepScale(double scale);

}  // namespace ox::os
