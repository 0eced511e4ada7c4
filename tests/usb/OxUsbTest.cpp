/*
 * Tests a connection to one camera: opening it by serial number, reading and writing over I2C, the
 * EEPROM with its areas, and updating the firmware. Opening depends on the device map that an
 * enumeration fills, so tests that build a connection themselves enumerate first unless the
 * missing entry is the point. Many tests start the camera's log and then check which transfers
 * were sent, since a refused call must not reach the device. Others look straight into the
 * simulated EEPROM to see what was really stored or left alone.
 */
#include "fx2/Fx2.h"
#include "tests/support/DebugCapture.h"
#include "tests/usb/UsbTesting.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr uint8_t kEeprom = 0xA2;

TEST(Connection, EnableOpensOnceAndClosesOnce) {
    OpenCamera open;
    EXPECT_TRUE(open.connection.isOpen());
    EXPECT_EQ(open.owner.opens, 1);
    EXPECT_EQ(open.owner.lastFirmwareVersion, 45u);
    EXPECT_EQ(open.connection.enable(true), COxUsb::kAlreadyInState);
    EXPECT_EQ(open.connection.enable(false), 0);
    EXPECT_FALSE(open.connection.isOpen());
    EXPECT_THROW(open.connection.reset_fifo(), EDeviceNotOpen);

    COxUsb fresh(DriverKind::Own, nullptr, nullptr, open.camera.serial());
    // A new connection starts out disabled, so disabling it changes nothing.
    EXPECT_EQ(fresh.enable(false), COxUsb::kAlreadyInState);
}

TEST(Connection, OpenNeedsTheSerialNumberInTheDeviceMap) {
    // The camera is plugged in but was not enumerated, so the device map has no entry for it.
    sim::Camera camera({.serial = "NEVERSEEN"});
    sim::settle();
    COxUsb connection(DriverKind::Own, testLog(), nullptr, "NEVERSEEN");
    DebugCapture debug;
    EXPECT_EQ(connection.enable(true), COxUsb::kUnknownSerial);
    EXPECT_THAT(debug.text(), HasSubstr("ox::COxUsb::open: Device NEVERSEEN can't be found in device map.\n"));
    // After a failed enable(true) the connection no longer counts as disabled: closing it throws,
    // where a fresh one would answer kAlreadyInState.
    EXPECT_THROW(connection.enable(false), EDeviceNotOpen);

    COxUsb generic(DriverKind::Generic, nullptr, nullptr, "NEVERSEEN");
    EXPECT_EQ(generic.getTransferHeaderSize(), 38);
}

// The generic driver's back-end finds no camera, so a connection through it never reaches one.
TEST(Connection, TheGenericDriverOpensNoCamera) {
    sim::Camera camera({.serial = "GENERIC"});
    sim::settle();
    // This puts the serial number into the device map, so the failure below is due to the driver
    // and not to an unknown serial.
    ASSERT_EQ(enumerate().size(), 1u);
    camera.startLog();
    COxUsb generic(DriverKind::Generic, nullptr, nullptr, "GENERIC");
    EXPECT_LT(generic.enable(true), 0);
    EXPECT_FALSE(generic.isOpen());
    EXPECT_TRUE(camera.log().empty());
}

// After an unplug the indices close up, and the map's index may name another camera.
TEST(Connection, AStaleIndexNeverOpensAnotherCamera) {
    auto first = std::make_unique<sim::Camera>(sim::CameraConfig{.serial = "FIRST"});
    sim::Camera second({.serial = "SECOND"});
    sim::settle();
    ASSERT_EQ(enumerate().size(), 2u);  // FIRST at 0, SECOND at 1
    // SECOND moves up to index 0, but the map still says 1, because nothing enumerates again.
    first.reset();
    sim::settle();

    RecordingOwner owner;
    COxUsb toSecond(DriverKind::Own, nullptr, &owner, "SECOND");
    EXPECT_EQ(toSecond.enable(true), 0);
    uint8_t id = 7;
    EXPECT_EQ(toSecond.set_devid(id), 0);
    // Finding the new ID in SECOND's own EEPROM proves which camera the connection reached.
    EXPECT_THAT(second.eeprom(8191, 1), ElementsAre(7));

    COxUsb toFirst(DriverKind::Own, nullptr, nullptr, "FIRST");
    // The map gives index 0 for FIRST, where SECOND now sits. The open must fail rather than hand
    // over the wrong camera.
    EXPECT_EQ(toFirst.enable(true), COxUsb::kOpenFailed);
    EXPECT_FALSE(toFirst.isOpen());
}

