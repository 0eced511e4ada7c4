// A device as the driver core sees it: its information list, its log writer, and a way to tell it
// that a driver instance is using it. The device outlives every driver instance made for it.
#pragma once

#include <cstdint>

namespace ox {

class CCompAccess;
class LogMsgWriter;

// Positions in the information list that every device has. Device families add theirs from 21 on.
enum class DeviceEntry : std::uint16_t {
    DeviceClass = 0,
    Family = 1,
    Product = 2,
    Capabilities = 3,
    Serial = 4,
    State = 5,
    DeviceID = 6,
    DeviceVersion = 7,
    FirmwareVersion = 8,
    LoadSettings = 9,
    AutoLoadSettingOrder = 10,
    InterfaceLayout = 11,
    CustomDataDirectory = 12,
    DriverLib = 13,
    DefaultRequestCount = 14,
    ResultQueueCount = 15,
    AllowUnrecommendedFeatures = 16,
    AcquisitionStartStopBehaviour = 17,
    UserData = 19,
    HWUpdateResult = 20,
};

// Values of "State", in the device's list and in the "Info" list of its driver instance.
enum class DeviceState : int { Absent = 0, Present = 1, Initializing = 2, Unreachable = 3, PowerDown = 4 };

class DriverDevice {
public:
    virtual ~DriverDevice() = default;

    virtual CCompAccess GetDeviceListHandle() const = 0;
    virtual LogMsgWriter* GetLogWriter() const = 0;

    // Called with true when a driver instance has been created and with false when it is torn down.
    // In between, the entries that only take effect when the device is opened are read-only.
    virtual void SetOpenTimePropertiesReadOnly(bool inUse) = 0;
};

}  // namespace ox
