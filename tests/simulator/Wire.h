// Speaks to a simulated camera through the kernel driver's interface alone, byte by byte.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/usbdriver/UsbDriver.h"
#include "simulator/Simulator.h"

namespace ox::test {

using Bytes = std::vector<uint8_t>;
using usbdriver::Error;

// A read on the bulk endpoint, cancelled if it is still pending when it goes.
class PendingRead {
public:
    // The read keeps using the buffer and the record after the constructor returns, so both are
    // members and stay in place for as long as it can be pending.
    PendingRead(usbdriver::DeviceFile& file, size_t size) : m_file(file), m_buffer(size) {
        file.read(m_buffer, m_record);
    }
    // Runs before the record and the buffer are destroyed, so the cancel still finds both alive.
    ~PendingRead() { m_file.cancel(m_record); }

    Error status() const { return m_record.result().error; }
    bool isPending() const { return status() == Error::IoIncomplete; }
    Bytes data() const { return {m_buffer.begin(), m_buffer.begin() + m_record.result().bytes}; }

private:
    usbdriver::DeviceFile& m_file;
    Bytes m_buffer;
    usbdriver::Overlapped m_record;
};

class Wire {
public:
    explicit Wire(size_t deviceIndex = 0)
        : file(usbdriver::DeviceFile::open(usbdriver::devicePaths().at(deviceIndex))) {}

    // A 30-byte header with the data behind it. For an incoming transfer the data is only zeroed
    // room that sets the length asked for.
    static Bytes packet(bool in, uint8_t request, uint16_t value, uint16_t index, const Bytes& data) {
        Bytes bytes(30 + data.size());
        // Low byte first, 16 bits at most: a size of 300 (0x012C) becomes 0x2C, 0x01.
        const auto put = [&](size_t offset, size_t number) {
            bytes[offset] = number & 0xFF;
            bytes[offset + 1] = number >> 8;
        };
        put(0, in);
        put(8, 30);
        put(12, data.size());
        put(22, value);
        put(24, index);
        put(26, data.size());
        // Two single bytes written as one number: request 0xB1 gives 0xB102, so byte 28 is 2 and
        // byte 29 is 0xB1.
        put(28, 2 | request << 8);
        std::ranges::copy(data, bytes.begin() + 30);
        return bytes;
    }

    // One buffer serves as input and output, so the packet must have room for the reply and may be
    // changed by it.
    usbdriver::IoResult send(Bytes& packet) {
        return file->ioControl(usbdriver::ControlCode::ControlTransfer, packet, packet);
    }

    Error out(uint8_t request, uint16_t value = 0, uint16_t index = 0, const Bytes& data = {}) {
        Bytes bytes = packet(false, request, value, index, data);
        return send(bytes).error;
    }

    std::optional<Bytes> in(uint8_t request, size_t length, uint16_t value = 0, uint16_t index = 0) {
        Bytes bytes = packet(true, request, value, index, Bytes(length));
        const usbdriver::IoResult result = send(bytes);
        // The byte count is taken as the data alone, so the header's 30 bytes are skipped at both
        // ends of the range.
        return result.ok() ? std::optional(Bytes(bytes.begin() + 30, bytes.begin() + 30 + result.bytes)) : std::nullopt;
    }

    void pipe(usbdriver::ControlCode code) { EXPECT_TRUE(file->ioControl(code, Bytes{0x82, 0, 0, 0}, {}).ok()); }

    // "PRODUCT RELEASE SERIAL", as the descriptors give them.
    std::string identity() {
        Bytes device(256);
        Bytes text(254);
        EXPECT_TRUE(file->ioControl(usbdriver::ControlCode::GetDeviceDescriptor, device, device).ok());
        EXPECT_TRUE(file->ioControl(usbdriver::ControlCode::GetString, Bytes{device[16]}, text).ok());
        char ids[16];
        // The descriptor stores its numbers low byte first, so the higher index is printed first:
        // 0xBC, 0x40 reads "40BC".
        std::snprintf(ids, sizeof ids, "%02X%02X %02X%02X ", device[11], device[10], device[13], device[12]);
        std::string line = ids;
        // Characters take two bytes each; only the low one is kept, and a zero there ends the
        // text.
        for (size_t i = 0; text[i] != 0; i += 2) {
            line += static_cast<char>(text[i]);
        }
        return line;
    }

    // Drops the read/write bit and puts the 7-bit address in the high byte: 0xA2 becomes 0x5100,
    // which is 0x51 << 8.
    static uint16_t i2c(uint8_t address) { return (address & 0xFE) << 7; }
    void put(uint8_t address, const Bytes& data) { EXPECT_EQ(out(0xB1, i2c(address), 0, data), Error::None); }
    // Throws std::bad_optional_access when the transfer fails, which ends the test.
    uint8_t get(uint8_t address) { return in(0xB1, 1, i2c(address)).value().at(0); }
    bool acknowledged() { return in(0xBA, 1).value().at(0) == 0; }

    void writeEeprom(uint16_t offset, const Bytes& data) { EXPECT_EQ(out(0xB8, i2c(0xA2), offset, data), Error::None); }
    Bytes readEeprom(uint16_t offset, size_t length) { return in(0xB8, length, i2c(0xA2), offset).value(); }

    // The address goes first, split over two registers, then the data: 0x1234 sends 0x34 to 50 and
    // 0x12 to 52.
    void latch(uint16_t address, const Bytes& data) {
        put(50, {static_cast<uint8_t>(address)});
        put(52, {static_cast<uint8_t>(address >> 8)});
        put(48, data);
    }

    void latchWords(uint16_t address, const std::vector<uint32_t>& words) {
        Bytes bytes;
        for (const uint32_t word : words) {
            // Least significant byte first: 0x11223344 is sent as 44 33 22 11.
            for (int shift = 0; shift < 32; shift += 8) {
                bytes.push_back(static_cast<uint8_t>(word >> shift));
            }
        }
        latch(address, bytes);
    }

    void restartFpga() {
        out(0xB2, 0x0000, 1);
        out(0xB2, 0x0100, 1);
    }

    bool isDone() { return (in(0xB2, 1).value().at(0) & 0x20) != 0; }

    void loadFpga() {
        restartFpga();
        file->write(Bytes{1, 2, 3});
        file->write(Bytes{0xFF});
        // A failed assertion returns from this helper only; the calling test goes on.
        ASSERT_TRUE(isDone());
    }

    // A PendingRead keeps a reference to this device file, so it must be gone before the Wire is.
    std::unique_ptr<usbdriver::DeviceFile> file;
};

}  // namespace ox::test
