/*
 * Checks what sensor calls do to a simulated camera and to the property list: the transfers they
 * cause, what the FPGA's memory or an I2C chip holds afterwards, and which properties change.
 * Calls pass through the services and an open connection to the simulator, whose log, once
 * started, serves to count transfers. One fixture has services without a property list, the other
 * adds a small list and a log. The latch tests depend on the order of their calls, because an
 * address sent for one indirect write is reused by the next.
 */
#include "camera/SensorServices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/usb/UsbTesting.h"

namespace ox::test {
namespace {

using testing::ElementsAre;

// A camera with its connection open, and the services a sensor would get.
struct Services : OpenCamera {
    // The board flags are set by hand and have to match the simulated camera's type. Tests that
    // count transfers start the log after this, so that the FPGA load is not among them.
    Services() : OpenCamera(sim::CameraConfig{.type = 0x40BC}) {
        services.setBoard(BoardFlags::fromId(0x40BC));
        services.fpga_load(sim::makeBitFile(), 0);
    }

    // Counts address bytes only, not data: sending a full address costs two writes, one for the
    // low part and one for the page.
    size_t latchWrites() const {
        return camera.log(sim::isI2cWrite(LatchDevice::Low)).size() +
               camera.log(sim::isI2cWrite(LatchDevice::Page)).size();
    }

    SensorServices services{connection, nullptr, {}};
};

TEST(SensorServices, ConsecutiveLatchedWritesSendTheirAddressOnce) {
    Services open;
    open.camera.startLog();
    // The devices 50, 52 and 48 take the low address, the page and the data. A word's index counts
    // in fours, so word 1 of page 128 lies at 128 * 256 + 4.
    ASSERT_EQ(open.services.indirect_write_word(0, 128, 0xFF0000FF, 50, 52, 48), 0);
    ASSERT_EQ(open.services.indirect_write_word(1, 128, 0x12345678, 50, 52, 48), 0);
    // The first write sends low part and page; the second finds the latch already advanced by four
    // and sends neither.
    EXPECT_EQ(open.latchWrites(), 2u);
    EXPECT_EQ(open.camera.fpgaWord(128 * 256), 0xFF0000FFu);
    EXPECT_EQ(open.camera.fpgaWord(128 * 256 + 4), 0x12345678u);

    // A read leaves the latch where the next write cannot rely on it.
    std::uint8_t byte = 0;
    ASSERT_EQ(open.services.indirect_read(4, 128, &byte, 50, 52, 48), 0);
    // Offset 4 is the lowest byte of 0x12345678, since words are stored low byte first.
    EXPECT_EQ(byte, 0x78);
    ASSERT_EQ(open.services.indirect_write_word(2, 128, 7, 50, 52, 48), 0);
    // Two address writes from before, two for the read and two for the write after it make six.
    EXPECT_EQ(open.latchWrites(), 6u);
}

TEST(SensorServices, TheLatchWrapsWithinItsPage) {
    Services open;
    // Word 63 covers offsets 252 to 255. The latch then goes back to offset 0 of page 32, not on
    // to page 33; a byte written at offset 255 does the same.
    ASSERT_EQ(open.services.indirect_write_word(63, 32, 1, 50, 52, 48), 0);
    EXPECT_EQ(open.services.latchedAddress(), 32u * 256);
    ASSERT_EQ(open.services.indirect_write_byte(255, 32, 9, 50, 52, 48), 0);
    EXPECT_EQ(open.services.latchedAddress(), 32u * 256);
    EXPECT_EQ(open.camera.fpgaByte(32 * 256 + 255), 9);
}

// A remembered address that no longer matches the latch would send the next write to the wrong
// place, so both events must reset it to unknown.
TEST(SensorServices, AnFpgaLoadOrAFailedTransferForgetsTheLatch) {
    Services open;
    ASSERT_EQ(open.services.indirect_write_word(0, 0, 1, 50, 52, 48), 0);
    EXPECT_NE(open.services.latchedAddress(), SensorServices::kUnknownAddress);
    open.services.fpga_load(sim::makeBitFile(), 0);
    EXPECT_EQ(open.services.latchedAddress(), SensorServices::kUnknownAddress);

    ASSERT_EQ(open.services.indirect_write_word(0, 0, 1, 50, 52, 48), 0);
    // The word written before left the latch at offset 4, just where this byte goes. No address is
    // needed, and the fault hits the data transfer itself.
    open.camera.inject({.kind = sim::FaultKind::Fail, .only = sim::isI2cWrite(LatchDevice::Data)});
    EXPECT_EQ(open.services.indirect_write_byte(4, 0, 1, 50, 52, 48), -1);
    EXPECT_EQ(open.services.latchedAddress(), SensorServices::kUnknownAddress);
}

// The two placeholders of the interface answer 0 and touch nothing.
TEST(SensorServices, TheReservedQueryAndTheCaptureParametersSendNothing) {
    Services open;
    open.camera.startLog();
    EXPECT_EQ(open.services.reserved_query(0x12345678), 0);
    const int values[] = {1, 2, 3};
    EXPECT_EQ(open.services.set_capture_pars(&values[0], &values[1], &values[2]), 0);
    EXPECT_TRUE(open.camera.log().empty());
}

// The two directions are not inverse: on a chip that is plain memory, a value written as 0x1234
// would read back as 0x3412.
TEST(SensorServices, SixteenBitRegistersGoOutHighByteFirstAndComeBackLowByteFirst) {
    Services open;
    open.camera.startLog();
    open.services.i2c_write_reg16(0xB8, 0x0B, 0x1234);
    const auto writes = open.camera.log(sim::isI2cWrite(0xB8));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_THAT(writes[0].data, ElementsAre(0x12, 0x34));

    open.camera.addI2cMemory(0x70, 8);
    open.services.i2c_write_reg8(0x70, 5, 0x12);
    open.services.i2c_write_reg8(0x70, 6, 0x34);
    std::uint32_t value = 0;
    open.services.i2c_read_reg16(0x70, 5, value);
    EXPECT_EQ(value, 0x3412u);
}

TEST(SensorServices, ABufferReadAsksForAtMost32BytesAndEndsTheTextAtACarriageReturn) {
    Services open;
    open.camera.addI2cMemory(0x70, 8);
    for (const auto& [offset, byte] : {std::pair{0, '1'}, {1, '2'}, {2, '\r'}, {3, '3'}, {4, '4'}}) {
        open.services.i2c_write_reg8(0x70, static_cast<std::uint32_t>(offset), static_cast<std::uint8_t>(byte));
    }
    open.services.i2c_write_byte(0x70, 0);  // the chip's pointer back to the start
    open.camera.startLog();
    std::string text;
    // 40 is cut to 32 in the request itself. The text ends before the carriage return at offset 2,
    // so the 3 and the 4 behind it are dropped.
    open.services.i2c_read_buffer(0x70, 40, text);
    EXPECT_EQ(text, "12");
    open.services.i2c_read_buffer(0x70, 5, text);
    const auto reads = open.camera.log(sim::isI2cRead(0x70));
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].length, 32u);
    EXPECT_EQ(reads[1].length, 5u);
}

