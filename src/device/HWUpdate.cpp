#include "device/HWUpdate.h"

#include <optional>

#include "device/DeviceBase.h"
#include "device/DeviceKestrel.h"
#include "device/DeviceTypeTable.h"
#include "device/EepromDataEntry.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/Mutex.h"

namespace ox {

namespace {

constexpr const char* kTempSerialSuffix = "_temp";

// Holds the system-wide mutex of one camera while an update runs; refuses when another holds it.
class UpdateMutex {
public:
    explicit UpdateMutex(const std::string& serial) : m_name(serial + "_Mutex") {
        if (!mutexExists(m_name.c_str())) {
            m_mutex.emplace(false, m_name.c_str());
            m_lock.emplace(*m_mutex);
        }
    }
    bool held() const { return m_lock.has_value(); }

private:
    std::string m_name;
    std::optional<CMutex> m_mutex;
    std::optional<CScopedLock> m_lock;
};

}  // namespace

CKestrelHWUpdate::CKestrelHWUpdate(CCompAccess informationList, LogMsgWriter* log, std::uint32_t driverKind)
    : m_info(informationList), m_result(Result::InvalidState), m_log(log), m_driverKind(driverKind) {}

void CKestrelHWUpdate::writeResult(int code) const {
    m_info.child(DeviceEntry::HWUpdateResult).propWriteI(code);
}

bool CKestrelHWUpdate::refusedAsBusy(bool mutexHeld, const char* origin, bool asError) {
    if (mutexHeld) {
        return false;
    }
    writeResult(static_cast<int>(HWUpdateResult::DeviceInUse));
    m_result = Result::DeviceInUse;
    constexpr const char* kMessage = "%s: ERROR!!! Can't perform update while device is in use.\n";
    if (asError) {
        m_log->writeError(kMessage, origin);
    } else {
        m_log->writeInformation(kMessage, origin);
    }
    return true;
}

std::string CKestrelHWUpdate::serial() const {
    return m_info.name();
}

template <class Step>
int CKestrelHWUpdate::run(const char* origin, int failure, Step step) {
    try {
        COxUsb usb(static_cast<DriverKind>(m_driverKind), m_log, nullptr, serial(), COxUsb::kNoTimeout);
        m_lastUsbResult = usb.enable(true);
        if (m_lastUsbResult < 0) {
            m_log->writeError("%s: ERROR!!! Internal error code returned from oxUSBDev.enable( 1 ): %d.\n", origin,
                              m_lastUsbResult);
            return m_result;
        }
        m_opened = true;
        const bool stepSucceeded = step(usb);
        const int closed = usb.enable(false);
        if (closed < 0) {
            m_log->writeError("%s: ERROR!!! Internal error code returned from oxUSBDev.enable( 0 ): %d.\n", origin,
                              closed);
            m_lastUsbResult = closed;
        } else if (stepSucceeded) {
            // Success means the camera has taken the change, not only that it could be opened and closed.
            m_result = Result::Ok;
        }
        return m_result;
    } catch (...) {
        // The camera went away in the middle: show that the update failed, not that it is still running.
        writeResult(failure);
        throw;
    }
}

int CKestrelSetID::PerformUpdate() {
    constexpr const char* kOrigin = "ox::CKestrelSetID::PerformUpdate";
    if (m_deviceId > kMaxDeviceId) {
        writeResult(static_cast<int>(HWUpdateResult::DeviceIDTooLarge));
        m_log->writeError("%s: ERROR!!! Invalid device ID > 250, result = %d\n", kOrigin, m_result);
        return m_result;
    }
    const UpdateMutex mutex(serial());
    if (refusedAsBusy(mutex.held(), kOrigin, true)) {
        return m_result;
    }
    writeResult(static_cast<int>(HWUpdateResult::SettingDeviceID));
    m_log->writeDebug("%s: Trying to update device with serial = %s\n", kOrigin, serial().c_str());
    run(kOrigin, static_cast<int>(HWUpdateResult::DeviceIDFailed), [&](COxUsb& usb) {
        const int id = m_deviceId >= 0 ? m_deviceId : m_info.child(DeviceEntry::DeviceID).propReadI();
        m_log->writeDebug("%s: Trying to set id to %d\n", kOrigin, id);
        m_lastUsbResult = usb.set_devid(static_cast<std::uint8_t>(id));
        if (m_lastUsbResult < 0) {
            m_log->writeError("%s: ERROR!!! Internal error code returned from oxUSBDev.set_devid( %d ): %d.\n", kOrigin,
                              id, m_lastUsbResult);
            return false;
        }
        std::uint8_t readBack = 0;
        m_lastUsbResult = usb.get_devid(readBack);
        if (m_lastUsbResult < 0 || readBack != id) {
            m_log->writeError("%s: ERROR!!! Reading the device ID back failed: %d (read %d, written %d).\n", kOrigin,
                              m_lastUsbResult, readBack, id);
            return false;
        }
        m_info.child(DeviceEntry::DeviceID).propWriteI(readBack);
        return true;
    });
    writeResult(
        static_cast<int>(m_result == Result::Ok ? HWUpdateResult::DeviceIDSet : HWUpdateResult::DeviceIDFailed));
    m_log->writeInformation("%s: Ready! Result = %d.\n", kOrigin, m_result);
    return m_result;
}

int CKestrelLoadFW::PerformUpdate() {
    constexpr const char* kOrigin = "ox::CKestrelLoadFW::PerformUpdate";
    const UpdateMutex mutex(serial());
    if (refusedAsBusy(mutex.held(), kOrigin, true)) {
        return m_result;
    }
    const HWUpdateResult success = m_verifyOnly ? HWUpdateResult::FirmwareVerified : HWUpdateResult::FirmwareUpdated;
    const HWUpdateResult failure =
        m_verifyOnly ? HWUpdateResult::FirmwareVerifyFailed : HWUpdateResult::FirmwareUpdateFailed;
    writeResult(static_cast<int>(HWUpdateResult::UpdatingFirmware));
    m_log->writeDebug("%s: serial=%s %d\n", kOrigin, serial().c_str(),
                      m_info.child(DeviceEntry::HWUpdateResult).propReadI());
    run(kOrigin, static_cast<int>(failure), [&](COxUsb& usb) {
        m_log->writeDebug("%s: Trying to load fw to %s\n", kOrigin, m_fileName.c_str());
        m_lastUsbResult = usb.loadFirmwareHexEep(m_fileName, m_verifyOnly);
        if (m_lastUsbResult < 0) {
            m_log->writeError("%s: ERROR!!! Internal error code returned from oxUSBDev.loadFirmwareHexEep: %d.\n",
                              kOrigin, m_lastUsbResult);
            return false;
        }
        return true;
    });
    writeResult(static_cast<int>(m_lastUsbResult >= 0 && m_result == Result::Ok ? success : failure));
    m_log->writeInformation("%s: Ready! Result = %d.\n", kOrigin, m_result);
    return m_result;
}

int CKestrelSetSerialAndType::PerformUpdate() {
    constexpr const char* kOrigin = "ox::CKestrelSetSerialAndType::PerformUpdate";
    const UpdateMutex mutex(serial());
    if (refusedAsBusy(mutex.held(), kOrigin, true)) {
        return m_result;
    }
    writeResult(static_cast<int>(HWUpdateResult::UpdatingFirmware));
    m_log->writeDebug("%s: Serial = %s %d\n", kOrigin, serial().c_str(),
                      m_info.child(DeviceEntry::HWUpdateResult).propReadI());
    const DeviceTypeTable KsDevtype;
    const int typeCode = KsDevtype.codeFromName(m_type);
    if (typeCode < 0) {
        m_log->writeInformation("%s: ERROR!!! Invalid DeviceType %s\n", kOrigin, m_type.c_str());
        writeResult(static_cast<int>(HWUpdateResult::FirmwareUpdateFailed));
        return m_result;
    }
    run(kOrigin, static_cast<int>(HWUpdateResult::FirmwareUpdateFailed), [&](COxUsb& usb) {
        m_log->writeDebug("%s: Trying to set serial to %s type=%s\n", kOrigin, m_newSerial.c_str(), m_type.c_str());
        m_lastUsbResult = usb.setSerialAndType(m_newSerial, static_cast<std::uint32_t>(typeCode));
        if (m_lastUsbResult < 0) {
            m_log->writeError("%s: ERROR!!! Internal error code returned from oxUSBDev.setSerialAndType(): %d.\n",
                              kOrigin, m_lastUsbResult);
            return false;
        }
        return true;
    });
    if (m_result == Result::Ok) {
        m_info.child(DeviceEntry::Product).propWriteS(m_type);
        m_info.child(DeviceEntry::Serial).propWriteS(m_newSerial + kTempSerialSuffix);
    }
    writeResult(static_cast<int>(m_lastUsbResult >= 0 && m_result == Result::Ok
                                     ? HWUpdateResult::FirmwareUpdated
                                     : HWUpdateResult::FirmwareUpdateFailed));
    m_log->writeInformation("%s: Ready! Result = %d.\n", kOrigin, m_result);
    return m_result;
}

int CKestrelSetUserData::PerformUpdate() {
    constexpr const char* kOrigin = "ox::CKestrelSetUserData::PerformUpdate";
    run(kOrigin, static_cast<int>(HWUpdateResult::UserDataWriteError), [&](COxUsb& usb) {
        m_log->writeDebug("%s: Trying to write %d bytes of user data\n", kOrigin, static_cast<int>(m_data.size()));
        m_lastUsbResult = usb.set_user_data(m_data);
        if (m_lastUsbResult < 0) {
            m_log->writeError("%s: ERROR!!! Internal error code returned from oxUSBDev.set_user_data: %d.\n", kOrigin,
                              m_lastUsbResult);
            return false;
        }
        return true;
    });
    // A camera that could not be opened has not taken the data either.
    writeResult(
        static_cast<int>(m_result == Result::Ok ? HWUpdateResult::UserDataSet : HWUpdateResult::UserDataWriteError));
    m_log->writeInformation("%s: Ready! Result = %d.\n", kOrigin, m_result);
    return m_result;
}

int CKestrelWriteEEPROM::PerformUpdate() {
    constexpr const char* kOrigin = "ox::CKestrelWriteEEPROM::PerformUpdate";
    const UpdateMutex mutex(serial());
    if (refusedAsBusy(mutex.held(), kOrigin, false)) {
        return m_result;
    }
    run(kOrigin, static_cast<int>(HWUpdateResult::UserDataWriteError), [&](COxUsb& usb) {
        const int capacity = usb.get_eeprom_data_size();
        const auto built = EepromDataEntry::build(static_cast<std::size_t>(std::max(capacity, 0)), m_text);
        if (built.outcome == EepromDataEntry::Built::Outcome::TooMuchData) {
            m_log->writeError("%s: ERROR!!! Too much data: can %d bytes, got %d bytes.\n", kOrigin,
                              capacity - static_cast<int>(EepromDataEntry::kOverhead), static_cast<int>(m_text.size()));
            return false;
        }
        if (built.outcome == EepromDataEntry::Built::Outcome::ChecksumFailed) {
            m_log->writeError("%s: ERROR!!! Failed to build CRC32 checksum (code %d).\n", kOrigin, 1);
            return false;
        }
        m_log->writeDebug("%s: Trying to write EEPROM data (%s, %d bytes)\n", kOrigin, m_text.c_str(), capacity);
        m_lastUsbResult = usb.write_eeprom(m_offset, m_size, built.image);
        if (m_lastUsbResult < 0) {
            m_log->writeError("%s: ERROR!!! Internal error code returned from oxUSBDev.write_eeprom: %d.\n", kOrigin,
                              m_lastUsbResult);
            return false;
        }
        return true;
    });
    writeResult(m_result == Result::Ok ? static_cast<int>(HWUpdateResult::None)
                                       : static_cast<int>(HWUpdateResult::UserDataWriteError));
    m_log->writeInformation("%s: Ready! Result = %d.\n", kOrigin, m_result);
    return m_result;
}

// The device's functions

int DeviceKestrel::UpdateDeviceID(int deviceId) {
    CKestrelSetID update(GetDeviceListHandle(), GetLogWriter(), driverKind(), deviceId);
    return update.PerformUpdate();
}

int DeviceKestrel::LoadFirmware(bool verifyOnly) {
    CKestrelLoadFW update(GetDeviceListHandle(), GetLogWriter(), driverKind(), kFirmwareFileName, verifyOnly);
    return update.PerformUpdate();
}

int DeviceKestrel::UpdateSerialAndType(const std::string& serial, const std::string& type,
                                       const std::string& reserved) {
    CKestrelSetSerialAndType update(GetDeviceListHandle(), GetLogWriter(), driverKind(), serial, type, reserved);
    return update.PerformUpdate();
}

int DeviceKestrel::WriteEEPROM(std::uint32_t offset, std::uint32_t size, const std::string& text,
                               const std::string& confirmation) {
    // The serial number confirms that the caller means this camera.
    if (confirmation != GetDeviceListHandle().name()) {
        return Result::InvalidInput;
    }
    CKestrelWriteEEPROM update(GetDeviceListHandle(), GetLogWriter(), driverKind(), text, offset, size);
    return update.PerformUpdate();
}

int DeviceKestrel::WriteUserDataToDevice(const std::uint8_t* image, std::uint32_t size) {
    CKestrelSetUserData update(GetDeviceListHandle(), GetLogWriter(), driverKind(), std::span(image, size));
    return update.PerformUpdate();
}

// Callbacks

namespace {

bool isText(const TaggedValue& value) {
    return value.tag == ValueType::String && value.value.text != nullptr;
}

bool isNumber(const TaggedValue& value) {
    return value.tag == ValueType::Int || value.tag == ValueType::Int64;
}

template <class Call>
std::intptr_t maintenanceCall(const char* origin, const TaggedValue* userValues, std::size_t userCount,
                              const TaggedValue* parameters, std::size_t parameterCount, std::size_t needed,
                              bool (*typesValid)(const TaggedValue*), Call call) {
    if (userCount == 0 || userValues[0].tag != ValueType::Pointer || userValues[0].value.pointer == nullptr) {
        return Result::InvalidObject;
    }
    DeviceKestrel& device = *static_cast<DeviceKestrel*>(userValues[0].value.pointer);
    LogMsgWriter* log = device.GetLogWriter();
    if (parameterCount < needed) {
        log->writeError("%s: ERROR!!! Too few parameters(got %d, need %d).\n", origin, static_cast<int>(parameterCount),
                        static_cast<int>(needed));
        return Result::WrongParameterCount;
    }
    if (parameters == nullptr || !typesValid(parameters)) {
        log->writeError("%s: ERROR!!! Input parameter invalid.\n", origin);
        return Result::MissingParameter;
    }
    try {
        return call(device);
    } catch (const Eox& error) {
        log->writeError("%s: Exception: %s(%d)\n", origin, error.getErrorString().c_str(), error.getErrorCode());
        return Result::InternalError;
    }
}

}  // namespace

std::intptr_t UpdateDevIdHandler(CompHandle, CompHandle, const TaggedValue* userValues, std::size_t userCount,
                                 TaggedValue* parameters, std::size_t parameterCount) {
    return maintenanceCall(
        "ox::UpdateDevIdHandler", userValues, userCount, parameters, parameterCount, 1,
        [](const TaggedValue* p) { return isNumber(p[0]); },
        [&](DeviceKestrel& device) { return device.UpdateDeviceID(parameters[0].value.i); });
}

std::intptr_t UpdateSerialAndTypeHandler(CompHandle, CompHandle, const TaggedValue* userValues, std::size_t userCount,
                                         TaggedValue* parameters, std::size_t parameterCount) {
    return maintenanceCall(
        "ox::UpdateSerialAndTypeHandler", userValues, userCount, parameters, parameterCount, 3,
        [](const TaggedValue* p) { return isText(p[0]) && isText(p[1]) && isText(p[2]); },
        [&](DeviceKestrel& device) {
            return device.UpdateSerialAndType(parameters[0].value.text, parameters[1].value.text,
                                              parameters[2].value.text);
        });
}

std::intptr_t DoWriteEEPROM(CompHandle, CompHandle, const TaggedValue* userValues, std::size_t userCount,
                            TaggedValue* parameters, std::size_t parameterCount) {
    return maintenanceCall(
        "ox::DoWriteEEPROM", userValues, userCount, parameters, parameterCount, 4,
        [](const TaggedValue* p) { return isNumber(p[0]) && isNumber(p[1]) && isText(p[2]) && isText(p[3]); },
        [&](DeviceKestrel& device) {
            return device.WriteEEPROM(static_cast<std::uint32_t>(parameters[0].value.i),
                                      static_cast<std::uint32_t>(parameters[1].value.i), parameters[2].value.text,
                                      parameters[3].value.text);
        });
}

}  // namespace ox
