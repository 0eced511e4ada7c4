#include "usb/OxUsb.h"

#include <algorithm>
#include <utility>

#include "fx2/CyUsbDrvDevice.h"
#include "fx2/Fx2.h"
#include "fx2/Fx2Firmware.h"
#include "fx2/Oxu2UsbDrvDevice.h"
#include "usb/DeviceEventWindow.h"
#include "usb/DeviceMap.h"
#include "usb/OxUsbAccess.h"
#include "usb/UsbLog.h"

namespace ox {
namespace {

constexpr uint32_t kHookReason = 0;
constexpr int kDefaultEepromSize = 8192;
constexpr int kEepromSizes[] = {8192, 16384, 32768, 65536};  // by size code
constexpr int kSizeProbes[] = {kAreaSizeProbe16K, kAreaSizeProbe32K, kAreaSizeProbe64K};
constexpr uint32_t kSubAddress8Limit = 0xFF;

bool isEeprom(uint32_t address) {
    return (address & 0xFE) == kEepromAddress;
}

void* asPointer(os::DeviceHandle handle) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
}

}  // namespace

int CIDrvOxUsb::DeviceOpenHook(uint32_t reason, uint32_t firmwareVersion) {
    DebugPrintf("%s(reason=%d): FWVersion=%d\n", "ox::CIDrvOxUsb::DeviceOpenHook", reason, firmwareVersion);
    return 0;
}

int CIDrvOxUsb::DeviceRemoveHook(uint32_t reason) {
    DebugPrintf("%s: reason=%d\n", "ox::CIDrvOxUsb::DeviceRemoveHook", reason);
    return 0;
}

COxUsb::COxUsb(DriverKind driverKind, LogMsgWriter* logWriter, CIDrvOxUsb* events, std::string deviceName,
               uint32_t threadTimeout_ms)
    : m_driverKind(driverKind),
      m_log(logWriter),
      m_deviceName(std::move(deviceName)),
      m_threadTimeout_ms(threadTimeout_ms),
      m_events(events != nullptr ? *events : m_defaultEvents) {}

COxUsb::~COxUsb() {
    OX_USB_LOG(m_log, Debug, "%s: Ending PnP thread TID=%zu (timeout: %u)\n", "ox::COxUsb::~COxUsb",
               m_window ? m_window->threadNumber() : 0, m_threadTimeout_ms);
    stopDeviceEvents();
}

void COxUsb::stopDeviceEvents() {
    if (m_window) {
        m_window->stop();
    }
}

int COxUsb::init() {
    const std::lock_guard state(m_stateLock);
    if (!m_window) {
        m_window = std::make_unique<DeviceEventWindow>(*this, m_threadTimeout_ms);
    }
    const std::lock_guard lock(m_lock);
    int result = 0;
    if (m_device) {
        OX_USB_LOG(m_log, Debug, "%s: USB device already created!\n", "ox::COxUsb::init");
    } else {
        OX_USB_LOG(m_log, Debug, "%s: Creating new USB device!\n", "ox::COxUsb::init");
        if (m_driverKind == DriverKind::Own) {
            m_device = std::make_unique<COxu2UsbDrvDevice>(m_window->window());
        } else {
            m_device = std::make_unique<CCyUsbDrvDevice>(m_window->window());
        }
        m_device->close();
        result = -1;
    }
    OX_USB_LOG(m_log, Debug, "%s: USBDevice count:%d Handle=0x%p\n", "ox::COxUsb::init", m_device->deviceCount(),
               asPointer(m_device->handle()));
    return result;
}