// These services were given no base setting at all, so each lookup fails, yet the sensor gets 0
// and carries on.
TEST(SensorServices, APropertyThatCannotBeFoundIsNoFailureForTheSensor) {
    Services open;
    EXPECT_EQ(open.services.setPropI("", "NoSuchProperty", 1, 0, 2, 1), 0);
    EXPECT_EQ(open.services.setPropFVal("Aoi", "NoSuchProperty", 1.0), 0);
    EXPECT_EQ(open.services.setPropIEnum("ImageProcessing", "LUTOperations", "NoSuchProperty", "On", 1), 0);
    // Filled beforehand to show that a failed lookup neither clears the caller's dictionary nor
    // adds to it.
    SensorDictionary dictionary{{"kept", 1}};
    open.services.getPropIEnumDict("", "NoSuchProperty", dictionary);
    EXPECT_EQ(dictionary, (SensorDictionary{{"kept", 1}}));
}

TEST(SensorServices, Reg24PutsTheLowestByteInThePlaceOfTheSubAddress) {
    Services open;
    open.camera.addI2cMemory(0x70, 8);
    // 0x10 selects the register; the other three bytes follow in rising order, 0x22 at 0x10 up to
    // 0x44 at 0x12.
    open.services.i2c_write_reg24(0x70, 0x44332210);
    const auto memory = open.camera.i2cMemory(0x70);
    EXPECT_THAT(std::vector(memory.begin() + 0x10, memory.begin() + 0x13), ElementsAre(0x22, 0x33, 0x44));
}

