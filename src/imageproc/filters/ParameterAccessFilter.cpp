/*
 * Puts a header of magic and header length in front of a value before the driver stores it, and
 * strips the header again on reading. Write builds header and payload in one buffer. Read keeps
 * the driver's bytes in the member buffer and returns a pointer into it, so the payload must be
 * used or copied before the object goes away.
 */
#include "imageproc/filters/ParameterAccessFilter.h"

#include <cstring>

#include "driverbase/Driver.h"
#include "foundation/LogMsgWriter.h"
#include "imageproc/filters/StoredBytes.h"

namespace ox {

void ParameterAccessFilter::InitHeader(std::uint8_t (&header)[kHeaderSize]) {
    std::vector<std::uint8_t> fields;
    appendU32(fields, kMagicDAED);
    appendU32(fields, kHeaderSize);
    std::memcpy(header, fields.data(), kHeaderSize);
}

void ParameterAccessFilter::Write(DeviceSpecificDataEntry entry, const void* payload, std::uint64_t size) {
    std::vector<std::uint8_t> value(kHeaderSize + size);
    std::uint8_t header[kHeaderSize];
    InitHeader(header);
    std::memcpy(value.data(), header, kHeaderSize);
    // With a size of 0 the payload is not touched and may be null.
    if (size > 0) {
        std::memcpy(value.data() + kHeaderSize, payload, size);
    }
    m_pDriver->WriteDeviceSpecificData(entry, value.data(), value.size());
}

const std::uint8_t* ParameterAccessFilter::Read(DeviceSpecificDataEntry entry, std::uint64_t& size,
                                                std::uint32_t& magic) {
    FreeReadBuffer();
    size = m_pDriver->GetDeviceSpecificDataSize(entry);
    if (size == 0) {
        return nullptr;
    }
    m_pReadBuffer = m_pDriver->ReadDeviceSpecificData(entry);
    // Taken again from the bytes that arrived, because the checks below must hold for this buffer.
    size = m_pReadBuffer.size();
    const StoredBytesReader reader(m_pReadBuffer);
    const auto storedMagic = reader.u32(0);
    const auto headerLength = reader.u32(4);
    std::uint64_t payloadStart = 0;
    // A value of fewer than 8 bytes lacks one of the fields and counts as unknown.
    bool known = storedMagic && headerLength;
    if (known) {
        switch (*storedMagic) {
            case kMagicOldest:
                // Here the length field leaves out the first 8 bytes: a field of 8 puts the
                // payload at 16, but at 8 under the other two magics. The 64-bit sum cannot wrap.
                payloadStart = std::uint64_t{kHeaderSize} + *headerLength;
                break;
            case kMagicOlder:
            case kMagicDAED:
                // A header shorter than its own two fields would hand them out as data.
                payloadStart = *headerLength;
                known = *headerLength >= kHeaderSize;
                break;
            default:
                known = false;
        }
    }
    if (!known || payloadStart > size) {
        if (LogMsgWriter* log = m_pDriver->GetLogWriter(); log != nullptr) {
            log->writeError("%s: Stored data of entry %d have no valid header and are ignored (%d bytes).\n",
                            "ox::ParameterAccessFilter::Read", static_cast<int>(entry), static_cast<int>(size));
        }
        magic = 0;
        FreeReadBuffer();
        return nullptr;
    }
    magic = *storedMagic;
    size -= payloadStart;
    // A payload of no bytes still has an address inside the buffer.
    return m_pReadBuffer.data() + payloadStart;
}

}  // namespace ox
