// The USB controller and its firmware: how it boots, what it calls itself, and its vendor requests. It runs no code:
// any firmware at all behaves as the real one of the version that is set.
#pragma once

#include "simulator/controller/Eeprom.h"
#include "simulator/controller/I2cBus.h"

namespace ox::sim {

constexpr uint16_t kDeviceDescriptor = 0x0100;
constexpr uint16_t kStringDescriptor = 0x0300;  // plus the string's index

struct Setup {
    uint8_t request;
    uint16_t value;
    uint16_t index;
};

struct Identity {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t release = 0;
    std::string serial{};  // only firmware reports one
};

class Controller {
public:
    Controller(const CameraConfig& config, Board& board);

    void boot();
    // True once after firmware from the host has started, which makes the camera leave the bus and return.
    bool takeRestart();
    bool runsFirmware() const { return m_runsFirmware; }
    const Identity& identity() const { return m_identity; }
    Bytes descriptor(uint16_t which) const;  // empty if there is no such descriptor

    // Vendor requests from and to the camera. False stalls the request.
    bool answer(const Setup& setup, std::span<uint8_t> data);
    bool obey(const Setup& setup, ByteView data);

    void setFirmwareVersion(uint16_t version) { m_firmwareVersion = version; }
    void setRetransmitCount(uint16_t count) { m_retransmitCount = count; }
    const Bytes& memory() const { return m_memory; }
    Eeprom& eeprom() { return m_eeprom; }
    I2cBus& i2c() { return m_i2c; }

private:
    bool writeMemory(uint16_t address, ByteView data);
    void startFirmware();
    bool knows(uint8_t request) const;
    bool answerStatus(uint8_t request, std::span<uint8_t> data);
    bool obeyCommand(uint8_t request);

    Board& m_board;
    Eeprom m_eeprom;
    I2cBus m_i2c;
    Identity m_identity;
    Bytes m_memory;
    bool m_cpuHeld = true;
    bool m_hasCode = false;
    bool m_runsFirmware = false;
    bool m_restarted = false;
    uint16_t m_firmwareVersion;
    uint16_t m_retransmitCount = 0;
};

}  // namespace ox::sim
