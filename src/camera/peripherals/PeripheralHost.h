// What the camera's peripherals (digital I/O, external I2C, motor focus, temperature) need of the camera function:
// its log, its sensor object, the device's "State", and the board's external I2C bus with its access control.
// The camera function implements it; the peripherals call it from the threads that touch their properties.
#pragma once

#include <cstdint>
#include <span>

#include "device/DriverDevice.h"
#include "foundation/CompAccess.h"

namespace ox {

class CSensor;
class LogMsgWriter;

class PeripheralHost {
public:
    virtual LogMsgWriter* GetLogWriter() const = 0;
    // Null before the first arrival; kept over removals.
    virtual CSensor* GetSensor() = 0;
    // The device list's "State"; invalid while there is none.
    virtual CCompAccess GetDeviceStateProperty() const = 0;
    // Transfers on the board's external bus: the camera's I2C result, 0 on success. Refusals are thrown: -5006 for
    // an address the camera does not release, -5007 for a sub-address outside the width.
    virtual int i2c_read_external(std::uint32_t device, std::uint32_t subAddress, int width,
                                  std::span<std::uint8_t> data) = 0;
    virtual int i2c_write_external(std::uint32_t device, std::uint32_t subAddress, int width,
                                   std::span<const std::uint8_t> data) = 0;
    // The USB layer's last I2C error code.
    virtual int GetLastI2CError() = 0;

protected:
    ~PeripheralHost() = default;
};

// Whether the hardware may be used: 0, -2122 without "State" or sensor, -2140 when the device is not present.
int SensorAccessCheck(PeripheralHost& host);

// True only while "State" exists and reads "Present".
bool IsDevicePresent(const PeripheralHost& host);

}  // namespace ox
