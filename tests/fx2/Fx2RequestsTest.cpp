/*
 * Checks the requests sent to the camera's controller: I2C transfers, power and FIFO control, and
 * EEPROM access with its named areas. Each test calls a function on a simulated camera and then
 * compares the transfer log or the stored bytes with what is expected. Restarting the log before a
 * call limits it to that call's transfers, and an empty log proves that bad arguments were refused
 * before anything was sent. Injected faults show what callers receive when a transfer fails or
 * comes back short.
 */
#include "foundation/Error.h"
#include "fx2/Fx2.h"
#include "tests/fx2/Fx2Camera.h"
#include "tests/support/DebugCapture.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

TEST(Fx2Requests, I2cTransfersTakeTheFormOfTheirSubAddress) {
    Fx2Camera fx2;
    fx2.camera.addI2cMemory(0x70, 8);
    // The high byte of the value is the bus address without its lowest bit, so 0xBA and 0xBB both
    // give 0x5D. An 8-bit sub-address fills the low byte, as in 0x3812, while a 16-bit one goes
    // into the index. The 0x10 above the address 0xA2 does not reach the value. Without a
    // sub-address, the two-byte read uses the block request, the other two the plain one.
    const struct {
        bool read;
        uint16_t address;
        int32_t subAddress;
        size_t length;
        uint8_t request;
        uint16_t value, index;
    } cases[] = {
        {true, 0xBA, kNoSubAddress, 2, kFx2I2cReadBlock, 0x5D00, 0x0202},
        {true, 0xBB, kNoSubAddress, 1, kFx2I2cPlain, 0x5D00, 0},
        {true, 0x70, 0x12, 3, kFx2I2cSubAddress8, 0x3812, 0},
        {true, 0x10A2, 0x1234, 2, kFx2I2cSubAddress16, 0x5100, 0x1234},
        {false, 0x70, kNoSubAddress, 3, kFx2I2cPlain, 0x3800, 0},
        {false, 0x71, 0x05, 1, kFx2I2cSubAddress8, 0x3805, 0},
        {false, 0x10A2, 0x0100, 2, kFx2I2cSubAddress16, 0x5100, 0x0100},
    };
    for (const auto& c : cases) {
        fx2.camera.startLog();
        Bytes data(c.length);
        const int result = c.read ? fx2_i2c_read(&fx2.device, c.address, c.subAddress, data)
                                  : fx2_i2c_write(&fx2.device, c.address, c.subAddress, data);
        EXPECT_EQ(result, 0);
        const auto log =
            fx2.camera.log(sim::isKind(c.read ? sim::TransferKind::ControlIn : sim::TransferKind::ControlOut));
        // Each call must make exactly one transfer of its kind.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].request, c.request);
        EXPECT_EQ(log[0].value, c.value);
        EXPECT_EQ(log[0].index, c.index);
        EXPECT_EQ(log[0].length, c.length);
    }
}

TEST(Fx2Requests, FailedOrShortTransfersFail) {
    Fx2Camera fx2;
    uint16_t version = 1;
    EXPECT_EQ(fx2_get_fw_version(&fx2.device, &version), 0);
    EXPECT_EQ(version, 45);

    fx2.camera.inject({.kind = sim::FaultKind::Short, .only = sim::isRequest(kFx2FirmwareVersion)});
    EXPECT_EQ(fx2_get_fw_version(&fx2.device, &version), -1);
    // A short answer also resets the output, so the 45 read before does not survive as if it were
    // current.
    EXPECT_EQ(version, 0);

    DebugCapture debug;
    fx2.camera.inject({.kind = sim::FaultKind::Fail, .only = sim::isRequest(kFx2ResetImageFifo)});
    EXPECT_EQ(fx2_ctrl(&fx2.device, 0), -1);
    EXPECT_THAT(debug.text(), HasSubstr("fx2_ctrl("));
    EXPECT_THAT(debug.text(), HasSubstr("): ERR_USB_CTRL_WRT.\n"));

    int32_t first = 0, second = 0;
    fx2.camera.inject({.kind = sim::FaultKind::Fail, .only = sim::isRequest(kFx2PowerInfo)});
    EXPECT_EQ(fx2_get_pwr_info(&fx2.device, &first, &second), -1);
    // On failure both outputs are set to -2, so callers can tell them from the zeros they started
    // with.
    EXPECT_EQ(first, -2);
    EXPECT_EQ(second, -2);
    // A null device is an ordinary failure for this function, whereas fx2_set_trigger throws on
    // it.
    EXPECT_EQ(fx2_get_pwr_info(nullptr, &first, &second), -1);
}

TEST(Fx2Requests, ADeviceWithoutControlEndpointThrows) {
    // The device was never opened and so has no control endpoint. That raises an exception instead
    // of returning an error code.
    COxu2UsbDrvDevice closed(nullptr);
    uint8_t byte = 0;
    EXPECT_THROW(fx2_i2c_read(&closed, 0x60, kNoSubAddress, {&byte, 1}), EEndpointInvalid);
    EXPECT_THROW(fx2_set_trigger(nullptr), EEndpointInvalid);
}

