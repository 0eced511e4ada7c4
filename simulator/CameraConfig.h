// How a simulated camera leaves the factory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ox::sim {

// What the start of a new EEPROM holds, and so how the controller first appears on the bus.
enum class BootImage {
    Blank,        // nothing: product 0x8613, waiting for firmware
    Identifiers,  // a C0 header: product 0x0101, waiting for firmware
    Firmware,     // a C2 header and the factory's firmware: product 0x0103, running
};

struct CameraConfig {
    uint16_t type = 0x40BD;           // the device-type code, which also decides the sensor board
    std::string serial = "KS000001";  // at most 12 characters; if empty, the EEPROM's serial number is left erased
    BootImage boot = BootImage::Firmware;
    size_t eepromSize = 8192;  // 8, 16, 32 or 64 KiB
    // Keeps the EEPROM in a file under OX_HOME, named after `type` and `serial`, so that it outlives the process. An
    // existing file holds over `boot` and `eepromSize`. Otherwise the EEPROM lives as long as the Camera.
    bool keepEeprom = false;
    uint16_t firmwareVersion = 45;
    uint8_t fpgaVersion = 90;  // below 128
    bool motorFocus = false;
};

}  // namespace ox::sim
