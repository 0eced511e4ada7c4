#include "fx2/Fx2.h"

#include <algorithm>
#include <cstring>

#include "foundation/Error.h"
#include "fx2/Fx2Debug.h"
#include "fx2/Fx2Requests.h"
#include "platform/os/Clock.h"

namespace ox {
namespace {

constexpr uint32_t kRequestTimeout_ms = 1000;
constexpr uint32_t kTargetDevice = 0;
constexpr uint32_t kRequestTypeVendor = 2;
constexpr uint32_t kEepromWriteDelay_ms = 10;
constexpr uint32_t kHeaderSettleDelay_ms = 100;
constexpr size_t kMaxBlockRead = 255;

struct Area {
    uint32_t offset;
    uint32_t size;
};

// In the order of EepromArea. The size probes are the scratch byte's offset plus a multiple of 8192, so that on a
// smaller chip, whose addresses wrap at its size, they land on the scratch byte.
constexpr Area kAreas[] = {
    {0, 8},       // boot header
    {7000, 512},  // user data
    {8130, 30},   // data entry
    {8189, 1},    // scratch byte of the size estimate
    {16381, 1},   // size probe for 16 KiB
    {24573, 1},   // size probe for 32 KiB
    {40957, 1},   // size probe for 64 KiB
    {8190, 1},    // size code
    {8191, 1},    // device ID
};
constexpr int kAreaCount = static_cast<int>(std::size(kAreas));

CUsbDrvEndPoint& fx2_setup(CUsbDrvDevice* device, uint8_t code, uint16_t value, uint16_t index) {
    CUsbDrvEndPoint& endPoint = fx2_ctrl_endpoint(device);
    endPoint.request = {kTargetDevice, kRequestTypeVendor, code, value, index};
    endPoint.timeout_ms = kRequestTimeout_ms;
    return endPoint;
}

}  // namespace

namespace fx2detail {

bool requestIn(CUsbDrvDevice* device, uint8_t code, uint16_t value, uint16_t index, std::span<uint8_t> data) {
    CUsbDrvEndPoint& endPoint = fx2_setup(device, code, value, index);
    auto length = static_cast<int32_t>(data.size());
    // A short answer is no answer: the bytes behind it would be taken for data.
    return endPoint.read(data.data(), length) == kUsbSuccess && length == static_cast<int32_t>(data.size());
}

bool requestOut(CUsbDrvDevice* device, uint8_t code, uint16_t value, uint16_t index, std::span<const uint8_t> data) {
    CUsbDrvEndPoint& endPoint = fx2_setup(device, code, value, index);
    auto length = static_cast<int32_t>(data.size());
    return endPoint.write(data.data(), length) == kUsbSuccess;
}

}  // namespace fx2detail

namespace {

using fx2detail::requestIn;
using fx2detail::requestOut;

uint16_t i2cValue(uint16_t address) {
    return static_cast<uint16_t>((address & 0xFE) << 7);
}

bool fitsAddressSpace(uint32_t offset, size_t length) {
    return offset <= kEepromAddressSpace && length <= kEepromAddressSpace - offset;
}

}  // namespace

CUsbDrvEndPoint& fx2_ctrl_endpoint(CUsbDrvDevice* device) {
    if (device == nullptr || device->controlEndPoint() == nullptr) {
        throw EEndpointInvalid();
    }
    return *device->controlEndPoint();
}

int fx2_ven_write(CUsbDrvDevice* device, const char* label, uint8_t request, uint16_t address,
                  std::span<const uint8_t> data) {
    if (!requestOut(device, request, address, 0, data)) {
        FX2_MESSAGE("%s(%d): ERR_USB_CTRL_WRT:%s.\n", label);
        return -1;
    }
    return 0;
}

int fx2_i2c_read(CUsbDrvDevice* device, uint16_t address, int32_t subAddress, std::span<uint8_t> data) {
    uint8_t code = kFx2I2cSubAddress8;
    uint16_t value = i2cValue(address);
    uint16_t index = 0;
    if ((address & kI2cSubAddress16Flag) != 0) {
        code = kFx2I2cSubAddress16;
        index = static_cast<uint16_t>(subAddress);
    } else if (subAddress == kNoSubAddress && data.size() > 1) {
        code = kFx2I2cReadBlock;
        index = static_cast<uint16_t>(data.size() | data.size() << 8);
    } else if (subAddress == kNoSubAddress) {
        code = kFx2I2cPlain;
    } else {
        value |= static_cast<uint8_t>(subAddress);
    }
    const bool expressible = code != kFx2I2cReadBlock || data.size() <= kMaxBlockRead;
    if (!expressible || !requestIn(device, code, value, index, data)) {
        FX2_MESSAGE("%s(%d): i2c read failed.\n");
        return -1;
    }
    return 0;
}

int fx2_i2c_write(CUsbDrvDevice* device, uint16_t address, int32_t subAddress, std::span<const uint8_t> data) {
    uint8_t code = kFx2I2cSubAddress8;
    uint16_t value = i2cValue(address);
    uint16_t index = 0;
    if ((address & kI2cSubAddress16Flag) != 0) {
        code = kFx2I2cSubAddress16;
        index = static_cast<uint16_t>(subAddress);
    } else if (subAddress == kNoSubAddress) {
        code = kFx2I2cPlain;
    } else {
        value |= static_cast<uint8_t>(subAddress);
    }
    if (!requestOut(device, code, value, index, data)) {
        FX2_MESSAGE("%s(%d): ERR_USB_CTRL_WRT failed.\n");
        return -1;
    }
    return 0;
}

int fx2_eep_read(CUsbDrvDevice* device, uint32_t offset, std::span<uint8_t> data) {
    if (!fitsAddressSpace(offset, data.size())) {
        return kFx2OutOfRange;
    }
    for (size_t i = 0; i < data.size(); ++i) {
        const auto cell = static_cast<int32_t>(offset + i);
        if (const int result = fx2_i2c_read(device, kEepromI2cAddress, cell, data.subspan(i, 1)); result != 0) {
            return result;
        }
    }
    return 0;
}

int fx2_eep_write(CUsbDrvDevice* device, uint32_t offset, std::span<const uint8_t> data, bool verifyOnly) {
    if (!fitsAddressSpace(offset, data.size())) {
        return kFx2OutOfRange;
    }
    if (!verifyOnly) {
        for (size_t done = 0; done < data.size();) {
            const uint32_t at = offset + static_cast<uint32_t>(done);
            const uint32_t pageEnd = (at & ~(kEepromPageSize - 1)) + kEepromPageSize;
            const size_t chunk = std::min<size_t>(pageEnd - at, data.size() - done);
            os::sleepMs(kEepromWriteDelay_ms);
            const int result =
                fx2_i2c_write(device, kEepromI2cAddress, static_cast<int32_t>(at), data.subspan(done, chunk));
            if (result != 0) {
                return result;
            }
            done += chunk;
        }
        os::sleepMs(kEepromWriteDelay_ms);
    }
    int errors = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        uint8_t cell = 0;
        const auto at = static_cast<uint32_t>(offset + i);
        if (const int result = fx2_i2c_read(device, kEepromI2cAddress, static_cast<int32_t>(at), {&cell, 1});
            result != 0) {
            return result;
        }
        if (cell != data[i] && errors++ < 2) {
            FX2_MESSAGE("%s(%d): Verify error 0x%08x wrote:0x%02x read back:0x%02x.\n", at, data[i], cell);
        }
    }
    if (errors != 0) {
        FX2_MESSAGE("%s(%d): Written %d bytes, %d verify errors.\n", static_cast<int>(data.size()), errors);
        return kFx2VerifyFailed;
    }
    return 0;
}