// A bulk endpoint makes no control transfers and the control endpoint no bulk transfers.
TEST(Fx2Requests, EachEndpointRefusesTheOtherKindOfTransfer) {
    Fx2Camera fx2;
    CUsbDrvEndPoint* const bulkIn = fx2.device.endPoint(0x82);
    CUsbDrvEndPoint* const control = fx2.device.controlEndPoint();
    ASSERT_NE(bulkIn, nullptr);
    ASSERT_NE(control, nullptr);
    // An address without an endpoint gives a null pointer, which callers have to check.
    EXPECT_EQ(fx2.device.endPoint(0x03), nullptr);
    fx2.camera.startLog();
    Bytes data(4);
    int32_t length = 4;
    EXPECT_EQ(bulkIn->read(data.data(), length), kUsbNotSupported);
    EXPECT_EQ(bulkIn->write(data.data(), length), kUsbNotSupported);
    EXPECT_EQ(control->xferData(data.data(), length), kUsbNotSupported);
    // The refusals happen on the host side, and nothing reaches the camera.
    EXPECT_TRUE(fx2.camera.log().empty());
}

TEST(Fx2Requests, PowerAndFifoRequests) {
    Fx2Camera fx2;
    EXPECT_EQ(fx2_set_pwr(&fx2.device, 0), 0);
    EXPECT_FALSE(fx2.camera.isPowered());
    EXPECT_EQ(fx2_set_pwr(&fx2.device, 1), 0);
    EXPECT_TRUE(fx2.camera.isPowered());

    fx2.camera.startLog();
    EXPECT_EQ(fx2_ctrl(&fx2.device, 1), 0);
    // An unknown selector returns 0 but sends nothing, so the log holds just the one reset from
    // the call before.
    EXPECT_EQ(fx2_ctrl(&fx2.device, 7), 0);
    EXPECT_EQ(fx2.camera.log().size(), 1u);
    EXPECT_EQ(fx2.requests(kFx2ResetCcdFifo).size(), 1u);
}

TEST(Eeprom, WritesNeverCrossAPage) {
    const struct {
        uint32_t offset;
        size_t length;
        std::vector<uint32_t> chunks;  // {offset, length} pairs
    } cases[] = {
        {8130, 40, {8130, 30, 8160, 10}},
        {31, 1, {31, 1}},
        {32, 1, {32, 1}},
        {0, 64, {0, 32, 32, 32}},
    };
    Fx2Camera fx2;
    for (const auto& c : cases) {
        fx2.camera.startLog();
        Bytes data(c.length, 0x5A);
        EXPECT_EQ(fx2_eep_write(&fx2.device, c.offset, data, false), 0);
        std::vector<uint32_t> chunks;
        for (const sim::Transfer& write : fx2.camera.log(sim::isI2cWrite(kEepromAddress))) {
            chunks.push_back(write.index);
            chunks.push_back(write.length);
        }
        EXPECT_EQ(chunks, c.chunks) << c.offset;
        EXPECT_EQ(fx2.camera.eeprom(c.offset, c.length), data);
        // Each byte written is read back on its own, so there are as many reads as bytes.
        EXPECT_EQ(fx2.camera.log(sim::isI2cRead(kEepromAddress)).size(), c.length);
    }
}

TEST(Eeprom, VerifyOnlyReadsAndCountsMismatches) {
    Fx2Camera fx2;
    Bytes data = fx2.camera.eeprom(100, 10);
    fx2.camera.startLog();
    EXPECT_EQ(fx2_eep_write(&fx2.device, 100, data, true), 0);
    EXPECT_TRUE(fx2.camera.log(sim::isI2cWrite(kEepromAddress)).empty());

    // The changed bytes lie at 100 + 1, 4 and 9, which is 0x65, 0x68 and 0x6d. The first two are
    // reported one by one; the third appears only in the total of 3.
    data[1] ^= 1;
    data[4] ^= 1;
    data[9] ^= 1;
    DebugCapture debug;
    EXPECT_EQ(fx2_eep_write(&fx2.device, 100, data, true), kFx2VerifyFailed);
    const std::string text = debug.text();
    EXPECT_THAT(text, HasSubstr("Verify error 0x00000065"));
    EXPECT_THAT(text, HasSubstr("Verify error 0x00000068"));
    EXPECT_THAT(text, testing::Not(HasSubstr("Verify error 0x0000006d")));
    EXPECT_THAT(text, HasSubstr("Written 10 bytes, 3 verify errors.\n"));
    EXPECT_TRUE(fx2.camera.log(sim::isI2cWrite(kEepromAddress)).empty());
}

