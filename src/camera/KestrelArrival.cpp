// Arrival, removal and the system settings: the camera comes into service, goes out of it, and takes its
// transfer parameters and power mode. All of it on the driver's worker thread.
#include <algorithm>

#include "cam_drv_ox/Sensor.h"
#include "cam_drv_ox/SensorFactory.h"
#include "camera/ColorCorrectionModel.h"
#include "camera/Kestrel.h"
#include "camera/KestrelFunc.h"
#include "device/DeviceKestrel.h"
#include "foundation/CriticalSection.h"
#include "foundation/Error.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/Time.h"
#include "usb/OxUsb.h"

namespace ox {

namespace {

constexpr const char* kArrivalOrigin = "ox::CKestrelFunc::PnPArrival";
constexpr const char* kRemovalOrigin = "ox::CKestrelFunc::PnPRemoval";
constexpr const char* kSystemOrigin = "ox::CKestrelFunc::UpdateSystemSettings";
constexpr std::uint32_t kNoTimeout = 0xFFFFFFFF;

// The driver's events that arrival and removal raise.
constexpr std::uint32_t kArrivalEvent = 1;
constexpr std::uint32_t kRemovalEvent = 2;

// The optional SDRAM, and the FPGA that can use it on boards other than the extended ones.
constexpr int kOptionalRam_kB = 8192;
constexpr int kFpgaVersionForRam = 42;
// Controller firmware that can take a block size, an alternate interface, and a motor-focus controller.
constexpr std::uint32_t kFirmwareForBlockSize = 32;
constexpr std::uint32_t kFirmwareForMotorFocus = 36;
constexpr int kStandardEepromSize = 8192;

// The values of PowerMode.
constexpr int kPowerOn = 0;
constexpr int kPowerOff = 1;

// The positions in "System" and its "Camera" sub-list.
enum class SystemCameraEntry : std::uint16_t {
    FrameResetMode = 0,
    TransferSize = 1,
    HeaderMode = 2,
    FooterMode = 3,
    FooterCheckEnable = 4,
    PipelineFillLevel = 5,
    RequestDelay_ms = 6,
};
constexpr EntryIndex kPowerModeEntry = 5;

template <class Entry>
CCompAccess at(CCompAccess first, Entry entry) {
    return first[static_cast<EntryIndex>(entry)];
}

int readInt(CCompAccess first, SystemCameraEntry entry, int fallback) {
    const CCompAccess property = at(first, entry);
    return property.compIsValid() ? property.propReadI() : fallback;
}

// The millisecond tick that the driver's events carry.
std::uint32_t tickCount() {
    return static_cast<std::uint32_t>(getTimeStamp_us() / 1000);
}

}  // namespace

void CKestrelFunc::writeCameraInfo(CameraInfoEntry entry, std::int64_t value) {
    const CCompAccess property = at(m_caDeviceInfo, entry);
    if (property.compIsValid()) {
        if (entry == CameraInfoEntry::DeviceSensorRevision) {
            property.propWriteI64(value);
        } else {
            property.propWriteI(static_cast<int>(value));
        }
    }
}

void CKestrelFunc::createSensor(std::uint32_t boardId) {
    m_services.setBoard(BoardFlags::fromId(boardId));
    // Logs the find, and throws for a board that is not in the table.
    m_sensor = ox::createSensor(boardId, m_services, kArrivalOrigin);
    if (const std::optional<SensorHdrFeatures> hdr = sensorHdrFeaturesOf(boardId)) {
        RegisterHDRFeatures(static_cast<EntryIndex>(CameraEntry::HDRControl), hdr->kneePointCount, hdr->fixedModeCount,
                            hdr->hasUserMode ? kHDROptionUserMode : 0);
    }
}

int CKestrelFunc::readPowerMode() const {
    const CCompAccess system = GetDriver()->GetLists().system;
    const CCompAccess powerMode = system.compIsValid() ? system.child(kPowerModeEntry) : CCompAccess::invalid();
    return powerMode.compIsValid() ? powerMode.propReadI() : kPowerOn;
}

int CKestrelFunc::PnPArrival() {
    LogMsgWriter* log = GetLogWriter();
    if (log != nullptr) {
        log->writeDebug("+%s()\n", kArrivalOrigin);
    }
    int result = 0;
    try {
        // Requests queued before the camera went may still be served while it comes back: a re-programming of the
        // acquisition thread must not interleave with the setting up here, which would overwrite it after it had been
        // marked as done.
        const CCriticalSectionLock guard(m_captureLock);
        GetDriver()->SignalEvent(kArrivalEvent, 0, tickCount());
        m_forceReprogram = true;
        // A power cycle or replug leaves the FPGA's latch anywhere.
        m_services.invalidateAddressCache();
        m_usb.ctrl(1, 0);

        const auto boardId = static_cast<std::uint32_t>(m_kestrel->GetDeviceTypeCode());
        if (m_sensor == nullptr) {
            createSensor(boardId);
        }
        const int initMode = m_kestrel->GetInitMode();
        if (log != nullptr) {
            log->writeDebug("%s: Set Initmode: %i\n", kArrivalOrigin, initMode);
        }
        m_sensor->set_init_mode(initMode);

        const SensorColorMode colorMode = sensorColorModeOf(boardId);
        writeCameraInfo(CameraInfoEntry::SensorColorMode, static_cast<int>(colorMode));
        if (const std::optional<int> model = colorCorrectionModelOf(boardId)) {
            SetColorCorrectionModel(*model);
        }

        const int powerMode = readPowerMode();
        if (DeviceKestrel* device = m_kestrel->GetKestrelDevice()) {
            const CCompAccess list = device->GetDeviceListHandle();
            const CCompAccess fileName = list.child(static_cast<EntryIndex>(KestrelEntry::CustomFPGAFileName));
            if (fileName.compIsValid()) {
                m_sensor->set_custom_fpga_file(fileName.propReadS());
            }
            const CCompAccess selector = list.child(static_cast<EntryIndex>(KestrelEntry::CustomFPGAFileSelector));
            if (selector.compIsValid()) {
                m_sensor->set_fpga_choice(selector.propReadI<FpgaType>());
            }
        }

        m_appliedPowerMode = powerMode;
        // A camera switched off stays off and its sensor is not initialised until it is switched on; all the rest is
        // set up as for one that is on, so that its requests are served, if only to end at their time-out.
        if (powerMode == kPowerOn) {
            m_usb.set_pwr(true);
            if (const int init = m_sensor->reinit(colorMode); init < 0) {
                throw EDriver("The sensor could not be initialised", init);
            }
            if (m_usb.getFirmwareRevision() < kFirmwareForMotorFocus) {
                m_sensor->set_motor_focus_absent();
            }
            m_sensor->motor_focus_send_01();
        } else if (GetState() == DeviceState::Initializing) {
            m_usb.set_pwr(false);
        }

        const int fpgaVersion = m_sensor->get_info(SensorInfo::FpgaVersion);
        writeCameraInfo(CameraInfoEntry::SensorFPGAVersion, fpgaVersion);
        const BoardFlags board = BoardFlags::fromId(boardId);
        int usableRam_kB = 0;
        if (board.extended || board.optionalRam) {
            if (fpgaVersion < kFpgaVersionForRam && !board.extended) {
                if (log != nullptr) {
                    log->writeImportantInformation(
                        "%s: A firmware update would allow the usable of internal SDRAM. This needs at least version "
                        "%d "
                        "of the firmware.\n",
                        kArrivalOrigin, kFpgaVersionForRam);
                }
            } else {
                m_sensor->set_fpga_mode_bit0(true);
                usableRam_kB = kOptionalRam_kB;
            }
            writeCameraInfo(CameraInfoEntry::AvailableOptionalRAM_KB, kOptionalRam_kB);
        } else {
            writeCameraInfo(CameraInfoEntry::AvailableOptionalRAM_KB, 0);
        }
        writeCameraInfo(CameraInfoEntry::UsableOptionalRAM_KB, usableRam_kB);
        m_services.setUsableOptionalRamKb(usableRam_kB);
        writeCameraInfo(CameraInfoEntry::UserEEPROMSize, m_services.get_eeprom_size() - kStandardEepromSize);

        for (const auto& part : m_parts) {
            part->OnArrival(*m_sensor);
        }

        ResetPixelFormatEntries();
        const int formats = m_sensor->get_info(SensorInfo::TransferFormats);
        if ((formats & TransferFormat::Mono8) != 0) {
            AddPixelFormatEntry(ibpfMono8);
        }
        if ((formats & TransferFormat::Mono10) != 0) {
            AddPixelFormatEntry(ibpfMono10);
        }

        // A sensor with a table of its own offers it to the look-up-table stage, then tailors the camera's list.
        const std::string calibration =
            m_sensor->create_lut_properties(m_unrecommendedPixelClocks, colorMode == SensorColorMode::BayerMosaic);
        if (DeviceKestrel* device = m_kestrel->GetKestrelDevice()) {
            device->CreateCalibrationParameterLists(calibration);
        } else if (log != nullptr) {
            log->writeError("%s: ERROR!!! Invalid device pointer.\n", kArrivalOrigin);
        }
        const CCompAccess camera = GetCameraList().compFirstChild();
        InitAutoControlDefaults(at(camera, CameraEntry::Gain_dB), at(camera, CameraEntry::Expose_us));
        GetDriver()->TouchSettingTemplateList();

        writeCameraInfo(CameraInfoEntry::SensorCaps, m_sensor->get_info(SensorInfo::Capabilities));
        writeCameraInfo(CameraInfoEntry::SensorXRes, m_sensor->get_info(SensorInfo::SensorWidth));
        writeCameraInfo(CameraInfoEntry::SensorYRes, m_sensor->get_info(SensorInfo::SensorHeight));
        PlanSnapRequests();
        if (m_usb.getFirmwareRevision() >= kFirmwareForBlockSize) {
            m_usb.setAltIntfc(1, 0);
        }
        const CCompAccess pattern = at(m_caDeviceInfo, CameraInfoEntry::SensorColorPattern);
        if (pattern.compIsValid()) {
            if (colorMode == SensorColorMode::BayerMosaic) {
                pattern.setHidden(false);
            }
            pattern.propWriteI(0);
        }
        writeCameraInfo(CameraInfoEntry::SensorType, m_sensor->get_info(SensorInfo::Type));
        writeCameraInfo(CameraInfoEntry::DeviceSensorRevision, m_sensor->get_info(SensorInfo::Revision));

        m_sensor->set_trigger_source(TriggerSource::DigIn0);
        m_sensor->set_trigger(TriggerMode::OnDemand);
        m_usb.reset_fifo();
        m_sensor->set_footer(static_cast<std::uint32_t>(m_headerMode), static_cast<std::uint32_t>(m_footerLength));
        // A sensor without power takes no registers, and one that has never been on may not even know its chip yet:
        // its start state is written when the camera is switched on.
        if (powerMode == kPowerOn) {
            m_sensor->update_sensor();
        }
        m_deviceReady = true;
        SetState(powerMode == kPowerOn ? DeviceState::Present : DeviceState::PowerDown);
        GetDriver()->WakeWorker();
    } catch (const Eox& error) {
        result = error.getErrorCode() != 0 ? error.getErrorCode() : Result::InternalError;
        if (log != nullptr) {
            log->writeError("%s: ERROR!!! Exception handled: %s(%d)\n", kArrivalOrigin, error.what(),
                            error.getErrorCode());
        }
    }
    if (log != nullptr) {
        log->writeDebug("-%s()\n", kArrivalOrigin);
    }
    return result;
}

int CKestrelFunc::PnPRemoval() {
    LogMsgWriter* log = GetLogWriter();
    if (log != nullptr) {
        log->writeDebug("+%s()\n", kRemovalOrigin);
    }
    try {
        SetState(DeviceState::Absent);
    } catch (const Eox&) {
    }
    for (const auto& part : m_parts) {
        part->OnRemoval();
    }
    m_deviceReady = false;
    if (m_sensor != nullptr) {
        m_sensor->reset();
    } else if (log != nullptr) {
        log->writeError("%s: ERROR!!! Invalid sensor interface pointer.\n", kRemovalOrigin);
    }
    GetDriver()->SignalEvent(kRemovalEvent, 0, tickCount());
    if (log != nullptr) {
        log->writeDebug("-%s()\n", kRemovalOrigin);
    }
    return 0;
}

void CKestrelFunc::PlanSnapRequests() {
    // Without a sensor the full resolution is unknown: the requests keep what they were made with.
    if (!m_usb.isOpen() || m_sensor == nullptr) {
        return;
    }
    const int pixels = m_sensor->get_info(SensorInfo::SensorWidth) * m_sensor->get_info(SensorInfo::SensorHeight);
    std::optional<int> blockSize;
    const CCompAccess transferSize = at(m_caCameraSystemSettings, SystemCameraEntry::TransferSize);
    if (m_usb.getFirmwareRevision() >= kFirmwareForBlockSize && transferSize.compIsValid()) {
        blockSize = transferSize.propReadI(-1);
    }
    m_snaps.setPlan(pixels, blockSize);
}

void CKestrelFunc::applyPowerMode(int powerMode) {
    LogMsgWriter* log = GetLogWriter();
    // The events belong to this object: the acquisition thread may still be inside its wait when the worker is
    // done with them.
    CEvent& suspended = m_captureSuspended;
    CEvent& resume = m_captureResumed;
    bool queued = false;
    // A camera that is off fills no transfer, and one that waits for its trigger may never fill it: a capture without
    // a time-out would keep the acquisition thread, and this wait for it, for ever. Then every transfer ends as
    // aborted, since an abort ends all the reads of the connection, and so does a capture behind them that has still
    // to be started: none starts on a camera whose power is being switched. Captures that all have a time-out are left
    // to end at it. Only this thread queues captures, so none without a time-out comes while it decides.
    const bool abortCaptures = GetState() == DeviceState::PowerDown || m_capturesWithoutTimeout > 0;
    try {
        if (abortCaptures) {
            // Under the capture lock: a re-programming either has started its transfer, which the abort then ends,
            // or sees the request and starts none.
            const CCriticalSectionLock guard(m_captureLock);
            m_abortRequested = true;
        }
        queued = m_captureQueue.push(CRQItem(kSuspendItem, &suspended, &resume)) == PushResult::Queued;
        if (abortCaptures) {
            m_snaps.abortAll();
        }
        if (log != nullptr) {
            log->writeDebug("%s: Wait for suspension of image capture.\n", kSystemOrigin);
        }
        if (queued) {
            suspended.wait(kNoTimeout);
        }
        if (log != nullptr) {
            log->writeDebug("%s: Performing work.\n", kSystemOrigin);
        }
        m_usb.set_pwr(powerMode == kPowerOn);
        if (powerMode == kPowerOn) {
            PnPArrival();
        } else if (powerMode == kPowerOff) {
            SetState(DeviceState::PowerDown);
        }
        if (log != nullptr) {
            log->writeDebug("%s: Finshed. Resuming image capture.\n", kSystemOrigin);
        }
    } catch (const std::exception& error) {
        if (log != nullptr) {
            log->writeError("%s: Failed to modify power mode( message: %s ). Is the device connected?\n", kSystemOrigin,
                            error.what());
        }
    }
    m_abortRequested = false;
    if (queued) {
        resume.set();
    }
}

int CKestrelFunc::UpdateSystemSettings() {
    LogMsgWriter* log = GetLogWriter();
    try {
        const CCompAccess requestCount = at(m_caSystemSettings, SystemEntry::RequestCount);
        if (requestCount.compIsValid()) {
            m_snaps.resize(std::min(requestCount.propReadI(), SnapPool::kMaxRequests));
            PlanSnapRequests();
        }
        if (m_caCameraSystemSettings.compIsValid()) {
            m_frameResetMode = readInt(m_caCameraSystemSettings, SystemCameraEntry::FrameResetMode, 0);
            m_headerMode = readInt(m_caCameraSystemSettings, SystemCameraEntry::HeaderMode, 0);
            m_footerLength = readInt(m_caCameraSystemSettings, SystemCameraEntry::FooterMode, 0);
            m_footerCheck =
                m_footerLength > 0 && readInt(m_caCameraSystemSettings, SystemCameraEntry::FooterCheckEnable, 1) != 0;
            m_pipelineFillLevel = readInt(m_caCameraSystemSettings, SystemCameraEntry::PipelineFillLevel, 0);
            m_transferSize = readInt(m_caCameraSystemSettings, SystemCameraEntry::TransferSize, 0);
            m_requestDelay_ms = readInt(m_caCameraSystemSettings, SystemCameraEntry::RequestDelay_ms, 0);
        }
        if (m_usb.isOpen()) {
            const int powerMode = readPowerMode();
            if (powerMode != m_appliedPowerMode) {
                m_appliedPowerMode = powerMode;
                if (GetState() != DeviceState::Initializing) {
                    applyPowerMode(powerMode);
                }
            }
        }
        m_forceReprogram = true;
        const CCompAccess workerPriority = at(m_caSystemSettings, SystemEntry::WorkerPriority);
        const int priority = workerPriority.compIsValid() ? workerPriority.propReadI() : 0;
        const int acquisitionPriority = std::max(priority - 1, 0);
        m_resultThread.setPriority(static_cast<std::uint32_t>(priority));
        m_acquisitionThread.setPriority(static_cast<std::uint32_t>(acquisitionPriority));
        for (const auto& part : m_parts) {
            part->OnSystemSettings();
        }
        if (log != nullptr) {
            log->writeDebug("%s: Wait on buffer thread priority %d, requesting buffer thread %d priority.\n",
                            kSystemOrigin, acquisitionPriority, priority);
            log->writeDebug("%s: UsbDriver settings FRSM=%d TS=%d HeaderLen=%d FooterLen=%d PipelineFillLevel=%d.\n",
                            kSystemOrigin, m_frameResetMode, m_transferSize, m_headerMode, m_footerLength,
                            m_pipelineFillLevel);
        }
    } catch (const Eox& error) {
        if (log != nullptr) {
            log->writeError("%s: ERROR!!! %s(%d)\n", kSystemOrigin, error.what(), error.getErrorCode());
        }
    }
    return 0;
}

}  // namespace ox
