#include "foundation/Time.h"

#include <chrono>

#include "platform/os/Clock.h"

namespace ox {
namespace {

using Counter = std::chrono::steady_clock;

constexpr int64_t kFrequency = Counter::period::den / Counter::period::num;

int64_t counterNow() {
    return Counter::now().time_since_epoch().count();
}

}  // namespace

CTime::CTime() : m_frequency(kFrequency), m_start(counterNow()), m_last(m_start) {}

CTime::CTime(const CTime& other) = default;

CTime::~CTime() = default;

void CTime::start() {
    m_start = counterNow();
}

double CTime::elapsed() {
    m_last = counterNow();
    return static_cast<double>(m_last - m_start) / static_cast<double>(m_frequency);
}

double CTime::restart() {
    const double seconds = elapsed();
    m_start = m_last;
    return seconds;
}

uint64_t getTimeStamp_us() {
    return static_cast<uint64_t>(static_cast<double>(counterNow()) / static_cast<double>(kFrequency) * 1000000.0);
}

void sleep_ms(uint32_t milliseconds) {
    os::sleepMs(milliseconds);
}

}  // namespace ox
