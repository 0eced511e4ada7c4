/*
 * Keeps the latest 24 events, dropping the oldest when a 25th arrives; times are taken before the
 * lock, so racing threads may store them slightly out of order.
 */
#include "tools/soak/History.h"

#include "tools/soak/Report.h"

namespace oxsoak {

void History::note(const std::string& event) {
    const std::string at = runTime();
    const std::lock_guard lock(m_lock);
    m_events.push_back(at + ": " + event);
    if (m_events.size() > kLength) {
        m_events.erase(m_events.begin());
    }
}

void History::dump(const std::string& serial) {
    const std::lock_guard lock(m_lock);
    for (const std::string& event : m_events) {
        report(serial, "  after " + event);
    }
}

}  // namespace oxsoak