int COxUsb::open() {
    constexpr char kOrigin[] = "ox::COxUsb::open";
    const std::lock_guard state(m_stateLock);
    if (!m_device) {
        init();
    }
    uint32_t firmwareVersion = 0;
    {
        const std::lock_guard lock(m_lock);
        if (!m_device) {
            OX_USB_LOG(m_log, Error, "%s: Cannot init USBDevice\n", kOrigin);
            return kNoBackEnd;
        }
        if (m_device->isOpen()) {
            return kAlreadyOpen;
        }
        const std::optional<int> index = usbDeviceMap().find(m_deviceName);
        if (!index) {
            OX_USB_LOG(m_log, Error, "%s: Device %s can't be found in device map.\n", kOrigin, m_deviceName.c_str());
            return kUnknownSerial;
        }
        if (const uint32_t result = openCamera(static_cast<uint8_t>(*index)); result != kUsbSuccess) {
            OX_USB_LOG(m_log, Error, "%s: Failed to open device '%s'. USB result: %d\n", kOrigin, m_deviceName.c_str(),
                       result);
            return kOpenFailed;
        }
        OX_USB_LOG(m_log, Debug, "%s: Successful VID=0x%x PID=0x%x Handle=0x%p\n", kOrigin, m_device->vendorId,
                   m_device->productId, asPointer(m_device->handle()));
        ++m_opening;
        m_open = true;
        uint16_t version = 0;
        fx2_get_fw_version(m_device.get(), &version);
        firmwareVersion = version;
        m_firmwareVersion = firmwareVersion;
        if (firmwareVersion >= kFirmwarePowerInfo) {
            int32_t first = -1;
            int32_t second = -1;
            fx2_get_pwr_info(m_device.get(), &first, &second);
            OX_USB_LOG(m_log, Debug, "%s: USBDevice power info %d %d\n", kOrigin, first, second);
        }
    }
    return m_events.DeviceOpenHook(kHookReason, firmwareVersion);
}

// The map's index may be stale: another camera may have taken it since. Only the camera with our serial number will
// do, wherever it is now.
uint32_t COxUsb::openCamera(uint8_t recordedIndex) {
    const auto isOurs = [this] { return usblog::narrow(m_device->serialString()) == m_deviceName; };
    uint32_t result = m_device->open(recordedIndex);
    if (result == kUsbSuccess && isOurs()) {
        return kUsbSuccess;
    }
    m_device->close();
    const uint8_t count = m_device->deviceCount();
    for (uint8_t index = 0; index < count; ++index) {
        if (index != recordedIndex && m_device->open(index) == kUsbSuccess) {
            if (isOurs()) {
                OX_USB_LOG(m_log, Warning, "%s: WARNING!!! Device %s found at index %d instead of %d.\n",
                           "ox::COxUsb::open", m_deviceName.c_str(), index, recordedIndex);
                return kUsbSuccess;
            }
            m_device->close();
        }
    }
    return result != kUsbSuccess ? result : kUsbNotOpened;
}

int COxUsb::close() {
    return closeCamera(false);
}

int COxUsb::closeCamera(bool removed) {
    const std::lock_guard state(m_stateLock);
    Access device(*this);
    OX_USB_LOG(m_log, Debug, "%s: Serial: %s\n", "ox::COxUsb::close", usblog::narrow(device->serialString()).c_str());
    if (removed) {
        m_removedOpening = m_opening;
    }
    m_open = false;
    return static_cast<int>(device->close());
}

int COxUsb::enable(bool enabled) {
    const std::lock_guard state(m_stateLock);
    if (m_enabled == enabled) {
        return kAlreadyInState;
    }
    m_enabled = enabled;
    return enabled ? open() : close();
}

int COxUsb::getTransferHeaderSize() const {
    return m_driverKind == DriverKind::Own ? 0 : CCyUsbDrvDevice::kTransferHeaderSize;
}

bool COxUsb::holdsHandle(os::DeviceHandle handle) {
    const std::lock_guard lock(m_lock);
    return m_device && m_device->isOpen() && m_device->handle() == handle;
}

int COxUsb::closeIfOwnerAgrees(bool removed) {
    const std::lock_guard state(m_stateLock);
    {
        const std::lock_guard lock(m_lock);
        if (!m_device || !m_device->isOpen()) {
            return 0;
        }
    }
    if (m_events.DeviceRemoveHook(kHookReason) == 0) {
        closeCamera(removed);
    }
    return 0;
}

int COxUsb::PnPCloseEvent(os::DeviceHandle handle) {
    const std::lock_guard state(m_stateLock);
    return holdsHandle(handle) ? closeIfOwnerAgrees(true) : 0;
}

