// A device object without hardware: it keeps what it would write to the camera, and answers with a
// result of the test's choice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/Checksum.h"
#include "device/DeviceBase.h"
#include "tests/support/PropertyTesting.h"

namespace ox::test {

class TestDevice : public DeviceBase {
public:
    static Identity identity(const std::string& serial) {
        Identity id;
        id.product = "P";
        id.family = "oxKestrel";
        id.serial = serial;
        id.driverLib = "oxKestrel";
        id.deviceId = 7;
        // Writing needs a device that is present: once a test sets this state to Absent,
        // WriteUserDataToHardware no longer reaches WriteUserDataToDevice.
        id.state = static_cast<std::uint32_t>(DeviceState::Present);
        id.deviceClass = 1;
        return id;
    }

    explicit TestDevice(CCompAccess parent, const std::string& serial = "S1", int capacity = 512)
        : DeviceBase(parent, identity(serial)), m_capacity(capacity) {}
    TestDevice(CCompAccess parent, const Identity& id) : DeviceBase(parent, id), m_capacity(512) {}

    std::string GetFamilyName() const override { return "oxKestrel"; }
    int GetUserDataCapacity() const override { return m_capacity; }
    // Copies the image, so a test can parse it after the caller's buffer has gone. The copy is
    // kept before the answer is given, so a write that fails through writeResult is counted in
    // written as well.
    int WriteUserDataToDevice(const std::uint8_t* image, std::uint32_t size) override {
        written.emplace_back(image, image + size);
        return writeResult;
    }

    CCompAccess list() const { return GetDeviceListHandle(); }
    CCompAccess userData() const { return list().child(DeviceEntry::UserData); }
    CCompAccess entries() const { return userData().child(UserDataListEntry::Entries); }
    // The child index has 16 bits, so the cast would turn 65536 into 0; tests pass small indices
    // here.
    CCompAccess entry(int index) const { return entries().child(static_cast<std::uint16_t>(index)); }
    CCompAccess method(UserDataListEntry which) const { return userData().child(which); }

    std::vector<std::vector<std::uint8_t>> written;
    int writeResult = 0;

private:
    int m_capacity;
};

// The constructor's defaults let a test write {"one", "first"} for an unprotected record, with
// access 3 and no password.
struct Record {
    Record(std::string recordName, std::string recordData, std::uint8_t recordAccess = 3,
           std::string recordPassword = {})
        : name(std::move(recordName)),
          data(std::move(recordData)),
          access(recordAccess),
          password(std::move(recordPassword)) {}

    std::string name;
    std::string data;
    std::uint8_t access = 3;
    std::string password;
};

// A format-2 image of 513 bytes, as the enumeration reads it.
inline std::vector<std::uint8_t> userDataImage(const std::vector<Record>& records) {
    // The zero fill also ends the list: after the last record the reader meets an access byte of
    // 0. The records must fit into the 500 payload bytes behind the 12-byte header; the last of
    // the 513 bytes lies outside the payload.
    std::vector<std::uint8_t> image(513, 0);
    std::size_t at = 12;
    for (const Record& record : records) {
        image[at++] = static_cast<std::uint8_t>(record.name.size());
        at = std::copy(record.name.begin(), record.name.end(), image.begin() + at) - image.begin();
        image[at++] = static_cast<std::uint8_t>(record.data.size());
        image[at++] = static_cast<std::uint8_t>(record.data.size() >> 8);
        at = std::copy(record.data.begin(), record.data.end(), image.begin() + at) - image.begin();
        image[at++] = record.access;
        // Bit 4 of the access byte decides whether a password field follows: 7 has one, even if it
        // is empty, and 3 has none.
        if (record.access & 4) {
            image[at++] = static_cast<std::uint8_t>(record.password.size());
            at = std::copy(record.password.begin(), record.password.end(), image.begin() + at) - image.begin();
        }
    }
    // Writes the low byte first, so the payload length 500, or 0x01F4, becomes F4 01 00 00.
    const auto put = [&](std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    put(0, 0x029A0002);
    put(4, 500);
    // Comes after the records are in place, because the CRC covers all 500 payload bytes,
    // including the zeros behind the last record.
    put(8, *recordCrc32(std::span(image).subspan(12, 500)));
    return image;
}

inline void build(TestDevice& device, const std::vector<std::uint8_t>& image) {
    device.CreateUserDataList(image.data(), static_cast<std::uint32_t>(image.size()));
}

}  // namespace ox::test
