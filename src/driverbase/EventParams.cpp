#include "driverbase/EventParams.h"

#include "driverbase/DriverEntries.h"
#include "foundation/Event.h"

namespace ox {

bool EventParams::IsEnabled() const {
    return m_caSettings[EventSettingsEntry::Mode].propReadI<EventMode>() == EventMode::Notify;
}

void EventParams::Signal(std::uint32_t highWord, std::uint32_t lowWord) {
    {
        const std::lock_guard lock(m_lock);
        ++m_signals.count;
        m_signals.lowWord = lowWord;
        m_signals.highWord = highWord;
    }
    m_event->set();
}

void EventParams::UpdateData() const {
    Signals last;
    {
        const std::lock_guard lock(m_lock);
        last = m_signals;
    }
    const CCompAccess first = m_caResults.compFirstChild();
    first[EventResultsEntry::Count].propWriteI(static_cast<int>(last.count));
    first[EventResultsEntry::Timestamp]
        .propWriteI(static_cast<int>(last.lowWord), 0)
        .propWriteI(static_cast<int>(last.highWord), 1);
}

}  // namespace ox
