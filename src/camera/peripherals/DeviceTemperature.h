// Two small device services of the information list: the board's temperature, read from the sensor driver at every
// read of DeviceTemperature, and the outcome of the FPGA's RAM test in the "Diagnostics" list.
//
// The temperature read runs on the thread that reads the property; the rest at device arrival.
#pragma once

#include <string>
#include <utility>

#include "camera/peripherals/PeripheralHost.h"
#include "foundation/CompAccess.h"

namespace ox {

class CCallbackHandle;

class DeviceTemperature {
public:
    explicit DeviceTemperature(PeripheralHost& host) : m_host(host) {}
    DeviceTemperature(const DeviceTemperature&) = delete;
    DeviceTemperature& operator=(const DeviceTemperature&) = delete;

    // At every arrival: the entry exists in `cameraInfo`, the "Camera" sub-list of the driver's "Info", exactly while
    // the sensor has a temperature sensor. `callback` must call OnDeviceTemperatureRead.
    void Create(CCompAccess cameraInfo, const CCallbackHandle& callback);
    bool exists() const { return m_caTemperature.compIsValid(); }
    int OnDeviceTemperatureRead();

    LogMsgWriter* GetLogWriter() const { return m_host.GetLogWriter(); }

private:
    PeripheralHost& m_host;
    CCompAccess m_caTemperature = CCompAccess::invalid();
    const CCallbackHandle* m_callback = nullptr;
};

// MemTest (1 passed, 0 failed) and MemTestResult for a RAM test result of the sensor.
std::pair<int, std::string> DescribeMemoryTest(int result);
// Fills the "Diagnostics" list of `info`, the driver's "Info", from the sensor's RAM test; only logs when something
// is missing.
void SetDiagnosticsResult(PeripheralHost& host, CCompAccess info);

}  // namespace ox