int fx2_eeprom_area_size(int area) {
    return area >= 0 && area < kAreaCount ? static_cast<int>(kAreas[area].size) : 0;
}

int fx2_eeprom_area_offset(int area) {
    return area >= 0 && area < kAreaCount ? static_cast<int>(kAreas[area].offset) : -1;
}

int fx2_eeprom_area_access(CUsbDrvDevice* device, int area, std::span<uint8_t> data, bool write) {
    if (area < 0 || area >= kAreaCount) {
        return kFx2BadArea;
    }
    if (data.size() > kAreas[area].size) {
        return kFx2AreaTooSmall;
    }
    if (device == nullptr) {
        return kFx2NoDevice;
    }
    return write ? fx2_eep_write(device, kAreas[area].offset, data, false)
                 : fx2_eep_read(device, kAreas[area].offset, data);
}

int fx2_eeprom_area_valid(CUsbDrvDevice* device, int area) {
    if (area < 0 || area >= kAreaCount) {
        return kFx2BadArea;
    }
    if (device == nullptr) {
        return kFx2NoDevice;
    }
    if (area == kAreaUserData) {
        uint8_t head[4] = {};
        if (const int result = fx2_eep_read(device, kAreas[area].offset, head); result != 0) {
            return result;
        }
        const uint32_t magic = head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24;
        return std::ranges::find(kUserDataMagic, magic) != std::end(kUserDataMagic) ? 1 : 0;
    }
    if (area == kAreaDataEntry) {
        uint8_t head[2] = {};
        if (const int result = fx2_eep_read(device, kAreas[area].offset, head); result != 0) {
            return result;
        }
        return std::ranges::equal(head, kDataEntryMarker) ? 1 : 0;
    }
    return 1;
}