TEST(Connection, I2cSubAddressesMustFitTheirWidth) {
    OpenCamera open;
    open.camera.addI2cMemory(0x70, 8);
    Bytes data(16);
    // 0xF0 + 16 = 0x100, so the last byte read is at 0xFF, the highest sub-address that 8 bits can
    // hold.
    EXPECT_EQ(open.connection.i2c_read_sub(0x70, 0xF0, 8, data), 0u);

    // One byte more would need sub-address 0x100, which is the upper end named in the error text.
    Bytes tooMany(17);
    try {
        open.connection.i2c_read_sub(0x70, 0xF0, 8, tooMany);
        ADD_FAILURE();
    } catch (const EI2CSubAddressOutOfBounds& error) {
        EXPECT_EQ(error.getErrorCode(), -5007);
        EXPECT_THAT(error.getErrorString(), HasSubstr("0x00f0 to 0x0100"));
    }

    open.camera.startLog();
    // The EEPROM is not accepted with 8-bit sub-addresses, even for a range that would fit, and
    // the refusal comes before any read.
    EXPECT_THROW(open.connection.i2c_read_sub(kEeprom, 0, 8, data), EI2CSubAddressOutOfBounds);
    EXPECT_TRUE(open.camera.log(sim::isI2cRead(kEeprom)).empty());
    // A width of 5 bits sends nothing to the device, although the call returns 0.
    EXPECT_EQ(open.connection.i2c_write_sub(0x70, 0, 5, data), 0u);
    EXPECT_TRUE(open.camera.log(sim::isI2cWrite(0x70)).empty());

    EXPECT_EQ(open.connection.i2c_read_sub(kEeprom, 8160, 16, std::span(data).first(8)), 0u);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 8), open.camera.eeprom(8160, 8));
}

TEST(Connection, EepromRangesEndAtTheChip) {
    OpenCamera open({.eepromSize = 16384});
    EXPECT_EQ(open.connection.get_eeprom_size(), 16384);
    // Kept to show that a write past the end does not wrap round. From 16382, the last two of four
    // bytes would land at 0 and 1.
    const Bytes header = open.camera.eeprom(0, 4);
    Bytes data = {1, 2, 3, 4};
    open.camera.startLog();
    EXPECT_THROW(open.connection.i2c_write_sub(kEeprom, 16382, 16, data), EI2CSubAddressOutOfBounds);
    EXPECT_THROW(open.connection.i2c_read_sub(kEeprom, 16384, 16, data), EI2CSubAddressOutOfBounds);
    EXPECT_TRUE(open.camera.log(sim::isI2cWrite(kEeprom)).empty());
    EXPECT_EQ(open.camera.eeprom(0, 4), header);

    // 16380 + 4 = 16384, so this range ends exactly with the chip and is allowed.
    EXPECT_EQ(open.connection.i2c_write_sub(kEeprom, 16380, 16, data), 0u);
    EXPECT_EQ(open.camera.eeprom(16380, 4), data);
}

TEST(Connection, SixteenBitReadsAdvanceTheSubAddress) {
    OpenCamera open;
    open.camera.addI2cMemory(0x70, 16);
    // The bytes all differ, so a read that stayed at the first sub-address would return 0x11 three
    // times and be noticed.
    const Bytes data = {0x11, 0x22, 0x33};
    EXPECT_EQ(open.connection.i2c_write_sub(0x70, 0x0100, 16, data), 0u);
    Bytes back(3);
    EXPECT_EQ(open.connection.i2c_read_sub(0x70, 0x0100, 16, back), 0u);
    EXPECT_EQ(back, data);
}