int COxUsb::PnPArrivalEvent(const std::string& path) {
    const std::lock_guard state(m_stateLock);
    return m_enabled && path.find(m_deviceName) != std::string::npos ? open() : 0;
}

int COxUsb::PnPRemovalEvent(const std::string&) {
    return 0;
}

int COxUsb::PowerEvent(bool resume) {
    const std::lock_guard state(m_stateLock);
    if (!resume) {
        const int result = closeIfOwnerAgrees(false);
        const std::lock_guard lock(m_lock);
        m_keptThroughSleep = m_device && m_device->isOpen();
        return result;
    }
    // A device that is open although its owner did not keep it was opened after the suspend had been announced. It
    // slept and lost its power all the same, so it is closed and opened again, as if it had been closed for the
    // suspend: otherwise its owner would go on with a camera whose FPGA and sensor are blank.
    if (!std::exchange(m_keptThroughSleep, false)) {
        closeIfOwnerAgrees(false);
    }
    return m_enabled ? open() : 0;
}

uint32_t COxUsb::i2c_do_geterr(CUsbDrvDevice& device) {
    if (getFirmwareRevision() < kFirmwareI2cError) {
        OX_USB_LOG(m_log, Error, "%s: This operation requires a firmware update!\n", "ox::COxUsb::i2c_do_geterr");
        return 0;
    }
    uint32_t code = 0;
    if (fx2_i2c_geterr(&device, &code) != 0) {
        throw EI2CAccessFailed("Failed to get I2C error");
    }
    return code;
}

void COxUsb::i2c_read(uint32_t address, uint32_t subAddress, std::span<uint8_t> data) {
    Access device(*this);
    if (fx2_i2c_read(&device.device(), static_cast<uint16_t>(address), static_cast<int32_t>(subAddress), data) != 0) {
        throw EI2CAccessFailed(usblog::format("I2C read error(addr: 0x%08x, subaddr: 0x%08x, %d bytes)", address,
                                              subAddress, static_cast<int>(data.size())));
    }
}

void COxUsb::i2c_write(uint32_t address, uint32_t subAddress, std::span<const uint8_t> data) {
    Access device(*this);
    if (fx2_i2c_write(&device.device(), static_cast<uint16_t>(address), static_cast<int32_t>(subAddress), data) != 0) {
        throw EI2CAccessFailed(usblog::format("I2C write error(addr: 0x%08x, subaddr: 0x%08x, %d bytes)", address,
                                              subAddress, static_cast<int>(data.size())));
    }
}

void COxUsb::checkSubAddress(CUsbDrvDevice& device, uint32_t address, uint32_t subAddress, int width, size_t length,
                             bool write) {
    const char* verb = write ? "write to" : "read from";
    const uint64_t last = uint64_t{subAddress} + std::max<size_t>(length, 1) - 1;
    if (isEeprom(address)) {
        if (width != 16) {
            throw EI2CSubAddressOutOfBounds(usblog::format(
                "I2C sub-address is out of bounds. Attempt to %s a 16 bit I2C device width an 8 bit sub-address",
                write ? "write to" : "read from"));
        }
        // Past its end the chip would wrap onto its boot header.
        const auto size = static_cast<uint64_t>(eepromSize(device));
        if (last >= size) {
            throw EI2CSubAddressOutOfBounds(usblog::format(
                "I2C sub-address is out of bounds. Attempt to %s 0x%.4x to 0x%.4llx, while the EEPROM ends at "
                "0x%.4llx",
                verb, subAddress, static_cast<unsigned long long>(last), static_cast<unsigned long long>(size - 1)));
        }
    } else if (width == 8 && last > kSubAddress8Limit) {
        throw EI2CSubAddressOutOfBounds(
            usblog::format("I2C sub-address is out of bounds. Attempt to %s 0x%.4x to 0x%.4llx, while in 8 bit "
                           "sub-address mode the largest possible sub-address is 0x00FF)",
                           write ? "write from" : "read from", subAddress, static_cast<unsigned long long>(last)));
    }
}

