// The driver's record of one kind of event that the device can signal. Any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "foundation/CompAccess.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CEvent;

// One bit each, so that a wait can name several.
enum TDeviceEventType : std::uint32_t {
    detNone = 0,
    detPnPArrival = 1,
    detPnPRemoval = 2,
    detFrameStart = 4,
    detHistogramReady = 8,
};

class EventParams {
public:
    // `settings` is the first entry of the event's settings list, `results` its results list.
    EventParams(CEvent* event, CCompAccess settings, CCompAccess results)
        : m_event(event), m_caSettings(settings), m_caResults(results) {}

    CEvent* GetEvent() const { return m_event; }
    CCompAccess GetSettings() const { return m_caSettings; }
    CCompAccess GetResults() const { return m_caResults; }

    bool IsEnabled() const;
    void Signal(std::uint32_t highWord, std::uint32_t lowWord);
    // Publishes the count and the data of the last signal in the results list.
    void UpdateData() const;

private:
    struct Signals {
        std::uint32_t count = 0;
        std::uint32_t lowWord = 0;
        std::uint32_t highWord = 0;
    };

    CEvent* m_event;
    CCompAccess m_caSettings;
    CCompAccess m_caResults;
    mutable std::mutex m_lock;
    Signals m_signals;
    USAGE(EventParams)
};

// Values of an event's "Mode".
enum class EventMode : int { Ignore = 0, Notify = 1 };

using EventMap = std::map<std::uint32_t, EventParams>;

}  // namespace ox
