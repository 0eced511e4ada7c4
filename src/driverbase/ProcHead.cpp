/*
 * Keeps a request's property list and the driver's cached view of it in step. SetRequestControl
 * binds the control; UpdateFromRequestControl then follows it to the setting, uses stamps to tell
 * whether anything changed, and resets what belongs to a single capture. Information about the
 * image collects in cached values until flushRequestInfo writes them out. Layouts noted during the
 * capture are what ReleaseImages unlocks if it breaks off.
 */
#include "driverbase/ProcHead.h"

#include <algorithm>
#include <type_traits>

#include "driverbase/Driver.h"
#include "driverbase/DriverEntries.h"
#include "driverbase/image/ImageBuffer.h"
#include "foundation/LogMsgWriter.h"

namespace ox {

namespace {

template <class T>
T readInfo(CCompAccess property) {
    if constexpr (std::is_same_v<T, double>) {
        return property.propReadF();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return property.propReadI64();
    } else {
        return property.propReadI<T>();
    }
}

template <class T>
void writeInfo(CCompAccess property, T value) {
    if constexpr (std::is_same_v<T, double>) {
        property.propWriteF(value);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        property.propWriteI64(value);
    } else {
        property.propWriteI(value);
    }
}

// Looked up by name once, in the template; UpdateFromRequestControl then uses the position on each
// setting. The enum value serves only if the name is not found.
std::uint16_t requestInfoPositionOf(CCompAccess settingTemplate) {
    const CCompAccess found = settingTemplate.findChild("RequestInfo");
    return found.compIsValid() ? found.compIndex() : static_cast<std::uint16_t>(SettingEntry::RequestInfo);
}

}  // namespace

// Starting from the property's own value lets set() mark only real changes.
template <class T>
CProcHead::CachedInfo<T>::CachedInfo(CCompAccess infoProperty)
    : property(infoProperty), value(readInfo<T>(infoProperty)) {}

template <class T>
void CProcHead::CachedInfo<T>::flush() {
    if (dirty) {
        writeInfo(property, value);
    }
}

CProcHead::CProcHead(CCompAccess requestList, CDriver* driver)
    : m_driver(driver),
      m_requestNr(requestList.compIndex()),
      m_caRequestList(requestList),
      m_caState(requestList.child(RequestEntry::State)),
      m_caResult(requestList.child(RequestEntry::Result)),
      m_caInfo(requestList.child(RequestEntry::Info)),
      m_result(m_caResult.propReadI<RequestResult>()),
      m_frameID(m_caInfo.child(RequestInfoEntry::FrameID)),
      m_frameNr(m_caInfo.child(RequestInfoEntry::FrameNr)),
      m_exposeTime_us(m_caInfo.child(RequestInfoEntry::ExposeTime_us)),
      m_exposeStart_us(m_caInfo.child(RequestInfoEntry::ExposeStart_us)),
      m_timeStamp_us(m_caInfo.child(RequestInfoEntry::TimeStamp_us)),
      m_gain_dB(m_caInfo.child(RequestInfoEntry::Gain_dB)),
      m_missingData_pc(m_caInfo.child(RequestInfoEntry::MissingData_pc).propReadF()),
      m_requestInfoPosition(requestInfoPositionOf(driver->GetSettingTemplateHandle())) {
    m_imageBuffer =
        std::make_unique<CImageBuffer>(driver->GetLists().imageBufferTemplate, requestList, "Image",
                                       driver->GetLogWriter(), static_cast<std::uint16_t>(RequestEntry::Image));
}

// Defaulted here because the header only declares CImageBuffer, and unique_ptr needs the whole
// class to delete it.
CProcHead::~CProcHead() = default;

void CProcHead::flushRequestInfo() {
    // Values that fail to reach their properties stay marked, so the next flush tries again.
    m_frameID.flush();
    m_frameNr.flush();
    m_exposeTime_us.flush();
    m_exposeStart_us.flush();
    m_timeStamp_us.flush();
    m_gain_dB.flush();
    // Cleared only after all six writes. If one throws, even the values already written stay
    // marked and are written again.
    m_frameID.dirty = m_frameNr.dirty = m_exposeTime_us.dirty = false;
    m_exposeStart_us.dirty = m_timeStamp_us.dirty = m_gain_dB.dirty = false;
}

// Check and change happen under one lock, so of two threads that expect the same state only one
// can move the request out of it. A forced change from another state is made, but still answers
// false.
bool CProcHead::SetRequestState(RequestState state, RequestState expected, bool force) {
    const CCriticalSectionLock lock(m_stateLock);
    const auto current = m_caState.propReadI<RequestState>();
    if (current != expected && !force) {
        m_driver->GetLogWriter()->writeDebug("%s: Failed * %d %d\n", "ox::CProcHead::SetRequestState",
                                             static_cast<int>(current), static_cast<int>(expected));
        return false;
    }
    if (state != current) {
        m_caState.propWriteI(state);
    }
    // The buffer's flag is set for as long as the request is being configured, and is taken back
    // by whichever state follows.
    if (state == RequestState::BeingConfigured) {
        m_imageBuffer->SetPropertyFlag(true);
    } else if (current == RequestState::BeingConfigured) {
        m_imageBuffer->SetPropertyFlag(false);
    }
    return current == expected;
}

void CProcHead::writeCachedInfoValue(RequestResult result) {
    // The cached result is updated after the write, so a write that throws is tried again next
    // time.
    if (result != m_result) {
        m_caResult.propWriteI(result);
        m_result = result;
    }
}

void CProcHead::SetRequestControl(CCompAccess control) {
    if (control == m_caControl) {
        return;
    }
    const CCompAccess first = control.compFirstChild();
    m_caControlMode = first[RequestControlEntry::Mode];
    m_caControlSetting = first[RequestControlEntry::Setting];
    m_caControlResultQueue = first[RequestControlEntry::ResultQueue];
    // Stored last: if an entry above cannot be resolved, the next call does not take the shortcut
    // and resolves them all again.
    m_caControl = control;
}

RequestMode CProcHead::GetRequestMode() const {
    return m_caControlMode.propReadI<RequestMode>();
}

void CProcHead::UpdateFromRequestControl() {
    // The control's property holds the setting's handle as an integer.
    const CCompAccess setting(static_cast<CompHandle>(m_caControlSetting.propReadI()));
    m_settingChanged = false;
    const CCompAccess first = setting.compFirstChild();
    if (first != m_caSettingFirstEntry) {
        selectSetting(setting);
    }
    const std::uint32_t stamp = setting.compGetInfo15();
    // After selectSetting or InvalidateSetting the stored stamp is kNoStamp, so an ordinary stamp
    // differs and the setting counts as changed. The switches have a stamp of their own, which
    // spares the walk through them when only other features changed.
    if (stamp != m_settingStamp) {
        m_settingStamp = stamp;
        m_settingChanged = true;
        const CCompAccess switches = setting.child(m_requestInfoPosition);
        const std::uint32_t switchesStamp = switches.compGetInfo15();
        if (switchesStamp != m_requestInfoStamp) {
            showSwitchedOnInfo(switches);
            m_requestInfoStamp = switchesStamp;
        }
    }
    m_resultQueue = m_caControlResultQueue.propReadI();
    // Only these parts of the message start afresh; the rest carries over from the last capture.
    m_prepareMsg.m_newImageCount = 0;
    m_prepareMsg.m_boScalingDone = false;
    m_userBufferInstalled = false;
    // Forgets the layouts without unlocking them; that is left to ReleaseImages.
    m_installedLayouts.clear();
}

void CProcHead::selectSetting(CCompAccess setting) {
    m_caInfo.child(RequestInfoEntry::SettingUsed).propWriteI(static_cast<int>(setting.hObj()));
    m_caSettingFirstEntry = setting.compFirstChild();
    const CCompAccess processing = setting.child(SettingEntry::ImageProcessing);
    // A setting may lack this list; the entry is then invalid, and no first child is asked of a
    // missing list.
    m_caImageProcessingFirstEntry = processing.compIsValid() ? processing.compFirstChild() : CCompAccess::invalid();
    m_caImageDestination = setting.child(SettingEntry::ImageDestination);
    m_settingStamp = kNoStamp;
    m_settingChanged = true;
}

void CProcHead::showSwitchedOnInfo(CCompAccess switches) {
    if (!switches.compIsValid()) {
        return;
    }
    for (const CCompAccess each : switches.children()) {
        // Switch and information are paired by position: a 0 in the switch at position 3 hides the
        // entry at position 3 of "Info". A switch without counterpart is passed over.
        const CCompAccess info = m_caInfo.child(each.compIndex());
        if (info.compIsValid()) {
            info.setHidden(each.propReadI() == 0);
        }
    }
}

void CProcHead::AddInstalledLayout(CImageLayout2D* layout) {
    // A layout that gets several buffers during one capture is noted once.
    if (std::find(m_installedLayouts.begin(), m_installedLayouts.end(), layout) == m_installedLayouts.end()) {
        m_installedLayouts.push_back(layout);
    }
}

void CProcHead::ReleaseImages() {
    for (CImageLayout2D* layout : m_installedLayouts) {
        // A noted layout may have lost its buffer or its lock since, so both are checked before
        // unlocking.
        if (layout->GetBuffer() != nullptr && layout->GetBuffer()->IsLocked()) {
            layout->UnlockBuffer();
        }
    }
    m_installedLayouts.clear();
    m_pImageLayout = nullptr;
}

}  // namespace ox
