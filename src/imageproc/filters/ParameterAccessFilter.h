// Stores calibration data of the correction filters in the driver's "DeviceSpecificData" list, behind a small
// header, and reads it back. A short-lived local of the thread that stores or loads a value.
#pragma once

#include <cstdint>
#include <vector>

#include "driverbase/DriverEntries.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CDriver;

class ParameterAccessFilter {
public:
    // The headers that a stored value may begin with. Only kMagicDAED is written.
    static constexpr std::uint32_t kMagicDAED = 0x44454144;  // the bytes "DAED"
    static constexpr std::uint32_t kMagicOlder = 0x00FF00FF;
    static constexpr std::uint32_t kMagicOldest = 0x12345678;  // 8 more bytes before the payload
    static constexpr std::uint32_t kHeaderSize = 8;

    explicit ParameterAccessFilter(CDriver* driver) : m_pDriver(driver) {}
    ParameterAccessFilter(const ParameterAccessFilter&) = delete;
    ParameterAccessFilter& operator=(const ParameterAccessFilter&) = delete;
    ~ParameterAccessFilter() { FreeReadBuffer(); }

    static void InitHeader(std::uint8_t (&header)[kHeaderSize]);

    // The driver's errors pass on.
    void Write(DeviceSpecificDataEntry entry, const void* payload, std::uint64_t size);
    // The payload of the stored value, valid until the next Read or FreeReadBuffer; null for an empty value and,
    // after an error line, for one whose header is unknown or does not fit. `size` then is the payload's size, or
    // the stored size for a bad value; `magic` is the header's, 0 for a bad value, and left alone for an empty one.
    const std::uint8_t* Read(DeviceSpecificDataEntry entry, std::uint64_t& size, std::uint32_t& magic);
    void FreeReadBuffer() { m_pReadBuffer.clear(); }

private:
    CDriver* m_pDriver;
    std::vector<std::uint8_t> m_pReadBuffer;  // the whole stored value of the last Read

    USAGE(ParameterAccessFilter)
};

}  // namespace ox
