// The controller routines: the vendor requests of the camera's USB controller, its I2C transfers and the
// configuration EEPROM. They keep no state and hold no lock, so the caller serialises all requests to one device.
// They return 0 or a negative value and write their messages to the debug output; only a device without a control
// endpoint throws (EEndpointInvalid).
#pragma once

#include <cstdint>
#include <span>

#include "fx2/UsbDrvDevice.h"

namespace ox {

// The controller firmware's vendor requests.
enum Fx2Request : uint8_t {
    kFx2WriteMemory = 0xA0,
    kFx2I2cSubAddress8 = 0xB0,
    kFx2I2cPlain = 0xB1,  // reads at most one byte
    kFx2Port = 0xB2,
    kFx2Trigger = 0xB3,
    kFx2ResetImageFifo = 0xB5,
    kFx2ResetCcdFifo = 0xB6,
    kFx2FirmwareVersion = 0xB7,
    kFx2I2cSubAddress16 = 0xB8,
    kFx2Counter16 = 0xB9,
    kFx2I2cError = 0xBA,
    kFx2PowerOff = 0xBB,
    kFx2PowerOn = 0xBC,
    kFx2PowerInfo = 0xBD,
    kFx2I2cReadBlock = 0xBF,  // reads 2 to 255 bytes
};

// An I2C address argument: the 8-bit bus address, and this flag for a 16-bit sub-address.
constexpr uint16_t kI2cSubAddress16Flag = 0x1000;
// A sub-address argument that sends none.
constexpr int32_t kNoSubAddress = -1;

// Firmware versions from which requests are known. The flagged ones compare the low 14 bits only.
constexpr uint16_t kFirmwareRevisionMask = 0x3FFF;
constexpr uint16_t kFirmwareAltInterface = 32;
constexpr uint16_t kFirmwareCounter16 = 34;
constexpr uint16_t kFirmwareI2cError = 36;  // revision
constexpr uint16_t kFirmwarePower = 39;     // revision
constexpr uint16_t kFirmwarePowerInfo = 42;

// The port byte's bit that says the FPGA is configured, and the pin that restarts its configuration.
constexpr uint8_t kPortFpgaDone = 0x20;
constexpr uint8_t kPortFpgaProgram = 0x01;

// The configuration EEPROM.
constexpr uint16_t kEepromAddress = 0xA2;
constexpr uint16_t kEepromI2cAddress = kEepromAddress | kI2cSubAddress16Flag;
constexpr uint32_t kEepromPageSize = 32;
constexpr uint32_t kEepromAddressSpace = 65536;  // no transfer ends above
constexpr uint32_t kEepromSerialOffset = 8160;
constexpr uint32_t kEepromSerialSize = 12;

enum EepromArea : int {
    kAreaBootHeader = 0,
    kAreaUserData = 1,
    kAreaDataEntry = 2,
    kAreaSizeScratch = 3,
    kAreaSizeProbe16K = 4,
    kAreaSizeProbe32K = 5,
    kAreaSizeProbe64K = 6,
    kAreaSizeCode = 7,
    kAreaDeviceId = 8,
};

// First bytes that mark valid contents of an area.
constexpr uint32_t kUserDataMagic[] = {0xC2324242, 0x029A0002};
constexpr uint8_t kDataEntryMarker[] = {0xF0, 0xCA};

// The C0 header: the controller enumerates with these identifiers and waits for firmware.
constexpr uint8_t kBootIdentifiers = 0xC0;
constexpr uint8_t kBootFirmware = 0xC2;
constexpr uint16_t kProductWaitingForFirmware = 0x0101;
constexpr uint16_t kProductDefault = 0x8613;  // a controller that boots with nothing
constexpr uint16_t kProductRunningFirmware = 0x0103;
constexpr uint16_t kVendorId = OX_USB_VENDOR_ID;

// Results besides 0 and -1.
constexpr int kFx2BadArea = -1;
constexpr int kFx2AreaTooSmall = -2;
constexpr int kFx2NoDevice = -3;
constexpr int kFx2VerifyFailed = -9;
constexpr int kFx2OutOfRange = -5;  // a range past the EEPROM's address space

// The control endpoint; throws EEndpointInvalid for a null device or one without it.
CUsbDrvEndPoint& fx2_ctrl_endpoint(CUsbDrvDevice* device);

int fx2_ven_write(CUsbDrvDevice* device, const char* label, uint8_t request, uint16_t address,
                  std::span<const uint8_t> data);
int fx2_i2c_read(CUsbDrvDevice* device, uint16_t address, int32_t subAddress, std::span<uint8_t> data);
int fx2_i2c_write(CUsbDrvDevice* device, uint16_t address, int32_t subAddress, std::span<const uint8_t> data);

// One byte at a time. A range past the address space is refused with kFx2OutOfRange.
int fx2_eep_read(CUsbDrvDevice* device, uint32_t offset, std::span<uint8_t> data);
// Page by page, then read back; verify-only only reads back.
int fx2_eep_write(CUsbDrvDevice* device, uint32_t offset, std::span<const uint8_t> data, bool verifyOnly);

int fx2_eeprom_area_size(int area);
int fx2_eeprom_area_offset(int area);
// Reads or writes the first data.size() bytes of the area; writes are read back.
int fx2_eeprom_area_access(CUsbDrvDevice* device, int area, std::span<uint8_t> data, bool write);
int fx2_eeprom_area_valid(CUsbDrvDevice* device, int area);

int fx2_set_port(CUsbDrvDevice* device, int port, uint8_t mask, uint8_t level, uint32_t sleep_ms);
int fx2_get_port(CUsbDrvDevice* device, int port, uint8_t* value);
int fx2_set_trigger(CUsbDrvDevice* device, int unused = 0);
int fx2_ctrl(CUsbDrvDevice* device, uint32_t operation, uint32_t unused = 0);  // 0 image FIFO, 1 CCD FIFO
int fx2_set_pwr(CUsbDrvDevice* device, uint32_t on);                           // 0 off, 1 on
int fx2_get_fw_version(CUsbDrvDevice* device, uint16_t* version);
int fx2_i2c_geterr(CUsbDrvDevice* device, uint32_t* code);
int fx2_read_counter16(CUsbDrvDevice* device, uint16_t* counter);
int fx2_get_pwr_info(CUsbDrvDevice* device, int32_t* first, int32_t* second);
// Writes the C0 header for this device type and the serial number; -1 if the header failed, -2 the serial.
int fx2_set_serial_and_type(CUsbDrvDevice* device, const char* serial, uint32_t deviceType, bool verifyOnly);

}  // namespace ox
