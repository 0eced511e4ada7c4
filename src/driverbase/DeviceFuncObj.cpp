/*
 * Keeps the transfer formats a device supports in two places, a locked set that requests are
 * checked against and the dictionary of "PixelFormat" that the application sees, and changes both
 * together. It also passes captured requests to the later stages, turning whatever they throw into
 * a failed request, and makes on first use the handles through which a property read reaches the
 * device.
 */
#include "driverbase/DeviceFuncObj.h"

#include "driverbase/Driver.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"

namespace ox {

namespace {

constexpr int kAutoFormat = -1;  // the dictionary value of "Auto"
constexpr std::uint32_t kLoadFlag = 0x8000;
constexpr int kMaxTimeout_ms = 2147483647;
constexpr int kDefaultTimeout_ms = 2000;

}  // namespace

int CDeviceFuncObj::EventSettingsChanged() {
    static constexpr const char* kOrigin = "ox::CDeviceFuncObj::EventSettingsChanged";
    LogMsgWriter* log = GetLogWriter();
    log->writeDebug("+%s:\n", kOrigin);
    // Every event is gone through, not just the changed one, so the outcome depends only on the
    // current modes and repeating the call does no harm.
    for (const auto& [type, event] : GetDriver()->GetEvents()) {
        const CCompAccess mode = event.GetSettings();
        const bool notify = mode.propReadI<EventMode>() == EventMode::Notify;
        mode[EventSettingsEntry::QueueDepth].setHidden(!notify);
    }
    log->writeDebug("-%s:\n", kOrigin);
    return 0;
}

int CDeviceFuncObj::SaveList(CCompAccess list, const std::string& name, std::uint32_t flags, std::uint32_t scope) {
    list.listSave(name, flags, scope);
    return 0;
}

int CDeviceFuncObj::LoadList(CCompAccess list, const std::string& name, std::uint32_t flags, std::uint32_t scope) {
    list.listLoad(name, flags | kLoadFlag, scope);
    return 0;
}

std::set<TImageBufferPixelFormat> CDeviceFuncObj::GetSupportedFormats() const {
    const std::lock_guard guard(m_formatsLock);
    // The copy is complete before the guard is destroyed, so the caller walks a set that no other
    // thread can alter.
    return m_supportedFormats;
}

void CDeviceFuncObj::BuildSupportedFormats(CProcHead& request) const {
    BuildSupportedFormatList(request, GetSupportedFormats());
}

// An exception leaving this function would end the process, hence the catch of everything;
// FailRequest is noexcept as well.
void CDeviceFuncObj::RunStages(CProcHead* request) noexcept {
    try {
        ExecuteSuccessor(request);
    } catch (...) {
        GetDriver()->FailRequest(request, std::current_exception());
    }
}

// The lock covers the set alone and is released before the property is touched. It is not
// recursive, so code run by the write that called GetSupportedFormats would block for ever. "Auto"
// is written back because the value chosen before may no longer have an entry.
void CDeviceFuncObj::ResetPixelFormatEntries() {
    {
        const std::lock_guard guard(m_formatsLock);
        m_supportedFormats.clear();
    }
    if (m_caPixelFormat.compIsValid()) {
        m_caPixelFormat.propClearTranslationDict();
        m_caPixelFormat.propAddTranslationEntry("Auto", kAutoFormat);
        m_caPixelFormat.propWriteI(kAutoFormat);
    }
}

void CDeviceFuncObj::AddPixelFormatEntry(TImageBufferPixelFormat format) {
    {
        const std::lock_guard guard(m_formatsLock);
        // A format that is already in the set ends here, so adding ibpfMono8 twice still gives it
        // one dictionary entry.
        if (!m_supportedFormats.insert(format).second) {
            return;
        }
    }
    if (m_caPixelFormat.compIsValid()) {
        m_caPixelFormat.propAddTranslationEntry(CImageLayout2D::GetPixelFormatAsString_Stripped(format), format);
    }
}

// Has to run before formats are added: the new property knows "Auto" only and takes nothing over
// from the set.
CCompAccess CDeviceFuncObj::CreatePixelFormatProperty(CCompAccess list, EntryIndex index) {
    if (!m_caPixelFormat.compIsValid()) {
        m_caPixelFormat = ListBuilder(list)
                              .addInt(index, "PixelFormat")
                              .dict({{"Auto", kAutoFormat}})
                              .value(kAutoFormat)
                              .doc(
                                  "Defines the transfer pixel format from the capture device into the host systems "
                                  "memory. This can differ from the pixel format delivered to the user application "
                                  "if needed.");
    }
    return m_caPixelFormat;
}

CCompAccess CDeviceFuncObj::CreateImageRequestTimeoutProperty(CCompAccess list, EntryIndex index) {
    const IntBuilder timeout(
        list.propRegister("ImageRequestTimeout_ms", ValueType::Int, CompFlag::Normal, 1, "%d ms", index));
    return timeout.range(0, kMaxTimeout_ms, 1)
        .value(kDefaultTimeout_ms)
        .level(Level::Advanced)
        .doc(
            "Defines the timeout for the request in ms. Once the timeout has elapsed the request object is returned "
            "to the user even if no data has been captured into it. A timeout of 0 never elapses.");
}

const CCallbackHandle& CDeviceFuncObj::GetDigitalInputsCallback() {
    return GetOrCreateCallback(m_digitalInputsCallback, handler<&CDeviceFuncObj::DigitalIOCallbackStub>(this));
}

const CCallbackHandle& CDeviceFuncObj::GetTemperatureCallback() {
    return GetOrCreateCallback(m_temperatureCallback, handler<&CDeviceFuncObj::OnDeviceTemperatureRead>(this));
}

// The handle lives on the heap, so the returned reference holds as long as this object. Once the
// slot is filled, `target` is ignored. Nothing locks the slot, so first calls must not overlap.
const CCallbackHandle& CDeviceFuncObj::GetOrCreateCallback(std::unique_ptr<CCallbackHandle>& slot, Handler target) {
    if (slot == nullptr) {
        slot = std::make_unique<CCallbackHandle>(CallbackKind::BeforeRead, target);
    }
    return *slot;
}

}  // namespace ox
