// Applications' own access to the sensor board's external I2C bus, the "I2CControl" list of the "Digital I/O" list,
// which exists on CMOS boards only; and the service tool's text commands to the sensor's I2C interpreter.
//
// The methods run on the calling application thread; every transfer passes the host's access control.
#pragma once

#include <cstdint>

#include "camera/peripherals/PeripheralHost.h"
#include "foundation/CompAccess.h"

namespace ox {

struct MethodCall;

enum class I2CEntry : std::uint16_t {
    OperationMode = 0,
    OperationExecute = 1,
    OperationStatus = 2,
    DeviceAddress = 3,
    DeviceSubAddressWidth = 5,
    DeviceSubAddress = 6,
    Buffer = 7,
    BufferLength = 8,
};

enum class I2COperationMode : int { Read = 0, Write = 1 };

enum class I2COperationStatus : int {
    Success = 0,
    Failure = 1,
    InvalidDeviceAddress = 2,
    InvalidDeviceSubAddress = 3,
    TooMuchData = 4,
    NotEnoughData = 5,
};

class I2CControl {
public:
    static constexpr int kMaxBufferLength = 32;

    explicit I2CControl(PeripheralHost& host) : m_host(host) {}
    I2CControl(const I2CControl&) = delete;
    I2CControl& operator=(const I2CControl&) = delete;

    // At every arrival: creates the list in `io` for a CMOS board, removes it for any other.
    void Create(CCompAccess io, CCompAccess callbacks);
    bool exists() const { return m_list.compIsValid(); }

    int OnI2COperationExecute();
    int I2CControlFeatureChanged();
    // The "!DebugCmdWrite@i" method: runs `command` and answers in `reply`.
    int OnDebugCmdWrite(CCompAccess command, CCompAccess reply);

    LogMsgWriter* GetLogWriter() const { return m_host.GetLogWriter(); }

private:
    void create(CCompAccess io, CCompAccess callbacks);
    void remove(CCompAccess io);
    int execute();
    void setStatus(I2COperationStatus status) const;

    PeripheralHost& m_host;
    CCompAccess m_list = CCompAccess::invalid();
    CCompAccess m_mode = CCompAccess::invalid();
    CCompAccess m_status = CCompAccess::invalid();
    CCompAccess m_address = CCompAccess::invalid();
    CCompAccess m_subAddressWidth = CCompAccess::invalid();
    CCompAccess m_subAddress = CCompAccess::invalid();
    CCompAccess m_buffer = CCompAccess::invalid();
    CCompAccess m_bufferLength = CCompAccess::invalid();
    CCompAccess m_changed = CCompAccess::invalid();
};

}  // namespace ox
