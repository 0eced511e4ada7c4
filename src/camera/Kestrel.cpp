/*
 * Runs the driver object of one camera from opening to teardown. The constructor reads what it
 * needs from the device list, adds two read-only properties, starts the base with the camera
 * function and only then enables the USB connection; cleanup goes the opposite way and also serves
 * a constructor that fails. Reports from the connection arrive in the hooks, which pass the work
 * to the worker through post and postAndWait and block until it is done. After a request,
 * UpdateRequestResults turns frame numbers and the camera function's counter into statistics,
 * using members that a reset clears.
 */
#include "camera/Kestrel.h"

#include <algorithm>
#include <memory>

#include "camera/KestrelFunc.h"
#include "camera/ProcHeadKestrel.h"
#include "device/DeviceKestrel.h"
#include "device/DeviceTypeTable.h"
#include "foundation/Event.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/PropertyScopes.h"
#include "usb/OxUsb.h"

namespace ox {

namespace {

constexpr std::uint32_t kNoTimeout = 0xFFFFFFFF;
constexpr const char* kOpenOrigin = "ox::CKestrel::DeviceOpenHook";
constexpr const char* kRemoveOrigin = "ox::CKestrel::DeviceRemoveHook";

// A negative code from the table becomes 0, the value that stands for an unknown product.
int deviceTypeCodeOf(CCompAccess deviceList) {
    const DeviceTypeTable table;
    const int code = table.codeFromName(deviceList.child(static_cast<EntryIndex>(DeviceEntry::Product)).propReadS());
    return std::max(code, 0);
}

// A missing entry and an entry with a null handle both read as mode 0.
int initModeOf(CCompAccess deviceList) {
    const CCompAccess initMode = deviceList.child(static_cast<EntryIndex>(KestrelEntry::InitMode));
    return initMode.compIsValid() && initMode.hObj() != 0 ? initMode.propReadI() : 0;
}

DriverKind driverKindOf(CCompAccess deviceList) {
    const CCompAccess kind = deviceList.child(static_cast<EntryIndex>(KestrelEntry::KernelDriver));
    return kind.compIsValid() ? kind.propReadI<DriverKind>() : DriverKind::Own;
}

}  // namespace

CKestrel::CKestrel(DeviceKestrel* device, const KestrelFuncParts& parts, const StageFactory& stages)
    : CDriver(device), m_kestrelDevice(device) {
    const CCompAccess deviceList = device->GetDeviceListHandle();
    m_deviceTypeCode = deviceTypeCodeOf(deviceList);
    m_initMode = initModeOf(deviceList);
    // Has to exist before the camera function is built below, since that gets this driver and
    // GetUsbDevice dereferences the pointer without a check.
    m_usb = std::make_unique<COxUsb>(driverKindOf(deviceList), device->GetLogWriter(), this, deviceList.name());

    // Reads -1 until DeviceOpenHook writes the version that the connection reports.
    m_caFirmwareVersion =
        ListBuilder(GetInfoListHandle())
            .addInt(static_cast<EntryIndex>(InfoEntry::FirmwareVersion), "FirmwareVersion", CompFlag::ReadOnly)
            .value(-1)
            .doc("The version of the firmware in the device");
    m_caUSBRetransmitCount =
        ListBuilder(GetLists().statistics)
            .addInt(static_cast<EntryIndex>(StatisticsEntry::FirstDeviceSpecific), "USBRetransmitCount",
                    CompFlag::ReadOnly)
            .value(0)
            .doc(
                "The number of USB retransmits issued due to temporary bus bandwidth shortages since this device has "
                "been initialised OR since the last reset of the statistical data");

    // Start comes before enable because the open report is handled by posting to the worker and
    // waiting for it. The destructor does not run for an object whose constructor throws, so the
    // handler below calls the cleanup itself.
    try {
        Start(std::make_unique<CKestrelFunc>(this, parts), stages);
        const int opened = m_usb->enable(true);
        if (opened < 0) {
            throw EInternalError("Failed to enable USB device");
        }
    } catch (...) {
        // Nothing of this instance may go on running once it has failed.
        CKestrelCleanup();
        throw;
    }
}

CKestrel::~CKestrel() {
    CKestrelCleanup();
}

// Called by the destructor and by a failing constructor. The connection pointer marks whether
// there is anything left to do: it is reset at the end, so a further call returns at once.
void CKestrel::CKestrelCleanup() noexcept {
    if (m_usb == nullptr) {
        return;
    }
    // The hooks post to the worker, which is about to end.
    m_usb->stopDeviceEvents();
    Stop();
    try {
        ReleaseFuncObjectBuffers();
        if (m_usb->isOpen()) {
            m_usb->enable(false);
        }
    } catch (const EoxUSB& error) {
        // A USB failure while closing is logged and goes no further, so the camera function's
        // shutdown and the release of the connection below still take place.
        if (LogMsgWriter* log = GetLogWriter()) {
            log->writeError("%s: ERROR!!! %s(%d)\n", "ox::CKestrel::CKestrelCleanup", error.what(),
                            error.getErrorCode());
        }
    } catch (const Eox&) {
    }
    // The camera function's transfers refer to the connection: they go first.
    if (CKestrelFunc* camera = GetKestrelFunc()) {
        camera->Shutdown();
    }
    m_usb.reset();
}

CKestrelFunc* CKestrel::GetKestrelFunc() const {
    // Gives null when there is no function object or it is of another type, so callers must check
    // the result.
    return dynamic_cast<CKestrelFunc*>(GetDeviceFuncObj());
}

std::unique_ptr<CProcHead> CKestrel::createProcHead(CCompAccess requestList) {
    return std::make_unique<ProcHeadKestrel>(requestList, this);
}

void CKestrel::CreateRequestInfoDefinitions(CCompAccess requestTemplate, PropertyDefinitions& definitions) {
    const CCompAccess info = requestTemplate.child(static_cast<EntryIndex>(RequestEntry::Info));
    // The properties go into the request's info list, or straight into the template when that has
    // no such list.
    const ListBuilder list(info.compIsValid() ? info : requestTemplate);
    const auto index = [](KestrelRequestInfo entry) { return static_cast<EntryIndex>(entry); };
    list.addInt(index(KestrelRequestInfo::TransferDelay_us), "TransferDelay_us", 21).value(-1);
    list.addDouble(index(KestrelRequestInfo::ImageAverage), "ImageAverage", 21).value(-1.0);
    IntBuilder(list.propRegister("IOStatesAtExposureStart", ValueType::Int, CompFlag::ReadOnly, 1, "0x%08x",
                                 index(KestrelRequestInfo::IOStatesAtExposureStart)))
        .value(0);
    // Keyed by the same enum values as the properties registered above; index and name must agree
    // in both places.
    definitions[static_cast<int>(KestrelRequestInfo::TransferDelay_us)] = {"TransferDelay_us", CompFlag::Normal, false};
    definitions[static_cast<int>(KestrelRequestInfo::ImageAverage)] = {"ImageAverage", CompFlag::Normal, false};
    definitions[static_cast<int>(KestrelRequestInfo::IOStatesAtExposureStart)] = {"IOStatesAtExposureStart",
                                                                                  CompFlag::Normal, true};
}

void CKestrel::CheckDefaultLists(std::vector<std::string>& names) {
    auto info = std::find(names.begin(), names.end(), "Info");
    if (info == names.end()) {
        throw EInternalError("Someone messed around with the set of default lists!");
    }
    // The two names go directly in front of "Info", so a list ending in "Info" then ends in
    // "EventSubSystem", "IOSubSystem", "Info". The iterator is invalid after the insertion.
    names.insert(info, {"EventSubSystem", "IOSubSystem"});
}

void CKestrel::UpdateRequestResults(RequestResult result, CProcHead* request, bool reset) {
    CKestrelFunc* camera = GetKestrelFunc();
    if (reset) {
        if (camera != nullptr) {
            // Fetched and dropped, so that counts gathered before the reset are not added to the
            // new total.
            camera->TakeDeviceCounterSum();
        }
        m_retransmits = 0;
        m_frameNrSeen = false;
        return;
    }
    if (result == RequestResult::OK && request != nullptr) {
        // After a reset the first good image only sets the starting point. With last number 10 and
        // current number 14, 14 > 11 holds and 14 - 10 - 1 = 3 images count as lost.
        const std::int64_t current = request->GetFrameNr();
        // Only gaps forward count; a camera without footer reports no frame numbers at all.
        if (m_frameNrSeen && current > m_lastFrameNr + 1) {
            const CCompAccess lost =
                GetLists().statistics.child(static_cast<EntryIndex>(StatisticsEntry::LostImagesCount));
            if (lost.compIsValid()) {
                // The sum is formed unsigned because signed overflow would be undefined behaviour.
                lost.propWriteI(static_cast<std::int32_t>(static_cast<std::uint32_t>(lost.propReadI()) +
                                                          static_cast<std::uint32_t>(current - m_lastFrameNr - 1)));
            }
        }
        // Taken over even when the number went backwards: after 500, a restart at 0 counts no loss
        // and the next image is compared with 0.
        m_lastFrameNr = current;
        m_frameNrSeen = true;
    }
    if (camera != nullptr) {
        m_retransmits += camera->TakeDeviceCounterSum();
    }
    m_caUSBRetransmitCount.propWriteI(static_cast<std::int32_t>(m_retransmits));
    const CCompAccess total = GetLists().statistics.child(static_cast<EntryIndex>(StatisticsEntry::RetransmitCount));
    if (total.compIsValid()) {
        total.propWriteI64(m_retransmits);
    }
}

// ---- The connection's reports

bool CKestrel::post(TDeviceControl event, void* parameter, CEvent* done, const char* origin, const char* what) {
    if (PostQueueMessage(event, parameter, done)) {
        return true;
    }
    if (LogMsgWriter* log = GetLogWriter()) {
        log->writeError("%s: Failed to send %s message to event queue. Driver might be shutting down.\n", origin, what);
    }
    return false;
}

bool CKestrel::postAndWait(TDeviceControl event, void* parameter, const char* origin, const char* what) {
    // Both this event and the caller's parameter may live on the stack while the worker uses them.
    // The wait therefore has no time-out; returning earlier would leave the worker with dangling
    // pointers.
    CEvent done(false, false, nullptr);
    if (!post(event, parameter, &done, origin, what)) {
        return false;
    }
    done.wait(kNoTimeout);
    return true;
}

int CKestrel::DeviceOpenHook(std::uint32_t /*reason*/, std::uint32_t firmwareVersion) {
    LogMsgWriter* log = GetLogWriter();
    if (log != nullptr) {
        log->writeDebug("+%s()\n", kOpenOrigin);
    }
    int result = 0;
    try {
        GetInfoListHandle().child(static_cast<EntryIndex>(InfoEntry::State)).propWriteI(DeviceState::Initializing);
        UpdateSystemSettings();
        m_caFirmwareVersion.propWriteI(static_cast<int>(firmwareVersion));
        // The worker writes the outcome of the arrival here; 0 means the camera is open, and
        // another value becomes the hook's result.
        int arrival = 0;
        if (postAndWait(dcArrival, &arrival, kOpenOrigin, "device arrival")) {
            if (arrival == 0) {
                if (!m_firstOpenDone) {
                    // Set before the load, so a load that throws is not tried again when the
                    // camera is opened the next time. Later openings only reload the function
                    // object's data.
                    m_firstOpenDone = true;
                    if (log != nullptr) {
                        log->writeDebug("%s: First time start, Load Settings.\n", kOpenOrigin);
                    }
                    AutoLoadSettings();
                }
                ReloadFuncObjectData();
            } else {
                result = arrival;
                if (log != nullptr) {
                    log->writeError("%s: ERROR!!! Failed to open device(%d).\n", kOpenOrigin, result);
                }
                // A failed arrival is followed by a removal, and the hook returns only when the
                // worker has handled that too.
                postAndWait(dcRemoval, nullptr, kOpenOrigin, "device removal");
            }
        }
    } catch (const Eox& error) {
        if (log != nullptr) {
            log->writeError("%s: Exception: %s(%d)\n", kOpenOrigin, error.what(), error.getErrorCode());
        }
    }
    if (log != nullptr) {
        log->writeDebug("-%s()\n", kOpenOrigin);
    }
    return result;
}

int CKestrel::DeviceRemoveHook(std::uint32_t /*reason*/) {
    LogMsgWriter* log = GetLogWriter();
    if (log != nullptr) {
        log->writeDebug("+%s()\n", kRemoveOrigin);
    }
    postAndWait(dcRemoval, nullptr, kRemoveOrigin, "device removal");
    if (log != nullptr) {
        log->writeDebug("-%s()\n", kRemoveOrigin);
    }
    return 0;
}

int CKestrel::OnUpdateSystemSettings() {
    constexpr const char* kOrigin = "ox::CKestrel::OnUpdateSystemSettings";
    constexpr const char* kWhat = "update system settings";
    if (!CPropLibScope303::heldByThisThread()) {
        // Without the list scope on this thread nothing can block the worker through it, so the
        // wait happens right here.
        postAndWait(dcUpdateSystemSetting, nullptr, kOrigin, kWhat);
        return 0;
    }
    // A settings load holds the list scope, which every camera's loads and saves share, and the worker may take as
    // long as a capture over a change of the power mode: the load waits for it once the scope has ended. The worker
    // takes the items in turn, so it applies each change in the order the load made them.
    auto done = std::make_shared<CEvent>(false, false, nullptr);
    if (post(dcUpdateSystemSetting, nullptr, done.get(), kOrigin, kWhat)) {
        // The queue item carries only the raw event pointer. The callback's shared pointer keeps
        // the event alive after this function has returned, until the wait is over.
        CPropLibScope303::whenEnded([done] { done->wait(kNoTimeout); });
    }
    return 0;
}

}  // namespace ox
