// Finds the cameras behind one kind of kernel driver, and gives their firmware to controllers that wait for it.
// Any thread may enumerate, the device-change callback included.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "usb/OxUsb.h"

namespace ox {

// A camera that runs its firmware.
struct FoundDevice {
    std::string serial;
    uint32_t vendorId = 0;
    uint32_t productId = 0;
    uint32_t deviceRelease = 0;  // holds the device-type code
    std::string deviceVersion = "Unknown";
    uint32_t firmwareVersion = 0;
    uint32_t deviceId = 0;
    DriverKind driverKind = DriverKind::Own;
    std::vector<uint8_t> userData;    // 512 bytes and a zero; all zero if the camera holds none
    std::vector<uint8_t> dataEntry;   // 30 bytes; all zero if the camera holds none
    std::vector<uint8_t> bootHeader;  // 8 bytes
};

class COxUsbEnumDevice final : public COxUsb {
public:
    // Runs on the thread that calls EnumDevices, with no lock of this object held.
    using FoundCallback = std::function<void(const FoundDevice&)>;
    // Runs on this object's window thread, from the constructor on, for every arrival and removal of a device.
    using ChangeCallback = std::function<int(bool arrival, const std::string& path)>;

    COxUsbEnumDevice(FoundCallback onFound, ChangeCallback onChange, DriverKind driverKind, LogMsgWriter* logWriter);
    // Waits for a device-change callback that is running, so hold nothing that the callback needs.
    ~COxUsbEnumDevice() override;

    // Returns the number of cameras reported. A controller that gets its firmware is reported by a later call.
    int EnumDevices();

private:
    int PnPArrivalEvent(const std::string& path) override;
    int PnPRemovalEvent(const std::string& path) override;

    std::optional<FoundDevice> examine(uint8_t index);
    void loadFirmware();
    std::optional<FoundDevice> readCamera(uint8_t index);

    const FoundCallback m_onFound;
    const ChangeCallback m_onChange;
};

}  // namespace ox
