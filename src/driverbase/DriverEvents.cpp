// The event subsystem: its lists, registration, signals, waits and results.
#include <vector>

#include "driverbase/DeviceFuncObj.h"
#include "driverbase/Driver.h"
#include "foundation/Event.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"

namespace ox {

namespace {

struct EventName {
    std::uint32_t type;
    const char* name;
};

constexpr EventName kEventNames[] = {
    {detNone, "None"},
    {detPnPArrival, "PnPArrival"},
    {detPnPRemoval, "PnPRemoval"},
    {detFrameStart, "FrameStart"},
    {detHistogramReady, "HistogramReady"},
};

constexpr int kDefaultQueueDepth = 5;

}  // namespace

const char* CDriver::GetEventName(std::uint32_t type) const {
    for (const EventName& each : kEventNames) {
        if (each.type == type) {
            return each.name;
        }
    }
    m_log->writeError("%s: Unhandled event type %d.\n", "ox::CDriver::GetEventName", static_cast<int>(type));
    return "BugInFunctionCDriver::GetEventName";
}

void CDriver::createEventSubsystem() {
    m_eventSubsystemCreated = true;

    const ListBuilder events = ListBuilder(m_lists.driverData)
                                   .addList(DriverDataEntry::EventSubSystem, "EventSubSystem")
                                   .doc("This list contains event related features")
                                   .displayName("Event Control");
    m_caEventSubSystem = events;
    m_caEventSettings = events.addList(EventSubSystemEntry::Settings, "Settings");
    m_caEventResults = events.addList(EventSubSystemEntry::Results, "Results", CompFlag::Read | CompFlag::NotStored);
    events.addMethod(EventSubSystemEntry::EventWaitFor, "EventWaitFor@iiiii",
                     handler<&CDriver::DriverEventWaitFor>(this), CompFlag::Read | CompFlag::Hidden);
    events.addMethod(EventSubSystemEntry::EventUpdateData, "EventUpdateData@iiii",
                     handler<&CDriver::DriverEventUpdateData>(this), CompFlag::Read | CompFlag::Hidden);
    events.levelForAll(Level::Advanced);

    std::vector<DictEntry> types;
    for (const EventName& each : kEventNames) {
        types.emplace_back(each.name, static_cast<int>(each.type));
    }
    const ListBuilder settings = ListBuilder(m_lists.hiddenRoot).addList(kAnyIndex, "DefaultEventSettings");
    m_caDefaultEventSettings = settings;
    settings.addInt(EventSettingsEntry::Mode, "Mode")
        .dict({{"Ignore", EventMode::Ignore}, {"Notify", EventMode::Notify}});
    settings.addInt(EventSettingsEntry::QueueDepth, "QueueDepth", CompFlag::Normal | CompFlag::Hidden)
        .range(1, 0x7fffffff)
        .value(kDefaultQueueDepth);
    settings.addInt(EventSettingsEntry::Type, "Type", CompFlag::ReadOnly).dict(types).value(detNone);
    settings.levelForAll(Level::Advanced);

    const ListBuilder results = ListBuilder(m_lists.hiddenRoot).addList(kAnyIndex, "DefaultEventResults");
    m_caDefaultEventResults = results;
    results.addInt(EventResultsEntry::Count, "Count", CompFlag::ReadOnly).value(-1);
    results.addInt(EventResultsEntry::Timestamp, "Timestamp", CompFlag::ReadOnly | CompFlag::Array).count(2).fill(-1);
    results.levelForAll(Level::Advanced);

    const CCompAccess changed =
        ListBuilder(m_lists.callbacks)
            .addMethod(kAnyIndex, "DriverEventSettingsChanged@i", handler<&CDriver::DriverEventSettingsChanged>(this));
    m_caEventSettings.compLink(changed);
}

bool CDriver::EventRegister(std::uint32_t type, CEvent* event) {
    if (!m_eventSubsystemCreated || event == nullptr) {
        return false;
    }
    try {
        const char* name = GetEventName(type);
        const CCompAccess settings = CComponentList::AddCopy(m_caEventSettings, m_caDefaultEventSettings, name);
        const CCompAccess results = CComponentList::AddCopy(m_caEventResults, m_caDefaultEventResults, name);
        const CCompAccess firstSetting = settings.compFirstChild();
        firstSetting[EventSettingsEntry::Type].propWriteI(static_cast<int>(type));
        m_events.try_emplace(type, event, firstSetting, results);
        return true;
    } catch (const Eox& e) {
        // The event cannot be used, so say so: a caller that goes on would wait for it in vain.
        m_log->writeError("%s: %s(%d).\n", "ox::CDriver::EventRegister", e.getErrorString().c_str(), e.getErrorCode());
        return false;
    }
}

bool CDriver::IsEventEnabled(std::uint32_t type) const {
    const auto found = m_events.find(type);
    return found != m_events.end() && found->second.IsEnabled();
}

void CDriver::SignalEvent(std::uint32_t type, std::uint32_t highWord, std::uint32_t lowWord) {
    const auto found = m_events.find(type);
    if (found != m_events.end() && found->second.IsEnabled()) {
        found->second.Signal(highWord, lowWord);
    }
}

int CDriver::EventWaitFor(std::uint32_t timeout_ms, std::uint32_t typeMask) {
    std::vector<CSyncObj*> objects;
    std::vector<std::uint32_t> types;
    for (const auto& [type, params] : m_events) {
        if ((type & typeMask) != 0) {
            objects.push_back(params.GetEvent());
            types.push_back(type);
        }
    }
    if (objects.empty()) {
        return 0;
    }
    std::uint32_t index = 0;
    switch (waitForMultipleObjects(objects, &index, timeout_ms, false)) {
        case wrSignalled:
            return index < types.size() ? static_cast<int>(types[index]) : 0;
        case wrAbandoned:
            return Result::WaitAbandoned;
        default:
            return Result::EventWaitTimeout;
    }
}

int CDriver::EventUpdateData(std::uint32_t type, CCompAccess& results) {
    results = CCompAccess::invalid();
    const auto found = m_events.find(type);
    if (found == m_events.end() || !found->second.IsEnabled()) {
        return Result::MissingParameter;
    }
    found->second.UpdateData();
    results = found->second.GetResults();
    return Result::Ok;
}

int CDriver::DriverEventWaitFor(const MethodCall& call) {
    if (!call.has<int>(0) || !call.has<int>(1)) {
        return Result::MissingParameter;
    }
    return EventWaitFor(call.get<std::uint32_t>(0), call.get<std::uint32_t>(1));
}

int CDriver::DriverEventUpdateData(const MethodCall& call) {
    if (!call.has<int>(0) || call.parameters.size() < 2) {
        return Result::MissingParameter;
    }
    CCompAccess results = CCompAccess::invalid();
    const int result = EventUpdateData(call.get<std::uint32_t>(0), results);
    call.parameters[1].value.i64 = 0;
    call.parameters[1].value.i = static_cast<std::int32_t>(results.hObj());
    return result;
}

int CDriver::DriverEventSettingsChanged() {
    CDeviceFuncObj* device = m_chain.head();
    return device != nullptr ? device->EventSettingsChanged() : Result::InvalidObject;
}

}  // namespace ox
