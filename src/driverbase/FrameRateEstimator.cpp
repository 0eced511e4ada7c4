#include "driverbase/FrameRateEstimator.h"

#include <cmath>

namespace ox {

namespace {

constexpr double kStableTolerance = 0.2;  // of the period
constexpr int kStablePeriods = 4;         // more than these agreeing periods make the first estimate
constexpr double kSmoothing = 0.1;        // weight of a new period
constexpr double kGapFactor = 10;         // a longer gap between frames starts a new estimate ...
constexpr double kShortGap_s = 5.0;       // ... unless it is this short

}  // namespace

void FrameRateEstimator::update(std::int64_t timeStamp_us, std::int64_t frameNr, double now_s) {
    double period_s = 0;
    if (timeStamp_us == 0) {
        period_s = now_s - m_stopwatchStart_s;
        m_stopwatchStart_s = now_s;
    } else {
        if (frameNr == kNoFrameNr) {
            m_lastFrameNr = kNoFrameNr;
        }
        period_s = static_cast<double>(timeStamp_us - m_lastTimeStamp_us) / 1'000'000.0;
        m_lastTimeStamp_us = timeStamp_us;
        if (period_s < 0) {
            return;
        }
    }
    addPeriod(period_s);
    m_lastFrameNr = frameNr;
}

void FrameRateEstimator::addPeriod(double period_s) {
    const bool numbered = m_lastFrameNr != kNoFrameNr;
    if (m_averagePeriod_s == 0) {
        if (numbered) {
            m_averagePeriod_s = period_s;
        } else if (std::fabs(m_candidatePeriod_s - period_s) <= kStableTolerance * period_s) {
            if (++m_stableCount > kStablePeriods) {
                m_averagePeriod_s = m_candidatePeriod_s;
            }
        } else {
            m_candidatePeriod_s = period_s;
            m_stableCount = 0;
        }
    } else if (numbered || period_s < kGapFactor * m_averagePeriod_s || period_s < kShortGap_s) {
        m_averagePeriod_s = (1 - kSmoothing) * m_averagePeriod_s + kSmoothing * period_s;
    } else {
        reset();
    }
}

void FrameRateEstimator::reset() {
    m_averagePeriod_s = 0;
    m_candidatePeriod_s = 0;
    m_lastTimeStamp_us = 0;
    m_lastFrameNr = kNoFrameNr;
}

bool FrameRateEstimator::isStale(double now_s) const {
    return m_averagePeriod_s != 0 && now_s - m_stopwatchStart_s > kGapFactor * m_averagePeriod_s;
}

}  // namespace ox