uint32_t COxUsb::i2c_read_sub(uint32_t address, uint32_t subAddress, int width, std::span<uint8_t> data) {
    Access access(*this);
    CUsbDrvDevice& device = access.device();
    i2c_do_geterr(device);
    checkSubAddress(device, address, subAddress, width, data.size(), false);
    const auto plain = static_cast<uint16_t>(address);
    bool subAddressFailed = false;
    bool readFailed = false;
    if (isEeprom(address)) {
        readFailed = fx2_eep_read(&device, subAddress, data) != 0;
    } else if (width == 0) {
        readFailed = fx2_i2c_read(&device, plain, ox::kNoSubAddress, data) != 0;
    } else if (width == 8) {
        const auto byte = static_cast<uint8_t>(subAddress);
        subAddressFailed = fx2_i2c_write(&device, plain, ox::kNoSubAddress, {&byte, 1}) != 0;
        readFailed = !subAddressFailed && fx2_i2c_read(&device, plain, ox::kNoSubAddress, data) != 0;
    } else if (width == 16) {
        // Each byte from the next sub-address.
        for (size_t i = 0; i < data.size(); ++i) {
            const auto cell = static_cast<int32_t>((subAddress + i) & 0xFFFF);
            readFailed |= fx2_i2c_read(&device, plain | kI2cSubAddress16Flag, cell, data.subspan(i, 1)) != 0;
        }
    }
    const uint32_t status = i2c_do_geterr(device);
    if (subAddressFailed || readFailed) {
        throw EI2CAccessFailed(
            usblog::format("I2C read error(status: %d, addr: 0x%08x, sub-addr: 0x%08x, sub-addr width: %d, %d bytes)%s",
                           status, address, subAddress, width, static_cast<int>(data.size()),
                           subAddressFailed ? "(failed to set sub-address)" : ""));
    }
    return status;
}

uint32_t COxUsb::i2c_write_sub(uint32_t address, uint32_t subAddress, int width, std::span<const uint8_t> data) {
    Access access(*this);
    CUsbDrvDevice& device = access.device();
    i2c_do_geterr(device);
    checkSubAddress(device, address, subAddress, width, data.size(), true);
    const auto plain = static_cast<uint16_t>(address);
    bool failed = false;
    if (isEeprom(address)) {
        failed = fx2_eep_write(&device, subAddress, data, false) != 0;
    } else if (width == 0) {
        failed = fx2_i2c_write(&device, plain, ox::kNoSubAddress, data) != 0;
    } else if (width == 8) {
        failed = fx2_i2c_write(&device, plain, static_cast<int32_t>(subAddress), data) != 0;
    } else if (width == 16) {
        failed = fx2_i2c_write(&device, plain | kI2cSubAddress16Flag, static_cast<int32_t>(subAddress), data) != 0;
    }
    const uint32_t status = i2c_do_geterr(device);
    if (failed) {
        throw EI2CAccessFailed(
            usblog::format("I2C write error(status: %d, addr: 0x%08x, sub-addr: 0x%08x, sub-addr width: %d, %d bytes)",
                           status, address, subAddress, width, static_cast<int>(data.size())));
    }
    return status;
}

uint32_t COxUsb::i2c_geterr() {
    Access device(*this);
    return i2c_do_geterr(device.device());
}

int COxUsb::get_devid(uint8_t& deviceId) {
    Access device(*this);
    return fx2_eeprom_area_access(&device.device(), kAreaDeviceId, {&deviceId, 1}, false);
}

int COxUsb::set_devid(uint8_t deviceId) {
    Access device(*this);
    return fx2_eeprom_area_access(&device.device(), kAreaDeviceId, {&deviceId, 1}, true);
}

int COxUsb::read_counter16() {
    if (getFirmwareVersion() < kFirmwareCounter16) {
        return -1;
    }
    Access device(*this);
    uint16_t counter = 0;
    const int result = fx2_read_counter16(&device.device(), &counter);
    return result < 0 ? result : counter;
}

