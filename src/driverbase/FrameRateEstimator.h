// A smoothed frame rate from the time stamps of finished requests. Not thread-safe.
#pragma once

#include <cstdint>
#include <limits>

namespace ox {

class FrameRateEstimator {
public:
    static constexpr std::int64_t kNoFrameNr = std::numeric_limits<std::int64_t>::max();

    // `now_s` is the host's clock. It stands in for a device whose time stamps are 0.
    explicit FrameRateEstimator(double now_s) : m_stopwatchStart_s(now_s) {}

    void update(std::int64_t timeStamp_us, std::int64_t frameNr, double now_s);
    void reset();

    // Frames per second; 0 without an estimate.
    double rate() const { return m_averagePeriod_s == 0 ? 0 : 1 / m_averagePeriod_s; }

    // Whether there is an estimate and the stopwatch, which only frames without time stamp restart,
    // has run for more than ten periods.
    bool isStale(double now_s) const;

private:
    void addPeriod(double period_s);

    double m_stopwatchStart_s;
    double m_averagePeriod_s = 0;
    double m_candidatePeriod_s = 0;
    int m_stableCount = 0;
    std::int64_t m_lastTimeStamp_us = 0;
    std::int64_t m_lastFrameNr = kNoFrameNr;
};

}  // namespace ox
