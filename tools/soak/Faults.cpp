/*
 * Appends every fault to a list that is never trimmed, so an index from next() stays valid and a
 * request can ask later about all faults from it on. One flag and one start time describe only the
 * last entry, so each begin() needs its end() before the next. Each method takes the lock itself,
 * and it is not recursive, so none may call another.
 */
#include "tools/soak/Faults.h"

namespace oxsoak {

void FaultLedger::begin(const char* name, Outcomes explained) {
    const std::lock_guard lock(m_lock);
    m_faults.push_back({name, explained});
    m_on = true;
    m_onSince = Clock::now();
}

void FaultLedger::end() {
    const std::lock_guard lock(m_lock);
    m_on = false;
    m_timeOn += Clock::now() - m_onSince;
}

bool FaultLedger::on() const {
    const std::lock_guard lock(m_lock);
    return m_on;
}

Clock::duration FaultLedger::timeOn() const {
    const std::lock_guard lock(m_lock);
    return m_timeOn + (m_on ? Clock::now() - m_onSince : Clock::duration{0});
}

// With three faults begun and the last still on, this gives 2, its index; once it has ended, 3,
// which touched() denies until a fourth begins.
std::size_t FaultLedger::next() const {
    const std::lock_guard lock(m_lock);
    return m_faults.size() - (m_on ? 1 : 0);
}

bool FaultLedger::touched(std::size_t first) const {
    const std::lock_guard lock(m_lock);
    return m_faults.size() > first;
}

bool FaultLedger::explains(std::size_t first, int result) const {
    const std::lock_guard lock(m_lock);
    Outcomes explained = 0;
    for (std::size_t each = first; each < m_faults.size(); ++each) {
        explained |= m_faults[each].explained;
    }
    return contains(explained, result);
}

std::string FaultLedger::names(std::size_t first) const {
    const std::lock_guard lock(m_lock);
    std::string names;
    for (std::size_t each = first; each < m_faults.size(); ++each) {
        names.append(names.empty() ? "" : ", ").append(m_faults[each].name);
    }
    return names;
}

std::optional<std::string> FaultLedger::stuck(Clock::duration limit) const {
    const std::lock_guard lock(m_lock);
    const Clock::duration on = Clock::now() - m_onSince;
    if (!m_on || on <= limit) {
        return std::nullopt;
    }
    // m_on is set only after an entry is appended, so back() exists and is the fault still on.
    return std::string("the fault ") + m_faults.back().name + " for " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(on).count()) + " s";
}

}  // namespace oxsoak