TEST(Connection, FailedTransfersThrowWithTheirAddress) {
    OpenCamera open;
    open.camera.inject({.kind = sim::FaultKind::Fail, .only = sim::isI2cWrite(0x54)});
    const Bytes byte = {1};
    try {
        open.connection.i2c_write(0x54, COxUsb::kNoSubAddress, byte);
        ADD_FAILURE();
    } catch (const EI2CAccessFailed& error) {
        // A transfer without a sub-address shows kNoSubAddress in the text, as 0xffffffff.
        EXPECT_EQ(error.getErrorString(), "I2C write error(addr: 0x00000054, subaddr: 0xffffffff, 1 bytes)");
    }
    open.camera.inject({.kind = sim::FaultKind::Fail, .only = sim::isRequest(kFx2ResetImageFifo)});
    EXPECT_THROW(open.connection.reset_fifo(), EResettingFIFOFailed);
}

TEST(Connection, LoadsTheFpga) {
    OpenCamera open;
    open.connection.fpga_load(sim::makeBitFile(300));
    EXPECT_TRUE(open.camera.isFpgaConfigured());
    Bytes damaged = sim::makeBitFile(300);
    // With its last byte missing the file no longer loads. The loader's result, -9, has to appear
    // in the exception's text.
    damaged.pop_back();
    try {
        open.connection.fpga_load(damaged);
        ADD_FAILURE();
    } catch (const EGeneralFX2Failure& error) {
        EXPECT_EQ(error.getErrorString(), "ox::COxUsb::fpga_load: fx2_fpga_load call failed(function result: -9)");
    }
}

TEST(Connection, OlderFirmwareLeavesOutWhatItDoesNotKnow) {
    const struct {
        uint16_t version;
        bool switchesPower;
        bool countsRetransmits;
    } cases[] = {{0x4027, true, true}, {38, false, true}, {33, false, false}};
    // Version 38 cannot switch the power but has the counter, and 33 has neither. What the
    // firmware lacks is left out quietly: the camera stays powered, and the counter reads as
    // negative without a request being sent.
    for (const auto& c : cases) {
        OpenCamera open({.firmwareVersion = c.version});
        open.camera.startLog();
        open.connection.set_pwr(false);
        EXPECT_EQ(open.camera.isPowered(), !c.switchesPower) << c.version;
        EXPECT_EQ(open.connection.read_counter16() >= 0, c.countsRetransmits);
        EXPECT_EQ(open.camera.log(sim::isRequest(kFx2Counter16)).size(), c.countsRetransmits ? 1u : 0u);
        EXPECT_EQ(open.camera.log(sim::isRequest(kFx2I2cError)).size(), 0u);
    }
    OpenCamera old({.firmwareVersion = 35});
    old.camera.startLog();
    // Version 35 cannot be asked for the I2C error, so the answer is 0 and the bus stays quiet.
    EXPECT_EQ(old.connection.i2c_geterr(), 0u);
    EXPECT_TRUE(old.camera.log().empty());
}

TEST(Connection, EstimatesTheEepromSizeOnceAndStoresIt) {
    const struct {
        size_t size;
        uint8_t code;
    } cases[] = {{8192, 0}, {16384, 1}, {32768, 2}, {65536, 3}};
    for (const auto& [size, code] : cases) {
        OpenCamera open({.eepromSize = size});
        // 0xFF at 8190 means that no size has been stored yet, which forces the probing. The code
        // stored afterwards gives the size as 8192 shifted left by it: code 2 is 8192 * 4 = 32768.
        open.camera.writeEeprom(8190, Bytes{0xFF});
        EXPECT_EQ(open.connection.get_eeprom_size(), static_cast<int>(size));
        EXPECT_THAT(open.camera.eeprom(8190, 1), ElementsAre(code));
    }
}