void COxUsb::fpga_load(std::span<const uint8_t> bitFile, uint32_t option) {
    constexpr char kOrigin[] = "ox::COxUsb::fpga_load";
    Access device(*this);
    const auto selectInterface = [&](uint8_t alternateSetting) {
        if (const uint32_t result = device->setAltIntfc(alternateSetting, 1); result != kUsbSuccess) {
            throw EGeneralUSBDeviceError(
                usblog::format("%s: CUsbDrvDevice::setAltIntfc call failed(USB result: %d", kOrigin, result));
        }
    };
    selectInterface(0);
    if (const int result = fx2_fpga_load(&device.device(), bitFile, option); result != 0) {
        throw EGeneralFX2Failure(usblog::format("%s: fx2_fpga_load call failed(function result: %d)", kOrigin, result));
    }
    if (getFirmwareVersion() >= kFirmwareAltInterface) {
        OX_USB_LOG(m_log, Debug, "%s: New firmware version greater or equal %d(%d).\n", kOrigin, kFirmwareAltInterface,
                   getFirmwareVersion());
        selectInterface(1);
    }
}

void COxUsb::reset_fifo() {
    Access device(*this);
    if (fx2_ctrl(&device.device(), 0) != 0) {
        throw EResettingFIFOFailed();
    }
}

void COxUsb::reset_ccd_fifo() {
    Access device(*this);
    OX_USB_LOG(m_log, Debug, "%s\n", "ox::COxUsb::reset_ccd_fifo");
    if (fx2_ctrl(&device.device(), 1) != 0) {
        throw EResettingFIFOFailed();
    }
}

void COxUsb::ctrl(uint32_t operation, uint32_t argument) {
    constexpr char kOrigin[] = "ox::COxUsb::ctrl";
    Access device(*this);
    OX_USB_LOG(m_log, Debug, "%s\n", kOrigin);
    if (fx2_ctrl(&device.device(), operation, argument) != 0) {
        throw EGeneralFX2Failure(std::string(kOrigin) + ": fx2_ctrl call failed");
    }
}

void COxUsb::set_pwr(bool on) {
    constexpr char kOrigin[] = "ox::COxUsb::set_pwr";
    Access device(*this);
    if (getFirmwareRevision() < kFirmwarePower) {
        OX_USB_LOG(m_log, Error,
                   "%s: This operation requires a firmware update! Min version: %d, current version: %d.\n", kOrigin,
                   kFirmwarePower, getFirmwareVersion());
        return;
    }
    if (fx2_set_pwr(&device.device(), on ? 1 : 0) != 0) {
        throw EGeneralFX2Failure(std::string(kOrigin) + ": fx2_set_pwr call failed");
    }
}

void COxUsb::setAltIntfc(uint8_t alternateSetting, uint8_t reinitialise) {
    Access device(*this);
    if (getFirmwareVersion() >= kFirmwareAltInterface &&
        device->setAltIntfc(alternateSetting, reinitialise) != kUsbSuccess) {
        throw EGeneralUSBDeviceError("ox::COxUsb::setAltIntfc: call failed");
    }
}

int COxUsb::loadFirmwareHexEep(const std::string& fileName, bool verifyOnly) {
    Access device(*this);
    OX_USB_LOG(m_log, Debug, "%s(%s)\n", "ox::COxUsb::loadFirmwareHexEep", fileName.c_str());
    TextSource firmware(fx2_builtin_firmware());
    return fx2_load_eeprom(&device.device(), firmware, "fx2", 0, verifyOnly);
}

int COxUsb::setSerialAndType(const std::string& serial, uint32_t deviceType) {
    Access device(*this);
    OX_USB_LOG(m_log, Debug, "%s(%s,%x)\n", "ox::COxUsb::setSerialAndType", serial.c_str(), deviceType);
    return fx2_set_serial_and_type(&device.device(), serial.c_str(), deviceType, false);
}

int COxUsb::get_user_data(std::span<uint8_t> data) {
    Access device(*this);
    OX_USB_LOG(m_log, Debug, "%s(%p, %d)\n", "ox::COxUsb::get_user_data", static_cast<void*>(data.data()),
               static_cast<int>(data.size()));
    return fx2_eeprom_area_access(&device.device(), kAreaUserData, data, false);
}

int COxUsb::set_user_data(std::span<const uint8_t> data) {
    Access device(*this);
    OX_USB_LOG(m_log, Debug, "%s(%p, %d)\n", "ox::COxUsb::set_user_data", static_cast<const void*>(data.data()),
               static_cast<int>(data.size()));
    // The area routine writes only what it is given; it takes a mutable span for both directions.
    return fx2_eeprom_area_access(&device.device(), kAreaUserData, {const_cast<uint8_t*>(data.data()), data.size()},
                                  true);
}

