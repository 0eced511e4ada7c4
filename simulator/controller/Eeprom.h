// The configuration EEPROM, and what the controller and its firmware read from it when they start.
#pragma once

#include <optional>
#include <string>

#include "simulator/CameraConfig.h"
#include "simulator/controller/I2cMemory.h"

namespace ox::sim {

struct BootHeader {
    uint16_t vendorId;
    uint16_t productId;
    uint16_t release;
    bool announcesFirmware;  // C2, not C0
};

struct BootRecord {
    uint16_t address;
    ByteView data;
};

class Eeprom : public I2cMemory {
public:
    // From its file, or else as from the factory. Throws as Camera's constructor says.
    explicit Eeprom(const CameraConfig& config);

    std::optional<BootHeader> bootHeader() const;
    // The records behind a C2 header, up to the last. None if they run off the chip's end.
    std::vector<BootRecord> bootRecords() const;
    std::string serial() const;  // empty if erased

private:
    Eeprom(const CameraConfig& config, std::string file);
    bool keep(const Bytes& cells) override;

    const std::string m_file;  // empty if the contents are not kept
};

}  // namespace ox::sim
