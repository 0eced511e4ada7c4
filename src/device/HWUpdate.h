// The hardware-update operations: each writes one thing to a camera (device ID, firmware, serial and
// type, user data, data entry) over a connection of its own, records the outcome in the device's
// "HWUpdateResult" and returns a result. A system-wide mutex named after the serial number keeps two
// updates, from any process, off one camera; the user-data write takes none. They run on the thread that
// calls the maintenance method.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "foundation/CompAccess.h"
#include "foundation/UsageInfo.h"
#include "usb/OxUsb.h"

namespace ox {

class LogMsgWriter;

class CKestrelHWUpdate {
public:
    CKestrelHWUpdate(CCompAccess informationList, LogMsgWriter* log, std::uint32_t driverKind);
    virtual ~CKestrelHWUpdate() = default;
    CKestrelHWUpdate(const CKestrelHWUpdate&) = delete;
    CKestrelHWUpdate& operator=(const CKestrelHWUpdate&) = delete;

    virtual int PerformUpdate() = 0;

protected:
    // A connection of its own and `step` between enable(1) and enable(0). The result becomes 0 when the step
    // and both enables succeed. An exception from the connection writes `failure` and passes on.
    template <class Step>
    int run(const char* origin, int failure, Step step);

    // Without the camera's update mutex: shows the camera as busy and sets the refusal.
    bool refusedAsBusy(bool mutexHeld, const char* origin, bool asError);
    void writeResult(int code) const;
    std::string serial() const;

    CCompAccess m_info;
    int m_result;
    LogMsgWriter* m_log;
    std::uint32_t m_driverKind;
    // The result of the last connection call, for the operations whose code follows it.
    int m_lastUsbResult = 0;
    // False when enable(1) failed.
    bool m_opened = false;
};

class CKestrelSetID : public CKestrelHWUpdate {
public:
    static constexpr int kMaxDeviceId = 250;
    CKestrelSetID(CCompAccess info, LogMsgWriter* log, std::uint32_t driverKind, int deviceId)
        : CKestrelHWUpdate(info, log, driverKind), m_deviceId(deviceId) {}
    int PerformUpdate() override;

private:
    int m_deviceId;

    USAGE(CKestrelSetID)
};

class CKestrelLoadFW : public CKestrelHWUpdate {
public:
    CKestrelLoadFW(CCompAccess info, LogMsgWriter* log, std::uint32_t driverKind, std::string fileName, bool verifyOnly)
        : CKestrelHWUpdate(info, log, driverKind), m_fileName(std::move(fileName)), m_verifyOnly(verifyOnly) {}
    int PerformUpdate() override;

private:
    std::string m_fileName;
    bool m_verifyOnly;

    USAGE(CKestrelLoadFW)
};

class CKestrelSetSerialAndType : public CKestrelHWUpdate {
public:
    CKestrelSetSerialAndType(CCompAccess info, LogMsgWriter* log, std::uint32_t driverKind, std::string serial,
                             std::string type, std::string reserved)
        : CKestrelHWUpdate(info, log, driverKind),
          m_newSerial(std::move(serial)),
          m_type(std::move(type)),
          m_reserved(std::move(reserved)) {}
    int PerformUpdate() override;

private:
    std::string m_newSerial;
    std::string m_type;
    std::string m_reserved;

    USAGE(CKestrelSetSerialAndType)
};

class CKestrelSetUserData : public CKestrelHWUpdate {
public:
    CKestrelSetUserData(CCompAccess info, LogMsgWriter* log, std::uint32_t driverKind,
                        std::span<const std::uint8_t> data)
        : CKestrelHWUpdate(info, log, driverKind), m_data(data) {}
    int PerformUpdate() override;

private:
    std::span<const std::uint8_t> m_data;

    USAGE(CKestrelSetUserData)
};

class CKestrelWriteEEPROM : public CKestrelHWUpdate {
public:
    CKestrelWriteEEPROM(CCompAccess info, LogMsgWriter* log, std::uint32_t driverKind, std::string text,
                        std::uint32_t offset, std::uint32_t size)
        : CKestrelHWUpdate(info, log, driverKind), m_text(std::move(text)), m_offset(offset), m_size(size) {}
    int PerformUpdate() override;

private:
    std::string m_text;
    std::uint32_t m_offset;
    std::uint32_t m_size;

    USAGE(CKestrelWriteEEPROM)
};

// Callbacks of the maintenance methods; the first user value is the camera's device object.
std::intptr_t UpdateDevIdHandler(CompHandle, CompHandle, const TaggedValue* userValues, std::size_t userCount,
                                 TaggedValue* parameters, std::size_t parameterCount);
std::intptr_t UpdateSerialAndTypeHandler(CompHandle, CompHandle, const TaggedValue* userValues, std::size_t userCount,
                                         TaggedValue* parameters, std::size_t parameterCount);
std::intptr_t DoWriteEEPROM(CompHandle, CompHandle, const TaggedValue* userValues, std::size_t userCount,
                            TaggedValue* parameters, std::size_t parameterCount);

}  // namespace ox
