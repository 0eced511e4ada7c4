#include "camera/KestrelFunc.h"

#include <cstring>
#include <exception>

#include "cam_drv_ox/Sensor.h"
#include "cam_drv_ox/SensorFactory.h"
#include "camera/CameraSystemSettings.h"
#include "camera/Kestrel.h"
#include "device/DeviceKestrel.h"
#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "foundation/DataDirectories.h"
#include "foundation/Error.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/Result.h"
#include "usb/OxUsb.h"
#include "usb/OxUsbSnapRequest.h"

namespace ox {

namespace {

constexpr const char* kDeviceControlOrigin = "ox::CKestrelFunc::DeviceControl";
constexpr std::uint32_t kNoTimeout = 0xFFFFFFFF;
constexpr std::uint32_t kPopTimeout_ms = 200;

// OffsetAutoBlackSpeed to the sensor's speed code; 5 has none.
constexpr std::pair<int, int> kBlackLevelSpeeds[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 6}, {7, 8}};

std::filesystem::path logsDirectory() {
    char buffer[256] = {};
    const unsigned length = GetLogsDirectory(buffer, sizeof buffer);
    if (length == 0 || length > sizeof buffer) {
        return {};
    }
    return std::filesystem::path(buffer);
}

}  // namespace

CKestrelFunc::CKestrelFunc(CKestrel* driver, const KestrelFuncParts& parts)
    : CCameraDeviceFuncObj(driver),
      m_kestrel(driver),
      m_usb(driver->GetUsbDevice()),
      m_services(m_usb, driver->GetLogWriter(), [driver] { return driver->GetSettingTemplateHandle(); }),
      m_abortDone(false, false, nullptr),
      m_snaps(m_usb),
      m_footerDumps(logsDirectory()),
      m_arrivalEvent(false, false, nullptr),
      m_removalEvent(false, false, nullptr),
      m_captureSuspended(false, false, nullptr),
      m_captureResumed(false, false, nullptr) {
    m_caDriverInfo = driver->GetInfoListHandle().compFirstChild();
    m_caState = driver->GetInfoListHandle().child(static_cast<EntryIndex>(InfoEntry::State));
    m_blackLevelSpeedCodes.insert(std::begin(kBlackLevelSpeeds), std::end(kBlackLevelSpeeds));

    m_acquisitionThread.begin(&ThreadImageGeneratorStart, this, &m_acquisitionThreadRuns);
    m_resultThread.begin(&ThreadResultForwarderStart, this, &m_resultThreadRuns);
    try {
        LogMsgWriter* log = driver->GetLogWriter();
        CreateCameraSettings(driver->GetSettingTemplateHandle(), "Camera");
        CreateCameraSystemSettings(driver->GetSystemTemplateHandle(), "Camera", driver->GetDevice(), log);
        m_infoList.create({.info = driver->GetInfoListHandle(),
                           .deviceList = driver->GetDevice()->GetDeviceListHandle(),
                           .log = log,
                           .sensor = [this] { return m_sensor.get(); },
                           .debugCommand = handler<&CKestrelFunc::OnDebugCmdWrite>(this)},
                          "Camera");
        m_unrecommendedPixelClocks = m_infoList.unrecommendedPixelClocksAllowed();
        for (const KestrelFuncPartFactory& factory : parts) {
            if (std::unique_ptr<CKestrelFuncPart> part = factory(*this)) {
                part->CreateLists();
                m_parts.push_back(std::move(part));
            }
        }
        driver->createEventSubsystem();
        driver->EventRegister(1, &m_arrivalEvent);
        driver->EventRegister(2, &m_removalEvent);
    } catch (...) {
        // The threads must not outlive what they use.
        endThread(m_resultThread, m_resultThreadRuns, m_resultQueue);
        endThread(m_acquisitionThread, m_acquisitionThreadRuns, m_captureQueue);
        throw;
    }
}

CKestrelFunc::~CKestrelFunc() {
    Shutdown();
    m_parts.clear();
}

void CKestrelFunc::Shutdown() {
    endThread(m_resultThread, m_resultThreadRuns, m_resultQueue);
    endThread(m_acquisitionThread, m_acquisitionThreadRuns, m_captureQueue);
    m_snaps.resize(0);
}

// A thread that waits on its empty queue sees its cleared run flag only once its wait ends: the wake-up spares it
// the rest of its poll.
void CKestrelFunc::endThread(CThread& thread, std::atomic<bool>& runs, CQueue<CRQItem>& queue) {
    runs = false;
    queue.wakeUp();
    thread.end(kNoTimeout);
}

std::unique_ptr<CFuncObj::CFuncObjData> CKestrelFunc::CreateData() {
    return std::make_unique<CData>();
}

DeviceState CKestrelFunc::GetState() const {
    try {
        return m_caState.propReadI<DeviceState>();
    } catch (const Eox&) {
        return DeviceState::Absent;
    }
}

void CKestrelFunc::SetState(DeviceState state) {
    m_caState.propWriteI(state);
}

bool CKestrelFunc::IsColorSensor() const {
    return sensorColorModeOf(static_cast<std::uint32_t>(m_kestrel->GetDeviceTypeCode())) ==
           SensorColorMode::BayerMosaic;
}