int fx2_set_port(CUsbDrvDevice* device, int port, uint8_t mask, uint8_t level, uint32_t sleep_ms) {
    int result = 0;
    if (!requestOut(device, kFx2Port, static_cast<uint16_t>(level << 8), mask)) {
        FX2_MESSAGE("%s(%d): ERR_USB_CTRL_WRT: Port write %d.\n", port);
        result = -1;
    }
    os::sleepMs(sleep_ms);
    return result;
}

int fx2_get_port(CUsbDrvDevice* device, int, uint8_t* value) {
    if (!requestIn(device, kFx2Port, 0, 0, {value, 1})) {
        *value = 0;
        return -1;
    }
    return 0;
}

int fx2_set_trigger(CUsbDrvDevice* device, int) {
    if (!requestOut(device, kFx2Trigger, 0, 0)) {
        FX2_MESSAGE("%s(%d): ERR_USB_CTRL_WRT.\n");
        return -1;
    }
    return 0;
}

int fx2_ctrl(CUsbDrvDevice* device, uint32_t operation, uint32_t) {
    if (operation > 1) {
        return 0;
    }
    if (!requestOut(device, operation == 0 ? kFx2ResetImageFifo : kFx2ResetCcdFifo, 0, 0)) {
        FX2_MESSAGE("%s(%d): ERR_USB_CTRL_WRT.\n");
        return -1;
    }
    return 0;
}

int fx2_set_pwr(CUsbDrvDevice* device, uint32_t on) {
    if (device == nullptr) {
        return -1;
    }
    return requestOut(device, on != 0 ? kFx2PowerOn : kFx2PowerOff, 0, 0) ? 0 : -1;
}

int fx2_get_fw_version(CUsbDrvDevice* device, uint16_t* version) {
    uint8_t bytes[2] = {};
    if (device == nullptr || !requestIn(device, kFx2FirmwareVersion, 0, 0, bytes)) {
        *version = 0;
        return -1;
    }
    *version = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return 0;
}

int fx2_i2c_geterr(CUsbDrvDevice* device, uint32_t* code) {
    uint8_t byte = 0;
    if (device == nullptr || !requestIn(device, kFx2I2cError, 0, 0, {&byte, 1})) {
        *code = 0;
        return -1;
    }
    *code = byte;
    return 0;
}

int fx2_read_counter16(CUsbDrvDevice* device, uint16_t* counter) {
    uint8_t bytes[2] = {};
    if (device == nullptr || !requestIn(device, kFx2Counter16, 0, 0, bytes)) {
        *counter = 0xFFFF;
        return -1;
    }
    *counter = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return 0;
}

int fx2_get_pwr_info(CUsbDrvDevice* device, int32_t* first, int32_t* second) {
    uint8_t bytes[2] = {};
    if (device == nullptr || !requestIn(device, kFx2PowerInfo, 0, 0, bytes)) {
        *first = *second = -2;
        return -1;
    }
    *first = bytes[0];
    *second = bytes[1];
    return 0;
}

int fx2_set_serial_and_type(CUsbDrvDevice* device, const char* serial, uint32_t deviceType, bool verifyOnly) {
    const uint8_t header[8] = {kBootIdentifiers,
                               static_cast<uint8_t>(kVendorId),
                               static_cast<uint8_t>(kVendorId >> 8),
                               static_cast<uint8_t>(kProductWaitingForFirmware),
                               static_cast<uint8_t>(kProductWaitingForFirmware >> 8),
                               static_cast<uint8_t>(deviceType),
                               static_cast<uint8_t>(deviceType >> 8),
                               0};
    FX2_MESSAGE("%s(%d): Writing c0 load header.\n");
    if (!verifyOnly) {
        if (const int result = fx2_eep_write(device, 0, header, false); result != 0) {
            FX2_MESSAGE("%s(%d): Error %d writing Device Header.\n", result);
            return -1;
        }
    }
    os::sleepMs(kHeaderSettleDelay_ms);
    char number[kEepromSerialSize + 1] = {};
    std::strncpy(number, serial != nullptr ? serial : "", kEepromSerialSize);
    FX2_MESSAGE("%s(%d): Writing serial number %s.\n", number);
    const std::span<const uint8_t> field(reinterpret_cast<const uint8_t*>(number), kEepromSerialSize);
    if (const int result = fx2_eep_write(device, kEepromSerialOffset, field, verifyOnly); result != 0) {
        FX2_MESSAGE("%s(%d): Error %d writing Device Serial Number.\n", result);
        return -2;
    }
    return 0;
}

}  // namespace ox
