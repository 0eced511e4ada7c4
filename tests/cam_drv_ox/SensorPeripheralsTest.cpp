/*
 * Checks the small devices around the sensor: digital outputs and inputs, the frequency counter,
 * access counting, I2C debug commands and the lens controller. The tests prepare replies and
 * errors in the fake services, call the sensor and compare return values, recorded traffic and log
 * lines.
 */
#include "tests/cam_drv_ox/BareSensor.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using Peripherals = BareSensorTest;

TEST_F(Peripherals, DigitalOutputsAreWrittenAtOnceAndAgainAfterAReset) {
    for (const std::uint32_t word : {0x7171, 0x0701, 0x1217}) {
        sensor.set_digout(word);
    }
    // Sends nothing to register 58, since the last word is already there; only the reset makes the
    // next update repeat 0xA1.
    sensor.update_sensor();
    sensor.reset();
    sensor.update_sensor();
    EXPECT_THAT(camera.writtenTo(58), ElementsAre(0x52, 0x10, 0xA1, 0xA1));
}

TEST_F(Peripherals, DigitalInputsAndTheirThreshold) {
    camera.deviceReplies[59] = {0x03};
    EXPECT_EQ(sensor.read_digin(), 3u);
    sensor.write_mode_register(6);
    sensor.write_mode_register(7);
    EXPECT_EQ(camera.recorded(Kind::FpgaByte), (Writes{{0x2004, 0}, {0x2004, 255}}));
}

TEST_F(Peripherals, FrequencyIsTheCountPerGateTime) {
    camera.deviceReplies[46] = {0x00, 0x21, 0x03};  // not ready, then 0x0321: a count of 400
    // Bit 0 of 0x0321 is the ready mark and the rest, 801 >> 1, is 400; 400 counts in a gate of
    // 100 ms give 4000 Hz.
    EXPECT_EQ(sensor.measure_frequency(1, 2), 4000.0);
    EXPECT_THAT(camera.writtenTo(46), ElementsAre(0xC2, 0x42, 0x12));
    EXPECT_EQ(camera.recorded(Kind::Wait), (Writes{{0, 100}, {0, 10}}));

    camera.deviceReplies[46] = {0x21, 0x03};
    EXPECT_EQ(sensor.measure_frequency(0, 0), 40000.0);
}

TEST_F(Peripherals, FrequencyIsZeroOnAnyFailure) {
    EXPECT_EQ(sensor.measure_frequency(2, 0), 0.0);
    EXPECT_THAT(camera.traffic, ElementsAre());

    // Bit 0 stays clear, so the polling ends after ten reads; the log counts channels from 1.
    camera.deviceReplies[46] = {0x20};
    EXPECT_EQ(sensor.measure_frequency(0, 1), 0.0);
    EXPECT_EQ(camera.recorded(Kind::DeviceRead).size(), 10u);
    EXPECT_TRUE(camera.logged("Frequency measure timeout (channel=1)"));

    camera.deviceReplies[46] = {0x21};
    camera.i2cErrors = {0, 5};
    EXPECT_EQ(sensor.measure_frequency(0, 1), 0.0);
    EXPECT_TRUE(camera.logged("Frequency measure i2c error(5) (channel=1)"));
    EXPECT_EQ(sensor.measure_frequency(0, 1), 0.0);
    EXPECT_TRUE(camera.logged("Frequency measure i2c error (channel=1)"));
}

TEST_F(Peripherals, OnlyCmosBoardsCountSensorAccess) {
    EXPECT_FALSE(sensor.acquire_access());
    camera.boardId = 0x4000;
    EXPECT_TRUE(sensor.acquire_access());
    EXPECT_TRUE(sensor.release_access());
    // The count is back at 0, so this release is refused and writes nothing.
    EXPECT_FALSE(sensor.release_access());
    EXPECT_EQ(camera.recorded(Kind::FpgaByte), (Writes{{0x2010, 3}, {0x2010, 0}}));
    EXPECT_TRUE(camera.logged("which is already 0", SensorLogLevel::Error));
}

TEST_F(Peripherals, DebugCommands) {
    camera.chipDevice = 0x48;
    // Numbers may be decimal, octal or hex: 72 is device 0x48, 010 is register 8, and 0x1FF is cut
    // to 0xFF. Words after the data are ignored, and data of -1 is answered with ok but not
    // written.
    const struct {
        std::string command;
        std::string reply;
        Writes writes;
    } cases[] = {
        {"w 0x48 0x0d 5", "w 0x48 0x0d 5 ok", {{13, 5}}},
        {"m 2 72 010 0x1FF and more", "m 2 72 010 0x1FF and more ok", {{8, 0xFF}, {8, 0xFF}}},
        {"w 0x48 13 -1", "w 0x48 13 -1 ok", {}},
        {"w 0x48 13", "Err: Short cmd: w addr subaddr data", {}},
        {"m 1 0x48 13", "Err: Short cmd: m repeat addr subaddr data", {}},
        {"m 65536 0x48 13 1", "Err: Too many repeats: at most 65535", {}},
        {"m 0x7fffffffffffffff 0x48 13 1", "Err: Too many repeats: at most 65535", {}},
        {"r 0x48 13 1", "", {}},
        {"", "", {}},
    };
    for (const auto& [command, reply, writes] : cases) {
        camera.clearRecord();
        EXPECT_EQ(sensor.i2c_debug_command(command), reply);
        EXPECT_EQ(camera.recorded(Kind::Register), writes) << command;
    }
}

TEST_F(Peripherals, TalksToALensControllerThatAcknowledges) {
    camera.i2cErrors = {7, 0};  // the first is left from an earlier transfer
    camera.textReply = "<04 1>";
    sensor.motor_focus_send_01();
    EXPECT_EQ(sensor.motor_focus_command("<04>\r"), "<04 1>");
    sensor.motor_focus_send_03_02();
    EXPECT_THAT(camera.texts, ElementsAre("<01>\r", "<04>\r", "<03>\r", "<02>\r"));
}

TEST_F(Peripherals, AMissingLensControllerIsProbedAtMostOnce) {
    // The probe meets error 7, so the controller counts as absent and the later command causes no
    // traffic.
    camera.i2cErrors = {0, 7, 0};
    sensor.motor_focus_send_01();
    sensor.motor_focus_send_03_02();

    BareSensor withOldFirmware(&camera);
    // Told so beforehand, this sensor answers without a probe; the one read of device 102 belongs
    // to the first sensor.
    withOldFirmware.set_motor_focus_absent();
    EXPECT_FALSE(withOldFirmware.motor_focus_present());
    EXPECT_THAT(camera.traffic, ElementsAre(Transfer{Kind::DeviceRead, 102}));
}

}  // namespace
}  // namespace ox::test
