/*
 * Checks the USB controller and its EEPROM: which identity it shows with and without firmware, how
 * firmware gets in through memory writes or from a boot image, and which requests each firmware
 * version accepts. Identity is read when the controller starts, so tests change the EEPROM,
 * power-cycle the camera and open a new Wire to see the effect. The EEPROM tests cover address
 * wrapping and what remains on disk after a camera is gone.
 */
#include <filesystem>

#include "platform/os/Files.h"
#include "tests/simulator/Wire.h"

namespace ox::test {
namespace {

using testing::ElementsAre;

// Writing 1 here comes before the firmware is loaded and writing 0 after it, upon which the camera
// leaves the bus and returns with its new identity.
constexpr uint16_t kCpuControl = 0xE600;

TEST(Controller, TakesFirmwareAndReturnsAtTheSameIndex) {
    const struct {
        sim::BootImage boot;
        const char *serial, *before, *after;
    } cases[] = {
        {sim::BootImage::Identifiers, "TWELVE_CHARS", "0101 40BD ", "0103 40BD TWELVE_CHARS"},
        {sim::BootImage::Blank, "", "8613 0001 ", "0103 FFFF UNPROGRAMMED"},
    };
    for (const auto& [boot, serial, before, after] : cases) {
        sim::Camera camera({.serial = serial, .boot = boot});
        // The neighbour makes positions visible. After a firmware load the camera is still at
        // index 0, but after a power cycle it is listed behind the neighbour, at index 1.
        sim::Camera neighbour({.serial = "OTHER"});
        Wire wire;
        EXPECT_EQ(wire.identity(), before);
        // Without firmware the version request is not served.
        EXPECT_FALSE(wire.in(0xB7, 2));

        EXPECT_EQ(wire.out(0xA0, kCpuControl, 0, {1}), Error::None);
        // Two bytes at 0x1FFF would run past the end of memory and are refused, while the same two
        // bytes at 0x1FFE just fit and leave 2 in the last cell.
        EXPECT_EQ(wire.out(0xA0, 0x1FFF, 0, {1, 2}), Error::GeneralFailure);
        EXPECT_EQ(wire.out(0xA0, 0x1FFE, 0, {1, 2}), Error::None);
        EXPECT_EQ(wire.out(0xA0, kCpuControl, 0, {0}), Error::None);

        EXPECT_EQ(wire.out(0xB5), Error::DeviceNotConnected);
        EXPECT_EQ(Wire().identity(), after);
        EXPECT_EQ(camera.controllerMemory()[0x1FFF], 2);
        camera.powerCycle();
        EXPECT_EQ(Wire(1).identity(), before);
    }
}

TEST(Controller, BootsOnlyAWholeImageAndReadsItsIdentityOnlyThen) {
    sim::Camera camera({.type = 0x003C, .serial = "OLD"});
    Wire wire;
    // The type is stored low byte first, so BC 40 reads as 0x40BC.
    wire.writeEeprom(5, {0xBC, 0x40});
    wire.writeEeprom(8160, {'N', 'E', 'W'});
    // The image is a chain of blocks with length and target address, high byte first: one byte
    // 0x5A for 0x0100, then a last block, marked by the top bit of its length, that writes 0 to
    // 0xE600.
    wire.writeEeprom(8, {0x00, 0x01, 0x01, 0x00, 0x5A, 0x80, 0x01, 0xE6, 0x00, 0x00});
    EXPECT_EQ(wire.identity(), "0103 003C OLD");
    camera.powerCycle();
    EXPECT_EQ(Wire().identity(), "0103 40BC NEW");
    EXPECT_EQ(camera.controllerMemory()[0x0100], 0x5A);

    // The first damage aims the block at 0x2000, just past the memory. The second claims two bytes
    // instead of one, so the next header is read a byte late, as 01 E6 00 00. Either way the
    // camera comes up without firmware.
    for (const Bytes& damaged : {Bytes{0x00, 0x01, 0x20, 0x00}, Bytes{0x00, 0x02, 0x01, 0x00}}) {
        camera.writeEeprom(8, damaged);
        camera.powerCycle();
        EXPECT_EQ(Wire().identity(), "8613 0001 ");
    }
}

TEST(Controller, StallsWhatIsMalformedOrNewerThanItsFirmware) {
    const struct {
        // Only the low byte counts as the version: 0x4023 is 35 and too old for request 0xBA,
        // which needs 36, although the whole number is far larger.
        uint16_t version;
        bool in;
        uint8_t request;
        uint16_t value, index, length;
        bool accepted;
    } cases[] = {
        {33, true, 0xB9, 0, 0, 2, false},          {34, true, 0xB9, 0, 0, 2, true},
        {0x4023, true, 0xBA, 0, 0, 1, false},      {36, true, 0xBA, 0, 0, 1, true},
        {38, false, 0xBC, 0, 0, 0, false},         {0x4027, false, 0xBC, 0, 0, 0, true},
        {41, true, 0xBD, 0, 0, 2, false},          {42, true, 0xBD, 0, 0, 2, true},
        {45, true, 0xB7, 0, 0, 1, false},          {45, false, 0xB7, 0, 0, 0, false},
        {45, true, 0xB3, 0, 0, 0, false},          {45, false, 0xB3, 1, 0, 0, false},
        {45, false, 0xB4, 0, 0, 0, false},         {45, true, 0xB1, 0x5100, 0, 2, false},
        {45, true, 0xBF, 0x5100, 0x0202, 2, true}, {45, true, 0xBF, 0x5100, 0x0002, 2, false},
        {45, true, 0xB0, 0xA200, 0, 1, false},     {45, false, 0xA0, 0x0000, 0, 1, false},
    };
    sim::Camera camera;
    Wire wire;
    for (const auto& c : cases) {
        camera.setFirmwareVersion(c.version);
        Bytes packet = Wire::packet(c.in, c.request, c.value, c.index, Bytes(c.length));
        // The loop variable refers into the array, so the pointer difference is the row number.
        EXPECT_EQ(wire.send(packet).error, c.accepted ? Error::None : Error::GeneralFailure) << "row " << &c - cases;
    }
}

TEST(Controller, AnAbsentChipIsReportedOnceAndFailsNoTransfer) {
    sim::Camera camera;
    Wire wire;
    EXPECT_EQ(wire.get(0x70), 0xFF);
    // Asking clears the report: the first answer tells of the failed read, the second is good
    // again. The read itself succeeds and delivers 0xFF.
    EXPECT_FALSE(wire.acknowledged());
    EXPECT_TRUE(wire.acknowledged());

    camera.addI2cMemory(0x70, 8);
    wire.out(0xB0, Wire::i2c(0x70) | 0x10, 0, {7, 8});
    // This write carries just the position 0x10, from which the following read without a register
    // number continues.
    wire.put(0x70, {0x10});
    EXPECT_THAT(wire.in(0xBF, 2, Wire::i2c(0x71), 0x0202).value(), ElementsAre(7, 8));
    EXPECT_TRUE(wire.acknowledged());
}

TEST(Eeprom, WrapsAtItsPagesAndAtItsSize) {
    for (const uint16_t size : {8192, 16384, 32768}) {
        sim::Camera camera({.eepromSize = size});
        Wire wire;
        // The address wraps to 62, and the three bytes go to 62, 63 and then 32, because a write
        // turns back to the start of its 32-byte page. A read instead runs on across the end of
        // the memory to byte 0.
        wire.writeEeprom(size + 62, {1, 2, 3});
        EXPECT_THAT(camera.eeprom(62, 3), ElementsAre(1, 2, 0xFF));
        EXPECT_THAT(camera.eeprom(32, 1), ElementsAre(3));
        // A chip that wrapped at half its size would show the written byte here.
        EXPECT_THAT(wire.readEeprom(size / 2 + 62, 1), ElementsAre(0xFF));
        EXPECT_EQ(wire.readEeprom(size - 1, 2).at(1), 0xC2);
    }
}

TEST(Eeprom, IsKeptByTypeAndSerialInsideTheHomeFolder) {
    const sim::CameraConfig config{.serial = "../../up", .keepEeprom = true};
    {
        // The inner scope ends this camera before the next one with the same type and serial loads
        // what it left.
        sim::Camera camera(config);
        Wire().writeEeprom(7000, {42});
    }
    EXPECT_EQ(sim::Camera(config).eeprom()[7000], 42);
    const std::string folder = os::homeFolder() + "/simulator";
    // The serial contains path separators, so finding the one file in this folder shows that they
    // did not lead out of it.
    EXPECT_EQ(os::listDirectory(folder + "/*.eeprom").size(), 1U);
    EXPECT_EQ(sim::Camera({.type = 0x003C, .serial = config.serial, .keepEeprom = true}).eeprom()[7000], 0xFF);

    // What cannot be kept must not read back as written.
    sim::Camera camera(config);
    std::filesystem::remove_all(folder);
    // A plain file now stands where the folder was, so saving must fail. The write is then
    // dropped, and the old 42 is still read back.
    ASSERT_TRUE(os::replaceFile(folder, "in the way"));
    Wire().writeEeprom(7000, {43});
    EXPECT_THAT(Wire().readEeprom(7000, 1), ElementsAre(42));
    EXPECT_THROW(sim::Camera{config}, std::runtime_error);
    std::filesystem::remove(folder);
}

}  // namespace
}  // namespace ox::test
