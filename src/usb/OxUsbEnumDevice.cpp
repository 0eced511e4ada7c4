#include "usb/OxUsbEnumDevice.h"

#include <memory>

#include "fx2/Fx2.h"
#include "fx2/Fx2Firmware.h"
#include "fx2/UsbDrvDevice.h"
#include "usb/DeviceMap.h"
#include "usb/UsbLog.h"

namespace ox {
namespace {

constexpr char kOrigin[] = "ox::COxUsbEnumDevice::EnumDevices";
// How long the destructor waits for the device-event thread before it reports it.
constexpr uint32_t kWindowThreadTimeout_ms = 500;
constexpr uint8_t kNoDeviceId = 254;
constexpr uint8_t kHighestDeviceId = 250;
// A device release whose low byte is this marks a controller that is neither loaded nor reported.
constexpr uint8_t kIgnoredRelease = 0xF0;

}  // namespace

COxUsbEnumDevice::COxUsbEnumDevice(FoundCallback onFound, ChangeCallback onChange, DriverKind driverKind,
                                   LogMsgWriter* logWriter)
    : COxUsb(driverKind, logWriter, nullptr, std::string(), kWindowThreadTimeout_ms),
      m_onFound(std::move(onFound)),
      m_onChange(std::move(onChange)) {
    init();
}

COxUsbEnumDevice::~COxUsbEnumDevice() {
    stopDeviceEvents();
}

int COxUsbEnumDevice::PnPArrivalEvent(const std::string& path) {
    return m_onChange ? m_onChange(true, path) : 0;
}

int COxUsbEnumDevice::PnPRemovalEvent(const std::string& path) {
    return m_onChange ? m_onChange(false, path) : 0;
}

int COxUsbEnumDevice::EnumDevices() {
    int count = 0;
    for (int index = 0;; ++index) {
        std::optional<FoundDevice> found;
        {
            const std::lock_guard lock(hardwareLock());
            if (index >= backEnd().deviceCount()) {
                break;
            }
            // Closed whatever the way out, exceptions of the controller routines included.
            const std::unique_ptr<CUsbDrvDevice, void (*)(CUsbDrvDevice*)> closer(
                &backEnd(), [](CUsbDrvDevice* device) { device->close(); });
            found = examine(static_cast<uint8_t>(index));
        }
        if (found) {
            ++count;
            if (m_onFound) {
                m_onFound(*found);
            }
        }
    }
    return count;
}

std::optional<FoundDevice> COxUsbEnumDevice::examine(uint8_t index) {
    CUsbDrvDevice& device = backEnd();
    if (device.open(index) != kUsbSuccess || !device.isOpen()) {
        OX_USB_LOG(getLogWriter(), Error, "%s: Failed to open device.\n", kOrigin);
        return std::nullopt;
    }
    switch (device.productId) {
        case kProductWaitingForFirmware:
            if ((device.deviceRelease & 0xFF) != kIgnoredRelease) {
                loadFirmware();
            }
            return std::nullopt;
        case kProductDefault:
            loadFirmware();
            return std::nullopt;
        case kProductRunningFirmware:
            return readCamera(index);
        default:
            return std::nullopt;
    }
}

// The controller restarts with the firmware and is reported by a later enumeration.
void COxUsbEnumDevice::loadFirmware() {
    OX_USB_LOG(getLogWriter(), Debug, "%s: Downloading firmware\n", kOrigin);
    const std::string_view firmware = fx2_builtin_firmware();
    TextSource text(firmware);
    if (fx2_load_ram(&backEnd(), text) >= 0) {
        OX_USB_LOG(getLogWriter(), Debug, "%s: Firmware download successful(%d bytes)\n", kOrigin,
                   static_cast<int>(firmware.size()));
    }
}

std::optional<FoundDevice> COxUsbEnumDevice::readCamera(uint8_t index) {
    CUsbDrvDevice& device = backEnd();
    uint16_t firmwareVersion = 0;
    if (fx2_get_fw_version(&device, &firmwareVersion) != 0 || (device.deviceRelease & 0xFF) == kIgnoredRelease ||
        device.serialString() == nullptr) {
        return std::nullopt;
    }
    FoundDevice found;
    found.serial = usblog::narrow(device.serialString());
    found.vendorId = device.vendorId;
    found.productId = kProductRunningFirmware;
    found.deviceRelease = device.deviceRelease;
    found.firmwareVersion = firmwareVersion;
    found.driverKind = getDriverKind();
    usbDeviceMap().record(found.serial, index);

    const auto failed = [this](int line, int result) {
        OX_USB_LOG(getLogWriter(), Error, "%s(%d): Error during EEPROM access: %d\n", kOrigin, line, result);
    };

    uint8_t deviceId = kNoDeviceId;
    if (const int result = fx2_eeprom_area_access(&device, kAreaDeviceId, {&deviceId, 1}, false); result < 0) {
        failed(__LINE__, result);
    }
    found.deviceId = deviceId > kHighestDeviceId ? 0 : deviceId;

    // User data that could not be read must not pass for none: the next write would make that true.
    found.userData.assign(static_cast<size_t>(fx2_eeprom_area_size(kAreaUserData)) + 1, 0);
    int result = fx2_eeprom_area_valid(&device, kAreaUserData);
    if (result > 0) {
        result = fx2_eeprom_area_access(&device, kAreaUserData,
                                        std::span(found.userData).first(found.userData.size() - 1), false);
    }
    if (result < 0) {
        failed(__LINE__, result);
        OX_USB_LOG(getLogWriter(), Error, "%s: ERROR!!! Skipping device %s: its user data cannot be read.\n", kOrigin,
                   found.serial.c_str());
        return std::nullopt;
    }

    found.dataEntry.assign(static_cast<size_t>(fx2_eeprom_area_size(kAreaDataEntry)), 0);
    result = fx2_eeprom_area_valid(&device, kAreaDataEntry);
    if (result > 0) {
        result = fx2_eeprom_area_access(&device, kAreaDataEntry, found.dataEntry, false);
    }
    if (result < 0) {
        failed(__LINE__, result);
    }

    found.bootHeader.assign(static_cast<size_t>(fx2_eeprom_area_size(kAreaBootHeader)), 0);
    if (result = fx2_eeprom_area_access(&device, kAreaBootHeader, found.bootHeader, false); result < 0) {
        failed(__LINE__, result);
    }
    return found;
}

}  // namespace ox
