// A stopwatch over the performance counter, a microsecond time stamp and the sleep of the hardware
// code. Any thread; a stopwatch belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/UsageInfo.h"

namespace ox {

class CTime {
public:
    // Starts at once.
    CTime();
    CTime(const CTime& other);
    CTime& operator=(const CTime& other) = default;
    ~CTime();

    void start();
    // Seconds since the start.
    double elapsed();
    // The same, and starts again.
    double restart();

private:
    int64_t m_frequency;  // counts per second
    int64_t m_start;
    int64_t m_last;

    USAGE(CTime)
};

uint64_t getTimeStamp_us();

// Suspends the calling thread. Tests may shorten it; nothing else is shortened.
void sleep_ms(uint32_t milliseconds);

}  // namespace ox