int CKestrelFunc::GetSensorColorMode(CCompAccess setting) {
    TestMode testMode = TestMode::Off;
    try {
        const CCompAccess camera = setting[static_cast<EntryIndex>(1)].compFirstChild();
        testMode = camera[static_cast<EntryIndex>(CameraEntry::TestMode)].propReadI<TestMode>();
    } catch (const Eox&) {
    }
    return static_cast<int>(colorModeFor(testMode));
}

bool CKestrelFunc::CanProcessRequests() {
    const CCriticalSectionLock guard(m_snaps.lock());
    return m_snaps.freeCount() > 0 && !m_reprogramPending && m_deviceReady;
}

void CKestrelFunc::InitExternalListAccess(CCompAccess driverDataEntry) {
    if (m_listsBound) {
        return;
    }
    try {
        const CCompAccess system = driverDataEntry[static_cast<EntryIndex>(DriverDataEntry::System)];
        m_caSystemSettings = system.compFirstChild();
        const CCompAccess camera = system.findChild("Camera");
        m_caCameraSystemSettings = camera.compIsValid() ? camera.compFirstChild() : CCompAccess::invalid();
        const CCompAccess info = GetDriver()->GetInfoListHandle().child(static_cast<EntryIndex>(InfoEntry::Camera));
        m_caDeviceInfo = info.compIsValid() ? info.compFirstChild() : CCompAccess::invalid();
        const CCompAccess io = driverDataEntry[static_cast<EntryIndex>(DriverDataEntry::IOSubSystem)];
        m_caDigitalIO = io.compIsValid() ? io : CCompAccess::invalid();
        for (const auto& part : m_parts) {
            part->CreateIOLists(m_caDigitalIO);
        }
        // A part may have had to create the list.
        const CCompAccess created = driverDataEntry[static_cast<EntryIndex>(DriverDataEntry::IOSubSystem)];
        m_caDigitalIO = created.compIsValid() ? created : CCompAccess::invalid();
        m_listsBound = true;
    } catch (const Eox& error) {
        if (LogMsgWriter* log = GetLogWriter()) {
            log->writeError("%s(%d): ERROR!!! Failed (exception: %s(%d))\n", "ox::CKestrelFunc::InitExternalListAccess",
                            driverDataEntry.compIsValid() ? static_cast<int>(driverDataEntry.hObj()) : -1, error.what(),
                            error.getErrorCode());
        }
    }
}

void CKestrelFunc::ReleaseResources() {
    CloseDevice();
}

void CKestrelFunc::CloseDevice() {
    for (const auto& part : m_parts) {
        part->OnClose();
    }
    if (m_sensor == nullptr || !m_usb.isOpen()) {
        return;
    }
    // The sensor's timing stops before the controller that may be triggering it. A camera that has gone cannot
    // be told to stop; closing goes on all the same.
    try {
        m_sensor->stop();
    } catch (const EoxUSB&) {
    }
    try {
        m_services.SetHRTCMode(HrtcModeByte::Stop);
    } catch (const Eox&) {
    }
}

void CKestrelFunc::ReloadData() {
    if (GetState() == DeviceState::Present) {
        RefreshIO();
    }
}

void CKestrelFunc::RefreshIO() {
    for (const auto& part : m_parts) {
        part->OnRefreshIO();
    }
}

int CKestrelFunc::OnDeviceTemperatureRead() {
    for (const auto& part : m_parts) {
        if (const int result = part->OnDeviceTemperatureRead(); result != 0) {
            return result;
        }
    }
    return 0;
}

int CKestrelFunc::OnDigitalInputsRead(CCompAccess property) {
    for (const auto& part : m_parts) {
        if (const int result = part->OnDigitalInputsRead(property); result != 0) {
            return result;
        }
    }
    return 0;
}

int CKestrelFunc::OnDebugCmdWrite(const MethodCall& call) {
    for (const auto& part : m_parts) {
        if (const int result = part->OnDebugCmdWrite(call); result != CKestrelFuncPart::kNotHandled) {
            return result;
        }
    }
    return Result::NotSupported;
}

// ---- Device control

int CKestrelFunc::DeviceControl(TDeviceControl event, void* data, std::size_t count) {
    LogMsgWriter* log = GetLogWriter();
    switch (event) {
        case dcArrival: {
            const int result = PnPArrival();
            // `data` holds the pointer that was posted with the item: the place for the result, or null.
            void* posted = nullptr;
            if (data != nullptr && count > 0) {
                std::memcpy(&posted, data, sizeof posted);
            }
            if (posted != nullptr) {
                *static_cast<int*>(posted) = result;
            }
            if (log != nullptr) {
                log->writeDebug("%s: dcArrival.\n", kDeviceControlOrigin);
            }
            return result;
        }
        case dcRemoval:
            PnPRemoval();
            if (log != nullptr) {
                log->writeDebug("%s: dcRemoval.\n", kDeviceControlOrigin);
            }
            return 0;
        case dcUpdateSystemSetting:
            UpdateSystemSettings();
            if (log != nullptr) {
                log->writeDebug("%s: dcUpdateSystemSetting.\n", kDeviceControlOrigin);
            }
            return 0;
        case dcAbort:
            if (log != nullptr) {
                log->writeWarning("+%s: dcAbort.\n", kDeviceControlOrigin);
            }
            abort();
            if (log != nullptr) {
                log->writeWarning("-%s: dcAbort.\n", kDeviceControlOrigin);
            }
            return 0;
    }
    if (log != nullptr) {
        log->writeDebug("%s: unknown device control: %d.\n", kDeviceControlOrigin, static_cast<int>(event));
    }
    return -1;
}

