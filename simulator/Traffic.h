// What a simulated camera records of each USB transfer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/usbdriver/Transfer.h"

namespace ox::sim {

enum class TransferKind { ControlIn, ControlOut, BulkIn, BulkOut, Descriptor, AbortPipe, ResetPipe };

// The vendor requests of the controller. All but the first need its firmware.
enum Request : uint8_t {
    kWriteMemory = 0xA0,
    kI2cSubAddress8 = 0xB0,
    kI2cPlain = 0xB1,
    kPort = 0xB2,
    kTrigger = 0xB3,
    kResetImageFifo = 0xB5,
    kResetCcdFifo = 0xB6,
    kFirmwareVersion = 0xB7,
    kI2cSubAddress16 = 0xB8,
    kRetransmitCounter = 0xB9,
    kI2cError = 0xBA,
    kPowerOff = 0xBB,
    kPowerOn = 0xBC,
    kPowerInfo = 0xBD,
    kI2cReadBlock = 0xBF,
};

constexpr uint8_t kEepromAddress = 0xA2;

struct Transfer {
    TransferKind kind = TransferKind::ControlOut;
    uint8_t request = 0;  // control transfers only
    uint16_t value = 0;   // for a descriptor: 0x0100 the device's, 0x0300 + index a string
    uint16_t index = 0;
    uint32_t length = 0;  // bytes asked for
    uint32_t moved = 0;
    usbdriver::Error status = usbdriver::Error::None;
    std::vector<uint8_t> data{};  // control transfers only

    bool isControl() const { return kind == TransferKind::ControlIn || kind == TransferKind::ControlOut; }
    bool isI2c() const;
    // The 8-bit bus address, with bit 0 clear. Only for I2C transfers.
    uint8_t i2cAddress() const { return static_cast<uint8_t>((value >> 8) << 1); }
};

// One line without a line feed. It never shows the data of the EEPROM, which holds passwords.
std::string describe(const Transfer& transfer);

using TransferFilter = std::function<bool(const Transfer&)>;

TransferFilter isKind(TransferKind kind);
TransferFilter isRequest(uint8_t request);
TransferFilter isI2cRead(uint8_t address);
TransferFilter isI2cWrite(uint8_t address);

}  // namespace ox::sim
