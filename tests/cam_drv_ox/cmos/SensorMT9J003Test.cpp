/*
 * Checks how the MT9J003 driver turns settings into chip registers and FPGA bytes, using a fake
 * camera that records each transfer. The board seeds the fake with the identity the driver looks
 * for and runs reinit, so tests begin with a programmed chip. They then call setters followed by
 * an update, and compare the register map or the recorded traffic. Window and exposure belong
 * together, because the line length set by the window decides how many rows an exposure needs.
 * Tables of cases often run on one sensor, so settings carry over from one case to the next.
 */
#include <gmock/gmock.h>

#include "cam_drv_ox/cmos/SensorMT9J003.h"
#include "tests/cam_drv_ox/support/FakeSensorServices.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::IsSupersetOf;
using Kind = Transfer::Kind;
using Values = std::map<std::uint32_t, std::uint32_t>;

// The fake is seeded before reinit, because start-up reads the identity from register 0x3000 and
// programs the chip only if it finds 0x2C01.
struct Board {
    explicit Board(std::uint32_t boardId = 0x40CC, SensorColorMode colour = SensorColorMode::Grey) : camera(boardId) {
        camera.chipDevice = 0x1020;
        camera.registers[0x3000] = 0x2C01;
        camera.deviceReplies[63] = {20};
        initResult = sensor.reinit(colour);
    }

    // Clears the record but not the registers. The returned reference therefore shows the whole
    // state of the chip, while camera.recorded tells what this update alone sent.
    const Values& update() {
        camera.clearRecord();
        sensor.update_sensor();
        return camera.registers;
    }

    FakeSensorServices camera;
    // Keeps the address of the camera, so the camera must be declared first.
    CSensorMT9J003 sensor{&camera};
    int initResult = 0;
};

struct MT9J003 : testing::Test, Board {};

// Accepts further registers beside the listed ones; a value left by an earlier update also
// satisfies it.
auto Holds(const Values& values) {
    return IsSupersetOf(values);
}

TEST_F(MT9J003, StartUp) {
    EXPECT_EQ(initResult, 0);
    EXPECT_EQ(camera.bitFiles.size(), 1u);
    EXPECT_THAT(camera.writtenTo(54), testing::Contains(0x30u));
    EXPECT_THAT(camera.registers, Holds({{0x3056, 0x1040}, {0x3058, 0x1053}, {0x3064, 0x805}, {0x31AE, 0x301}}));
    // The full window in full resolution.
    EXPECT_THAT(camera.registers, Holds({{0x3004, 112},
                                         {0x3008, 3951},
                                         {0x3002, 8},
                                         {0x3006, 2755},
                                         {0x034C, 3840},
                                         {0x034E, 2748},
                                         {0x0342, 3952},
                                         {0x0340, 2892},
                                         {0x0400, 0},
                                         {0x0404, 16},
                                         {0x3040, 0x0241}}));
    // Only two bits are compared, as the others are of no interest here: 0x0002 must be set and
    // 0x8000 clear once the update is over.
    EXPECT_EQ(camera.registers.at(0x301A) & 0x8002, 0x0002u);
    EXPECT_THAT(camera.fpgaMemory, Holds({{0x2003, 0xD7}, {0x2007, 3}, {0x2013, 3}}));
    EXPECT_EQ(sensor.get_info(SensorInfo::Capabilities), 0x4175);
    EXPECT_EQ(sensor.get_info(SensorInfo::SensorWidth), 3840);
    EXPECT_EQ(sensor.get_info(SensorInfo::SensorHeight), 2748);
    EXPECT_EQ(sensor.pending_updates(), 0u);
    // The default mode had a second to settle.
    EXPECT_THAT(camera.recorded(Kind::Wait), testing::Contains(std::pair{0u, 1000u}));
}

// Built by hand because Board would seed the right identity. One differing bit is enough to be
// refused. reinit still returns 0, so the log line and the absence of writes are the signs to look
// for.
TEST(MT9J003Board, AnotherChipIsLeftAlone) {
    FakeSensorServices camera(0x40CC);
    camera.chipDevice = 0x1020;
    camera.registers[0x3000] = 0x2C00;
    CSensorMT9J003 sensor(&camera);
    EXPECT_EQ(sensor.reinit(SensorColorMode::Grey), 0);
    EXPECT_TRUE(camera.logged("CSensorMT9J003::sensor_init: MT9J003 NOT found (0,0x2c00).\n"));
    EXPECT_EQ(camera.recorded(Kind::Register), Writes{});
}

TEST_F(MT9J003, WindowIsAdjustedInPlace) {
    SensorWindow window{5, 3, 15, 1};
    // The caller's window is rewritten to what the chip can do: the odd start 5 goes down to 4,
    // the width 15 up to 16 and the height 1 up to 2. The odd row start is kept.
    EXPECT_EQ(sensor.set_window(window), 1);
    EXPECT_EQ(window, (SensorWindow{4, 3, 16, 2}));
    EXPECT_EQ(sensor.pending_updates(), 0x300u);
    // The return value tells which axis was out of range, -1 for x and -2 for y.
    EXPECT_EQ(sensor.set_binning(3, 0, 0), -1);
    EXPECT_EQ(sensor.set_binning(0, 3, 0), -2);
}