// Once the code is stored, each call reads it and nothing else, and answers what the EEPROM holds now.
TEST(Connection, AsksTheEepromForItsSizeAtEveryCall) {
    OpenCamera open({.eepromSize = 32768});
    open.camera.writeEeprom(8190, Bytes{0xFF});
    EXPECT_EQ(open.connection.get_eeprom_size(), 32768);
    open.camera.startLog();
    EXPECT_EQ(open.connection.get_eeprom_size(), 32768);
    const std::vector<sim::Transfer> traffic = open.camera.log();
    ASSERT_EQ(traffic.size(), 1u);
    EXPECT_TRUE(sim::isI2cRead(kEeprom)(traffic[0]));
    EXPECT_EQ(traffic[0].index, 8190);
    EXPECT_EQ(traffic[0].length, 1u);

    // The chip really has 32768 bytes, but the stored code is believed without probing again: code
    // 1 gives 16384.
    open.camera.writeEeprom(8190, Bytes{1});
    open.camera.startLog();
    EXPECT_EQ(open.connection.get_eeprom_size(), 16384);
    EXPECT_EQ(open.camera.log().size(), 1u);
    open.camera.inject({.kind = sim::FaultKind::Fail, .only = sim::isI2cRead(kEeprom)});
    // If the code cannot be read, the smallest size is the answer for this call alone. Nothing is
    // written, so the next call returns the stored size again.
    EXPECT_EQ(open.connection.get_eeprom_size(), 8192);
    EXPECT_EQ(open.connection.get_eeprom_size(), 16384);
    EXPECT_THAT(open.camera.eeprom(8190, 1), ElementsAre(1));
}

TEST(Connection, AFailedProbeIsNotStored) {
    OpenCamera open({.eepromSize = 32768});
    open.camera.writeEeprom(8190, Bytes{0xFF});
    // The first two EEPROM reads pass and the third fails, which cuts the probing short.
    open.camera.inject({.kind = sim::FaultKind::Fail, .only = sim::isI2cRead(kEeprom), .after = 2});
    EXPECT_EQ(open.connection.get_eeprom_size(), 8192);
    // Storing the fallback of 8192 would fix a wrong size for good. The byte stays 0xFF, so the
    // next call probes again and stores code 2.
    EXPECT_THAT(open.camera.eeprom(8190, 1), ElementsAre(0xFF));
    EXPECT_EQ(open.connection.get_eeprom_size(), 32768);
    EXPECT_THAT(open.camera.eeprom(8190, 1), ElementsAre(2));
}

TEST(Connection, EepromAreas) {
    OpenCamera open;
    Bytes entry(30, 0xAB);
    // The area starts at 8130 and holds 30 bytes. A start one byte off or a size one byte too
    // large is refused before anything is written, as the untouched 0xFF bytes show.
    EXPECT_EQ(open.connection.write_eeprom(8131, 30, entry), COxUsb::kWrongOffset);
    EXPECT_EQ(open.connection.write_eeprom(8130, 31, entry), COxUsb::kWrongSize);
    EXPECT_EQ(open.camera.eeprom(8130, 30), Bytes(30, 0xFF));
    EXPECT_EQ(open.connection.write_eeprom(8130, 30, entry), 0);
    EXPECT_EQ(open.camera.eeprom(8130, 30), entry);
    EXPECT_EQ(open.connection.get_eeprom_data_size(), 30);

    Bytes user(512);
    for (size_t i = 0; i < user.size(); ++i) {
        user[i] = static_cast<uint8_t>(i);
    }
    EXPECT_EQ(open.connection.set_user_data(user), 0);
    Bytes back(512);
    EXPECT_EQ(open.connection.get_user_data(back), 0);
    EXPECT_EQ(back, user);
    // The round trip alone would also pass if writing and reading used the same wrong place, so
    // the block is looked up in the chip as well.
    EXPECT_EQ(open.camera.eeprom(7000, 512), user);
}

// The serial number, device ID and user data of a camera, as a programmer reads them.
Bytes identity(const sim::Camera& camera) {
    // The result is 512 + 12 + 1 = 525 bytes, which a firmware update has to leave as they were.
    Bytes bytes = camera.eeprom(7000, 512);
    for (const uint8_t byte : camera.eeprom(8160, 12)) {
        bytes.push_back(byte);
    }
    bytes.push_back(camera.eeprom(8191, 1)[0]);
    return bytes;
}

