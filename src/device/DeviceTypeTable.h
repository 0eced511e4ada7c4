// The camera models of the family: each model name with the 16-bit device-type code that the camera
// reports as its bcdDevice. Each user builds a table of its own, so any thread may use one.
//
// The code: bit 0 colour sensor, bits 2-7 the sensor-board family (bit 7 the second board
// generation), bit 12 an option, bit 13 the first and bit 14 the second board-level variant.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ox {

namespace DeviceTypeBit {
enum : std::uint32_t {
    Colour = 0x0001,
    Family = 0x00FC,
    SecondGeneration = 0x0080,
    Option = 0x1000,
    BoardLevel = 0x2000,
    BoardLevelX = 0x4000,
};
}

// What a camera may report besides the code: bits 8-11.
constexpr std::uint32_t kDeviceTypeCodeMask = 0xF0FF;

class DeviceTypeTable {
public:
    struct Entry {
        std::string name;
        int code;
    };

    DeviceTypeTable();
    ~DeviceTypeTable();
    DeviceTypeTable(const DeviceTypeTable&) = delete;
    DeviceTypeTable& operator=(const DeviceTypeTable&) = delete;

    // -1 when no model has that exact name.
    int codeFromName(const std::string& name) const;
    // Empty when no model has that code.
    std::string nameFromCode(int code) const;

    const std::vector<std::unique_ptr<Entry>>& entries() const { return m_entries; }

    struct FindByName {
        std::string name;
        bool operator()(const std::unique_ptr<Entry>& entry) const { return entry->name == name; }
    };
    struct FindByCode {
        int code;
        bool operator()(const std::unique_ptr<Entry>& entry) const { return entry->code == code; }
    };

private:
    std::vector<std::unique_ptr<Entry>> m_entries;
};

}  // namespace ox