void CKestrelFunc::abort() {
    try {
        {
            const CCriticalSectionLock guard(m_captureLock);
            if (m_captureQueue.size() > 0 || m_reprogramPending) {
                // A signal left over from the last abort must not end this one early.
                m_abortDone.reset();
                m_abortRequested = true;
            }
        }
        m_snaps.abortAll();
        if (m_abortRequested) {
            m_abortDone.wait(kNoTimeout);
        }
        if (m_usb.isOpen()) {
            m_usb.reset_fifo();
        }
    } catch (const EoxUSB&) {
        if (LogMsgWriter* log = GetLogWriter()) {
            std::string state;
            try {
                state = GetDriver()
                            ->GetDevice()
                            ->GetDeviceListHandle()
                            .child(static_cast<EntryIndex>(DeviceEntry::State))
                            .propReadFormatted();
            } catch (const Eox&) {
            }
            log->writeError("%s: dcAbort: device %s.\n", kDeviceControlOrigin, state.c_str());
        }
    }
    // Whatever went wrong, the next capture must not be taken for an aborted one.
    m_abortRequested = false;
}

// ---- Threads

std::uint32_t CKestrelFunc::ThreadImageGeneratorStart(void* self) {
    static_cast<CKestrelFunc*>(self)->ThreadImageGenerator();
    return 0;
}

std::uint32_t CKestrelFunc::ThreadResultForwarderStart(void* self) {
    static_cast<CKestrelFunc*>(self)->ThreadResultForwarder();
    return 0;
}

void CKestrelFunc::ThreadResultForwarder() {
    while (m_resultThreadRuns) {
        CRQItem item;
        if (m_resultQueue.pop(kPopTimeout_ms, &item) != PopResult::Item) {
            continue;
        }
        CProcHead* request = item.get<CProcHead*>(0);
        if (GetNext() == nullptr || request == nullptr) {
            continue;
        }
        // A stage that throws does not take the thread with it: its request ends as failed.
        RunStages(request);
    }
}

// ---- External I2C

std::uint32_t CKestrelFunc::admitExternalI2C(std::uint32_t device, std::uint32_t subAddress, int width,
                                             std::size_t length, bool write) {
    if (m_sensor == nullptr) {
        throw EI2CAccessDenied("no sensor");
    }
    const auto bus = static_cast<std::uint8_t>(device & 0xFF);
    const auto count = static_cast<std::uint32_t>(length);
    const std::uint32_t effective =
        subAddress + m_sensor->external_i2c_subaddress_offset(device, subAddress, static_cast<std::uint32_t>(width));
    const bool sensorAllows = write ? m_sensor->may_write_external_i2c(bus, effective, count)
                                    : m_sensor->may_read_external_i2c(bus, effective, count);
    if (!sensorAllows) {
        const DeviceKestrel* kestrelDevice = m_kestrel->GetKestrelDevice();
        if (kestrelDevice == nullptr) {
            if (LogMsgWriter* log = GetLogWriter()) {
                log->writeError("%s: ERROR!!! Invalid device pointer.\n",
                                write ? "ox::CKestrelFunc::i2c_write_external" : "ox::CKestrelFunc::i2c_read_external");
            }
        } else if (!(write ? kestrelDevice->IsI2CWriteAllowed(bus) : kestrelDevice->IsI2CReadAllowed(bus))) {
            char text[128];
            std::snprintf(text, sizeof text, "%s access to I2C(addr: 0x%x, subaddr: 0x%x, %d bytes) denied",
                          write ? "Write" : "Read", device, subAddress, static_cast<int>(count));
            throw EI2CAccessDenied(text);
        }
    }
    // The access stays acquired: the board counts its users and is never told of the end of one.
    m_sensor->acquire_access();
    return effective;
}

int CKestrelFunc::i2c_read_external(std::uint32_t device, std::uint32_t subAddress, int width,
                                    std::span<std::uint8_t> data) {
    const std::uint32_t effective = admitExternalI2C(device, subAddress, width, data.size(), false);
    return static_cast<int>(m_usb.i2c_read_sub(device & 0xFF, effective, width, data));
}

int CKestrelFunc::i2c_write_external(std::uint32_t device, std::uint32_t subAddress, int width,
                                     std::span<const std::uint8_t> data) {
    const std::uint32_t effective = admitExternalI2C(device, subAddress, width, data.size(), true);
    return static_cast<int>(m_usb.i2c_write_sub(device & 0xFF, effective, width, data));
}

}  // namespace ox