TEST(FirmwareUpdate, AnUnplugAnywhereFailsHarmlesslyAndARepeatSucceeds) {
    sim::Camera camera({.type = 0x40BC, .serial = "KS000042"});
    // The user data and the device ID get recognisable values, so that an update that erased or
    // overwrote them would show.
    camera.writeEeprom(7000, Bytes(512, 0x3C));
    camera.writeEeprom(8191, Bytes{17});
    const Bytes before = identity(camera);
    sim::settle();

    uint64_t length = 0;  // the transfers of a whole update
    const auto update = [&](std::optional<uint64_t> unplugAfter) {
        // An interrupted update can leave the camera without firmware to start from. The first
        // enumeration then loads it, the camera returns, and the second one enters its serial
        // number in the map that enable needs.
        enumerate();  // a camera left waiting for firmware gets it in RAM
        sim::settle();
        enumerate();
        COxUsb connection(DriverKind::Own, nullptr, nullptr, "KS000042");
        EXPECT_EQ(connection.enable(true), 0);
        if (unplugAfter) {
            // The fault lets this many transfers through from now on, so the count is taken right
            // after it. Transfers made by opening the connection are not included.
            camera.inject({.kind = sim::FaultKind::Unplug, .after = *unplugAfter});
        }
        const uint64_t start = camera.transferCount();
        const int result = connection.loadFirmwareHexEep("firmware.hex", false);
        length = camera.transferCount() - start;
        return result;
    };

    ASSERT_EQ(update(std::nullopt), 0);
    // Later runs overwrite length, failed ones included, so the full count is copied first.
    const uint64_t whole = length;
    for (const uint64_t unplugAfter :
         {uint64_t{0}, uint64_t{1}, whole / 8, whole / 4, whole / 2, whole * 3 / 4, whole - 40, whole - 2, whole - 1}) {
        SCOPED_TRACE(unplugAfter);
        EXPECT_NE(update(unplugAfter), 0);
        EXPECT_FALSE(camera.isPlugged());
        EXPECT_EQ(identity(camera), before);
        camera.clearFaults();
        camera.plug();
        sim::settle();
    }

    EXPECT_EQ(update(std::nullopt), 0);
    EXPECT_EQ(identity(camera), before);
    // No enumeration follows this start, so the camera must come up with running firmware from its
    // EEPROM alone.
    camera.powerCycle();
    sim::settle();
    EXPECT_EQ(camera.productId(), kProductRunningFirmware);
    EXPECT_EQ(camera.type(), 0x40BC);
    EXPECT_EQ(camera.serial(), "KS000042");
}

TEST(FirmwareUpdate, VerifyingADifferentFirmwareChangesNothing) {
    OpenCamera open;  // with the factory's firmware, which is not the module's
    const Bytes before = open.camera.eeprom();
    open.camera.startLog();
    // With true the file is only compared. The difference gives a negative result, and the EEPROM
    // must not receive a single write.
    EXPECT_LT(open.connection.loadFirmwareHexEep("firmware.hex", true), 0);
    EXPECT_TRUE(open.camera.log(sim::isI2cWrite(kEeprom)).empty());
    EXPECT_EQ(open.camera.eeprom(), before);
}

TEST(FirmwareUpdate, SerialAndTypeTakeEffectAtTheNextStart) {
    OpenCamera open({.type = 0x40BC, .serial = "OLD"});
    EXPECT_EQ(open.connection.setSerialAndType("NEWSERIAL", 0x40BD), 0);
    // The new values are in the EEPROM, but the running camera keeps the identity it started with.
    EXPECT_EQ(open.camera.serial(), "OLD");
    // The connection is closed first, so that it does not act on the power cycle itself.
    ASSERT_EQ(open.connection.enable(false), 0);
    open.camera.powerCycle();
    sim::settle();
    const std::vector<FoundDevice> waiting = enumerate();  // the C0 header waits for firmware
    EXPECT_TRUE(waiting.empty());
    sim::settle();
    const std::vector<FoundDevice> found = enumerate();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].serial, "NEWSERIAL");
    // The type that was written comes back as the device release.
    EXPECT_EQ(found[0].deviceRelease, 0x40BDu);
}

}  // namespace
}  // namespace ox::test