int COxUsb::get_eeprom_data_size() const {
    return fx2_eeprom_area_size(kAreaDataEntry);
}

int COxUsb::write_eeprom(uint32_t offset, uint32_t size, std::span<const uint8_t> data) {
    Access device(*this);
    if (offset != static_cast<uint32_t>(fx2_eeprom_area_offset(kAreaDataEntry))) {
        return kWrongOffset;
    }
    if (size != static_cast<uint32_t>(fx2_eeprom_area_size(kAreaDataEntry))) {
        return kWrongSize;
    }
    return fx2_eeprom_area_access(&device.device(), kAreaDataEntry, {const_cast<uint8_t*>(data.data()), data.size()},
                                  true);
}

int COxUsb::get_eeprom_size() {
    Access device(*this);
    return eepromSize(device.device());
}

int COxUsb::eepromSize(CUsbDrvDevice& device) {
    constexpr char kOrigin[] = "ox::COxUsb::get_eeprom_size";
    uint8_t code = 0;
    if (const int result = fx2_eeprom_area_access(&device, kAreaSizeCode, {&code, 1}, false); result != 0) {
        OX_USB_LOG(m_log, Error, "%s(%d): Failed to read EEPROM size(%d).\n", kOrigin, __LINE__, result);
        return kDefaultEepromSize;
    }
    if (code < std::size(kEepromSizes)) {
        return kEepromSizes[code];
    }
    OX_USB_LOG(m_log, Information, "%s(%d): Trying to estimate EEPROM size.\n", kOrigin, __LINE__);
    bool failed = false;
    code = static_cast<uint8_t>(try_to_get_eeprom_size(device, failed));
    if (failed) {
        // A probe that could not be made proves nothing, so no code is stored: the next call estimates again.
        return kEepromSizes[code];
    }
    if (const int result = fx2_eeprom_area_access(&device, kAreaSizeCode, {&code, 1}, true); result != 0) {
        OX_USB_LOG(m_log, Error, "%s(%d): Failed to read EEPROM size(%d).\n", kOrigin, __LINE__, result);
        return kDefaultEepromSize;
    }
    return kEepromSizes[code];
}

int COxUsb::try_to_get_eeprom_size(CUsbDrvDevice& device, bool& failed) {
    int code = 0;
    for (const int probe : kSizeProbes) {
        if (!do_eeprom_bytes_differ(device, probe, failed)) {
            break;
        }
        ++code;
    }
    return code;
}

// Different bytes are different cells. Equal ones may be one cell that the probe's address wrapped onto, which a
// change of the scratch byte shows.
bool COxUsb::do_eeprom_bytes_differ(CUsbDrvDevice& device, int probeArea, bool& failed) {
    constexpr char kOrigin[] = "ox::COxUsb::do_eeprom_bytes_differ";
    const auto read = [&](int area, uint8_t& byte) {
        const int result = fx2_eeprom_area_access(&device, area, {&byte, 1}, false);
        if (result != 0) {
            OX_USB_LOG(m_log, Error, "%s(%d): Failed to read EEPROM size(%d).\n", kOrigin, __LINE__, result);
            failed = true;
        }
        return result == 0;
    };
    uint8_t scratch = 0;
    uint8_t probe = 0;
    if (!read(kAreaSizeScratch, scratch) || !read(probeArea, probe)) {
        return false;
    }
    if (scratch != probe) {
        return true;
    }
    uint8_t complement = static_cast<uint8_t>(~scratch);
    if (const int result = fx2_eeprom_area_access(&device, kAreaSizeScratch, {&complement, 1}, true); result != 0) {
        OX_USB_LOG(m_log, Error, "%s(%d): Failed to write to EEPROM(%d).\n", kOrigin, __LINE__, result);
        failed = true;
        return false;
    }
    return read(kAreaSizeScratch, scratch) && read(probeArea, probe) && scratch != probe;
}

}  // namespace ox