// The window is 400 by 200 at 100, 50 in output pixels, and the size read from the chip grows with
// the mode. Full resolution reads columns 212 to 611, half resolution 132 to 931, which is 800,
// and quarter resolution 132 to 1731, which is 1600. The scaler also reads 800 by 400, but starts
// at column 212 and doubles 0x0404 from 16 to 32.
TEST_F(MT9J003, WindowModes) {
    const struct {
        const char* name;
        ReadoutMode readout;
        Binning binning;
        Values registers;
    } cases[] = {
        {"Fullres",
         ReadoutMode::Normal,
         {1, 1, 0},
         {{0x3004, 212},
          {0x3008, 611},
          {0x3002, 58},
          {0x3006, 257},
          {0x034C, 400},
          {0x034E, 200},
          {0x0342, 612},
          {0x0340, 344},
          {0x0400, 0},
          {0x0404, 16},
          {0x3040, 0x0241}}},
        {"Half Res",
         ReadoutMode::Binned,
         {1, 1, 0},
         {{0x3004, 132},
          {0x3008, 931},
          {0x3002, 58},
          {0x3006, 457},
          {0x034C, 400},
          {0x034E, 200},
          {0x0342, 504},
          {0x0340, 344},
          {0x0400, 2},
          {0x306E, 0x9010},
          {0x0404, 16},
          {0x3040, 0x2AC3},
          {0x3178, 0x70}}},
        {"Quarter Res",
         ReadoutMode::Binned,
         {2, 2, 0},
         {{0x3004, 132},
          {0x3008, 1731},
          {0x3002, 58},
          {0x3006, 857},
          {0x0342, 1206},
          {0x0340, 344},
          {0x0400, 2},
          {0x3040, 0x2BC7}}},
        {"Half Res with scaler",
         ReadoutMode::Binned,
         {1, 1, Binning::Average},
         {{0x3004, 212},
          {0x3008, 1011},
          {0x3002, 58},
          {0x3006, 457},
          {0x034C, 400},
          {0x034E, 200},
          {0x0342, 1012},
          {0x0340, 544},
          {0x0400, 2},
          {0x0404, 32},
          {0x3040, 0x0241},
          {0x3178, 0x00}}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Made anew for each case, since set_window may change its argument.
        SensorWindow window{100, 50, 400, 200};
        sensor.set_window(window);
        sensor.set_binning(each.binning.x, each.binning.y, each.binning.flags);
        sensor.set_binning_mode(each.readout);
        EXPECT_THAT(update(), Holds(each.registers));
        EXPECT_TRUE(camera.logged(std::string("CSensorMT9J003::update_window ") + each.name + ":"));
        // Each mode change must end with the same two bits as start-up, whatever was done to them
        // in between.
        EXPECT_EQ(camera.registers.at(0x301A) & 0x8002, 0x0002u);
    }

    // Averaging without binning is no mode: the chip keeps its window.
    sensor.set_binning_mode(ReadoutMode::Normal);
    // The averaging flag is still set from the last case, and only the readout mode has changed.
    update();
    // The register map would still hold the old window, so the proof has to come from the writes
    // of this update.
    for (const auto& [reg, value] : camera.recorded(Kind::Register)) {
        EXPECT_NE(reg, 0x3004u);
    }
}

// With 4000 clocks reported a row lasts 100 us, so 20000 us are 200 rows. The row count is kept
// between 1 and 65535, hence 6553500 us for a request of 8 seconds. Without a report the
// programmed 3952 clocks count: 98.8 us a row gives 202 rows, and 202 * 98.8 is 19957 after
// truncation.
TEST_F(MT9J003, ExposureFollowsTheLineLengthThatTheChipReports) {
    const struct {
        std::optional<std::uint32_t> reported;
        int expose_us;
        std::uint32_t rows;
        int achieved_us;
    } cases[] = {
        {4000, 20000, 200, 20000},  // rows of 100 us
        {4000, 50, 1, 0},           // shorter than a row
        {4000, 8000000, 65535, 6553500},
        {std::nullopt, 20000, 202, 19957},  // rows of the programmed 3952 clocks
    };
    for (const auto& each : cases) {
        if (each.reported) {
            camera.registers[0x300C] = *each.reported;
        } else {
            // With the register gone from the fake, the driver has to fall back on its own line
            // length.
            camera.registers.erase(0x300C);
        }
        sensor.set_expose(each.expose_us);
        // The clock differs between the cases to show that it has no influence on the rows.
        sensor.set_clock(each.expose_us == 20000 ? 24000 : 12000);  // the chip makes its own clock
        EXPECT_EQ(update().at(0x3012), each.rows);
        EXPECT_EQ(sensor.get_expose(), each.achieved_us);
    }
}

// The low seven bits count 64ths and the bits above them double the gain. A channel of 2.5 is 2 *
// 80/64, giving 0x1850, and 5.0 is 4 * 80/64, giving 0x1C50. 30 dB is a factor of 31.6, or 16 *
// 126/64. 40 dB exceeds the range and stops at 127/64, while 0.5 is raised to 1. A grey sensor
// gets a slightly higher code in 0x3058 and 0x305A even at equal gains.
TEST(MT9J003Board, GainOfEachChannel) {
    const struct {
        SensorColorMode colour;
        double gain_dB;
        std::array<double, 4> channels;
        Values registers;
    } cases[] = {
        {SensorColorMode::Grey,
         0.0,
         {1, 1, 1, 1},
         {{0x3056, 0x1040}, {0x3058, 0x1053}, {0x305A, 0x1053}, {0x305C, 0x1040}}},
        {SensorColorMode::BayerMosaic, 30.0, {1, 1, 1, 1}, {{0x3056, 0x1DC0 + 62}, {0x305C, 0x1DC0 + 62}}},
        {SensorColorMode::BayerMosaic,
         0.0,
         {1.0, 2.5, 0.5, 5.0},
         {{0x3056, 0x1840 + 16}, {0x3058, 0x1C40 + 16}, {0x305A, 0x1040}, {0x305C, 0x1040}}},
        {SensorColorMode::BayerMosaic, 40.0, {1, 1, 1, 1}, {{0x3056, 0x1DC0 + 63}}},
    };
    for (const auto& each : cases) {
        // A fresh board for each case, because the colour mode is given to reinit.
        Board board(0x40CC, each.colour);
        board.sensor.set_gain(each.gain_dB);
        board.sensor.set_analog_gains(each.channels);
        EXPECT_THAT(board.update(), Holds(each.registers));
        // The chip reports no gain: the one asked for is the answer.
        EXPECT_EQ(board.sensor.get_gain(), each.gain_dB);
    }
}

// Test mode 21 is made by the chip through 0x3070, whereas the grey ramp leaves that register at 0
// and sets a bit in the FPGA's control byte instead.
TEST(MT9J003Board, TriggerFlashAndTestPattern) {
    const struct {
        std::uint32_t boardId;
        TriggerMode mode;
        TriggerSource source;
        int flash;
        FlashType type;
        TestMode test;
        std::uint32_t signals, routing, flashControl, pattern, control;
    } cases[] = {
        {0x00CC, TriggerMode::OnFallingEdge, TriggerSource::Digout2, 3, FlashType::VSync, TestMode{21}, 0x9F, 0x39,
         0x04, 0x100, 0},
        {0x40CC, TriggerMode::Continuous, TriggerSource::Digout2, 0, FlashType::Standard, TestMode::GreyRamp, 0xD7,
         0x00, 0x42, 0, 2},
    };
    for (const auto& each : cases) {
        Board board(each.boardId);
        board.sensor.set_trigger(each.mode);
        board.sensor.set_trigger_source(each.source);
        board.sensor.set_flash_mode(each.flash);
        board.sensor.set_flash_type(each.type);
        board.sensor.set_test_mode(each.test);
        board.sensor.update_sensor();
        EXPECT_EQ(board.camera.registers.at(0x3070), each.pattern);
        EXPECT_THAT(board.camera.fpgaMemory,
                    Holds({{0x2003, each.signals}, {0x2001, each.routing}, {0x2005, each.flashControl}, {0x2007, 3}}));
        // Masked to the two bits under test, because the same byte also carries others.
        EXPECT_EQ(board.camera.writtenTo(54).back() & 0x06, each.control);
        // Each also holds for an empty list, so this forbids a value other than 0 but does not
        // demand a write.
        EXPECT_THAT(board.camera.writtenTo(56), testing::Each(0));
    }
}

TEST_F(MT9J003, TailorsTheSetting) {
    sensor.create_lut_properties(false, false);
    EXPECT_FALSE(camera.logged("Failed to write prop", SensorLogLevel::Error));
    // Default, minimum, maximum and step. The default width of 3200 is smaller than the full 3840,
    // and the step of 64 is coarser than what set_window itself accepts.
    EXPECT_THAT(camera.limits("Aoi/W"), ElementsAre(3200, 16, 3840, 64));
    EXPECT_THAT(camera.limits("Aoi/H"), ElementsAre(2748, 6, 2748, 4));
    // The last start is one step before the edge: 3840 - 2.
    EXPECT_THAT(camera.limits("Aoi/X"), ElementsAre(0, 0, 3838, 2));
    EXPECT_THAT(camera.limits("Expose_us"), ElementsAre(20000, 10, 8000000, 1));
    EXPECT_EQ(camera.choices("PixelClock_KHz"), "6000,8000,10000,12000,20000,24000,27000,32000,40000,!48000");
    EXPECT_EQ(camera.property("PixelClock_KHz").propReadI(), 10000);
    EXPECT_EQ(camera.choices("BinningMode"), "Off,BinningHV,BinningHVAvg,Binning3H3V");
    // This board offers no triggered mode.
    EXPECT_EQ(camera.choices("TriggerMode"), "Continuous");
    EXPECT_THAT(camera.choices("FlashType"), testing::EndsWith("Standard,VSync"));
}

}  // namespace
}  // namespace ox::test