TEST(SensorServices, HrtcProgramsLandInTheirPage) {
    Services open;
    const std::vector<std::uint32_t> program{0x11, 0x22, 0x33};
    open.camera.startLog();
    EXPECT_EQ(open.services.UploadHRTCProgram(program), 0);
    // The address goes out once for the whole program; the later words rely on the latch advancing
    // by itself.
    EXPECT_EQ(open.latchWrites(), 2u);
    const auto memory = open.camera.hrtcProgram();
    EXPECT_THAT(std::vector(memory.begin(), memory.begin() + 3), ElementsAre(0x11, 0x22, 0x33));
}

TEST(SensorServices, TheEepromIsProbedOnce) {
    sim::Camera camera({.type = 0x40BC, .eepromSize = 32768});
    sim::settle();
    enumerate();
    COxUsb connection(DriverKind::Own, nullptr, nullptr, camera.serial());
    ASSERT_EQ(connection.enable(true), 0);
    SensorServices services(connection, nullptr, {});
    services.setBoard(BoardFlags::fromId(0x40BC));
    EXPECT_EQ(services.get_eeprom_size(), 32768);
    camera.startLog();
    // The second answer comes from memory: the log stays empty.
    EXPECT_EQ(services.get_eeprom_size(), 32768);
    EXPECT_TRUE(camera.log().empty());

    // Without setBoard the flags keep their defaults, and the answer is 8192 although the same
    // camera has 32768.
    SensorServices ccd(connection, nullptr, {});
    EXPECT_EQ(ccd.get_eeprom_size(), 8192);
}

}  // namespace
}  // namespace ox::test

#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/PropertyTesting.h"

namespace ox::test {
namespace {

// A base setting with a small "Camera" list, as the sensor finds it.
struct SettingServices : OpenCamera {
    SettingServices() {
        const ListBuilder camera = ListBuilder(base).addList(1, "Camera");
        camera.addDouble(0, "Gain_dB");
        camera.addInt(1, "Mode").dict({{"Off", 0}});
        ListBuilder(camera.addList(2, "Aoi")).addInt(0, "W");
        log.setLevelMask(0xFFFFFFFF);
    }

    // The services refer to the list and the log, so they are declared last and destroyed first.
    // The base setting is fetched through the function, not handed over as an object.
    ScratchList base;
    LogMsgWriter log{nullptr, nullptr};
    SensorServices services{connection, &log, [this] { return CCompAccess(base); }};
};

TEST(SensorServices, SensorsTailorTheBaseSettingsCameraList) {
    SettingServices open;
    open.services.setPropF("", "Gain_dB", 1.5, -1.0, 12.0, 0.5);
    const CCompAccess gain = find(open.base, "Camera/Gain_dB");
    EXPECT_EQ(gain.propReadF(), 1.5);
    // Without an index the value is read; -2 gives the minimum, -1 the maximum and -3 the step.
    EXPECT_EQ(gain.propReadF(-2), -1.0);
    EXPECT_EQ(gain.propReadF(-1), 12.0);
    EXPECT_EQ(gain.propReadF(-3), 0.5);
    open.services.setPropI("Aoi", "W", 752, 16, 752, 2);
    EXPECT_EQ(find(open.base, "Camera/Aoi/W").propReadI(), 752);
    EXPECT_EQ(find(open.base, "Camera/Aoi/W").propReadI(-2), 16);

    open.services.setPropIEnum_Camera("", "Mode", "Fast", 3);
    SensorDictionary dictionary;
    open.services.getPropIEnumDict("", "Mode", dictionary);
    // The new choice joins those already there: "Off" from the fixture is kept.
    EXPECT_EQ(dictionary, (SensorDictionary{{"Off", 0}, {"Fast", 3}}));
}

TEST(SensorServices, AMissingPropertyIsLogged) {
    SettingServices open;
    DebugCapture capture;
    EXPECT_EQ(open.services.setPropIVal("Aoi", "Missing", 1), 0);
    // The sensor still gets 0, so this line is the only sign of the failure. It is matched
    // literally, with the class name it carries.
    EXPECT_TRUE(capture.contains("ox::CKestrelFunc::setPropIVal: ERROR!!! Failed to write prop Aoi/Missing."));
}

TEST(SensorServices, LongMessagesAreLoggedWhole) {
    SettingServices open;
    DebugCapture capture;
    // Long enough to expose a formatting buffer of fixed size, such as 512 characters, that would
    // cut the message.
    const std::string text(600, 'x');
    open.services.log_message(SensorLogLevel::Detail, "%s: %s\n", "CSensorTest", text.c_str());
    EXPECT_TRUE(capture.contains("CSensorTest: " + text));
}

}  // namespace
}  // namespace ox::test