TEST(Eeprom, RangesPastTheAddressSpaceAreRefused) {
    Fx2Camera fx2;
    fx2.camera.startLog();
    Bytes data(2);
    // Two bytes from 65535 would end one past the 16-bit address space. The whole range is
    // refused, rather than cut to the byte that fits.
    EXPECT_EQ(fx2_eep_read(&fx2.device, 65535, data), kFx2OutOfRange);
    EXPECT_EQ(fx2_eep_write(&fx2.device, 65535, data, false), kFx2OutOfRange);
    EXPECT_TRUE(fx2.camera.log().empty());
}

TEST(Eeprom, AreasAndTheirMarks) {
    EXPECT_EQ(fx2_eeprom_area_offset(kAreaDataEntry), 8130);
    EXPECT_EQ(fx2_eeprom_area_size(kAreaUserData), 512);
    EXPECT_EQ(fx2_eeprom_area_size(9), 0);
    EXPECT_EQ(fx2_eeprom_area_offset(-1), -1);

    Fx2Camera fx2;
    fx2.camera.startLog();
    // One byte more than the 512 of the user data area. The same buffer with area 9 gives the
    // bad-area code, so the area is checked before the length.
    Bytes tooLong(513);
    EXPECT_EQ(fx2_eeprom_area_access(&fx2.device, kAreaUserData, tooLong, false), kFx2AreaTooSmall);
    EXPECT_EQ(fx2_eeprom_area_access(&fx2.device, 9, tooLong, false), kFx2BadArea);
    Bytes four(4);
    EXPECT_EQ(fx2_eeprom_area_access(nullptr, kAreaUserData, four, false), kFx2NoDevice);
    EXPECT_TRUE(fx2.camera.log().empty());

    // An area is judged by its first bytes. The data entry area needs both of its mark bytes, user
    // data accepts two different marks and fails when the last byte of one is off, and the device
    // ID area passes even with 0xFF.
    const struct {
        int area;
        Bytes head;
        int valid;
    } cases[] = {
        {kAreaDataEntry, {0xF0, 0x00}, 0},
        {kAreaDataEntry, {0xF0, 0xCA}, 1},
        {kAreaUserData, {0x42, 0x42, 0x32, 0xC2}, 1},
        {kAreaUserData, {0x02, 0x00, 0x9A, 0x02}, 1},
        {kAreaUserData, {0x02, 0x00, 0x9A, 0x03}, 0},
        {kAreaDeviceId, {0xFF}, 1},
    };
    for (const auto& c : cases) {
        fx2.camera.writeEeprom(static_cast<size_t>(fx2_eeprom_area_offset(c.area)), c.head);
        EXPECT_EQ(fx2_eeprom_area_valid(&fx2.device, c.area), c.valid) << c.area;
    }

    Bytes id = {250};
    // True writes the area, false reads it. The device ID is a single byte at 8191.
    EXPECT_EQ(fx2_eeprom_area_access(&fx2.device, kAreaDeviceId, id, true), 0);
    EXPECT_THAT(fx2.camera.eeprom(8191, 1), ElementsAre(250));
}

TEST(Eeprom, SerialAndTypeMakeAC0Header) {
    Fx2Camera fx2;
    // The serial number has 15 characters, but only the first 12 are stored. The type 0x40BC goes
    // into the header low byte first.
    EXPECT_EQ(fx2_set_serial_and_type(&fx2.device, "KS1234567890XYZ", 0x40BC, false), 0);
    EXPECT_THAT(fx2.camera.eeprom(0, 8),
                ElementsAre(0xC0, kVendorId & 0xFF, kVendorId >> 8, 0x01, 0x01, 0xBC, 0x40, 0));
    const std::string serial = "KS1234567890";
    EXPECT_EQ(fx2.camera.eeprom(kEepromSerialOffset, 12), Bytes(serial.begin(), serial.end()));

    // The shorter serial number is padded with zeros, so that no digits of the longer one before
    // it remain.
    EXPECT_EQ(fx2_set_serial_and_type(&fx2.device, "KS12", 0x40BC, false), 0);
    EXPECT_THAT(fx2.camera.eeprom(kEepromSerialOffset, 12), ElementsAre('K', 'S', '1', '2', 0, 0, 0, 0, 0, 0, 0, 0));

    // The first write passes and the second fails, giving -2; when the first one fails, as below,
    // the result is -1. The code thus tells how far the update got.
    fx2.camera.inject({.kind = sim::FaultKind::Fail, .only = sim::isI2cWrite(kEepromAddress), .after = 1});
    EXPECT_EQ(fx2_set_serial_and_type(&fx2.device, "KS99", 0x40BC, false), -2);
    fx2.camera.inject({.kind = sim::FaultKind::Fail, .only = sim::isI2cWrite(kEepromAddress)});
    EXPECT_EQ(fx2_set_serial_and_type(&fx2.device, "KS99", 0x40BC, false), -1);
}

}  // namespace
}  // namespace ox::test
