// The parts of the common frame that are chosen by a chip's description.
#include <gmock/gmock.h>

#include "cam_drv_ox/cmos/SensorCMOS.h"
#include "tests/cam_drv_ox/support/FakeSensorServices.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using Kind = Transfer::Kind;

// The three overrides contribute nothing, so what the fake records comes from the base class
// alone. The using lines open members of the base to the tests. The tests edit the description
// after construction and expect the sensor to follow it.
class BareChip : public CSensorCMOS {
public:
    BareChip(CSensorInterface* services, const CmosChip& chip) : CSensorCMOS(services, chip) {}

    using CSensorCMOS::Force;
    using CSensorCMOS::set_force_write;
    using CSensorCMOS::set_i2c_reg_cached;
    using CSensorCMOS::set_i2c_reg_masked;

private:
    void start_chip() override {}
    std::uint32_t write_groups() override { return 0; }
    std::string create_properties(bool, bool) override { return {}; }
};

struct CmosFrame : testing::Test {
    // The fake must answer at the device named in the description. A test that changes chip.device
    // has to change both.
    CmosFrame() { camera.chipDevice = chip.device; }

    CmosChip chip{.driverName = "Bare",
                  .width = 64,
                  .height = 48,
                  .maxBinningFactor = 2,
                  .device = 0x1020,
                  .access = RegisterAccess::LowByteFromNext,
                  .cachedRegisters = 16,
                  .sensorSignals = 0x97,
                  .sensorFamily = 3};
    FakeSensorServices camera{0x4000};
    // Declared last because it is built from the two members above, which must already exist and
    // must outlive it.
    BareChip sensor{&camera, chip};
};

// Five of the writes reach the chip. The second merges to (0xFFFF & ~0xF0) | (0x1234 & 0xF0) =
// 0xFF3F, so the plain write of 0xFF3F after it is dropped. The same value then goes out once
// through Force::Yes, once under set_force_write, which returns the former setting, and once after
// reinit, which forgets the cache. Register 16 is refused because 16 cached registers end at index
// 15.
TEST_F(CmosFrame, CacheSendsOnlyWhatTheChipMayNotHold) {
    sensor.set_i2c_reg_masked(2, 0xFFFF, 0x00F0);  // nothing to merge with
    sensor.set_i2c_reg_masked(2, 0x1234, 0x00F0);
    sensor.write_register(2, 0xFF3F);
    sensor.set_i2c_reg_cached(2, 0xFF3F, BareChip::Force::Yes);
    EXPECT_FALSE(sensor.set_force_write(true));
    sensor.write_register(2, 0xFF3F);
    EXPECT_TRUE(sensor.set_force_write(false));
    sensor.reinit(SensorColorMode::Grey);
    sensor.write_register(2, 0xFF3F);
    EXPECT_EQ(sensor.set_i2c_reg_cached(16, 1), -1);
    EXPECT_EQ(camera.recorded(Kind::Register),
              (Writes{{2, 0xFFFF}, {2, 0xFF3F}, {2, 0xFF3F}, {2, 0xFF3F}, {2, 0xFF3F}}));
}

// A value may enter the cache only after its write succeeded, otherwise the repeated call would
// look redundant and be dropped. The merge still starts from 0x8000: 0x8000 | 0x12 = 0x8012.
TEST_F(CmosFrame, AFailedWriteIsRepeatedAndKeepsTheBitsOutsideItsMask) {
    sensor.write_register(2, 0x8000);
    camera.failAfter(0);
    EXPECT_THROW(sensor.set_i2c_reg_masked(2, 0x12, 0x7F), EoxUSB);
    sensor.set_i2c_reg_masked(2, 0x12, 0x7F);
    EXPECT_EQ(camera.registers[2], 0x8012u);

    // A negative result ends like a thrown transfer: it is logged, raised as EoxUSB and leaves the
    // cache alone, so the same value is sent again afterwards.
    camera.registerWriteResult = -4;
    EXPECT_THROW(sensor.write_register(2, 1), EoxUSB);
    EXPECT_TRUE(camera.logged("Bare::set_i2c_reg_cached: i2c write failed. result -4", SensorLogLevel::Error));
    camera.registerWriteResult = 0;
    sensor.write_register(2, 1);
    EXPECT_EQ(camera.registers[2], 1u);
}

TEST_F(CmosFrame, ReadsARegisterInTheChipsOwnWay) {
    const std::tuple<RegisterAccess, std::uint32_t, Writes> cases[] = {
        {RegisterAccess::LowByteFromNext, 0x1020, {{4, 0}, {5, 0}}},
        {RegisterAccess::LowByteFromF0, 144, {{4, 0}, {0xF0, 0}}},
        {RegisterAccess::LowByteFollows, 186, {{4, 0}}},
    };
    camera.registers[4] = 0x1234;
    for (const auto& [access, device, reads] : cases) {
        chip.access = access;
        chip.device = camera.chipDevice = device;
        camera.clearRecord();
        EXPECT_EQ(sensor.read_register(4), 0x1234u);
        // Register 17 lies beyond the cached range and reads as all ones without any bus traffic,
        // which is why the expected reads name only register 4 and its low byte source.
        EXPECT_EQ(sensor.read_register(17), 0xFFFFFFFFu);
        EXPECT_EQ(camera.recorded(Kind::RegisterRead), reads);
        EXPECT_TRUE(sensor.is_sensor_i2c_address((device & 0xFF) + 1));
    }

    chip.access = RegisterAccess::SingleByte;
    camera.eightBitRegisters = true;
    // Only the low byte of 0x156 survives on a chip with eight-bit registers.
    sensor.write_register(4, 0x156);
    EXPECT_EQ(sensor.read_register(4), 0x56u);
}

TEST_F(CmosFrame, OptionalStepsFollowTheDescription) {
    // Without stopsTimingGenerator a restart touches nothing at all.
    sensor.restart();
    EXPECT_THAT(camera.traffic, ElementsAre());

    chip.stopsTimingGenerator = true;
    chip.pulsesResetAtStartUp = true;
    chip.log.writeNotAcknowledged = "%s: i2c error: %i\n";
    sensor.reinit(SensorColorMode::Grey);
    // The reset pulse clears bit 0 of sensorSignals and sets it again: 0x97, 0x96, 0x97.
    EXPECT_EQ(camera.recorded(Kind::FpgaByte), (Writes{{0x2004, 0x20}, {0x2003, 0x96}, {0x2003, 0x97}}));
    EXPECT_EQ(camera.recorded(Kind::Wait), (Writes{{0, 10}}));

    sensor.start();
    sensor.restart();
    // The first 1 belongs to start, the 0 and 1 to restart.
    EXPECT_THAT(camera.writtenTo(54), ElementsAre(1, 0, 1));

    camera.i2cErrors = {6};
    sensor.write_register(2, 1);
    EXPECT_TRUE(camera.logged("Bare::set_i2c_reg_cached: i2c error: 0"));
}

}  // namespace
}  // namespace ox::test
