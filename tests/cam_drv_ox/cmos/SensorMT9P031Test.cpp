/*
 * Drives the MT9P031 sensor class against a fake camera and checks the register, FPGA and wait
 * traffic that results. A test starts from a board whose start-up has already run, changes
 * settings through the sensor's setters and then calls update, which hands back the chip's
 * registers as the fake holds them. Settings stay in the sensor from one update to the next, so
 * the cases of a loop build on each other and rely on whatever an earlier case left behind. Boards
 * with another identity or board number are built inside plain tests instead of the fixture.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "cam_drv_ox/cmos/SensorMT9P031.h"
#include "tests/cam_drv_ox/cmos/CmosBoard.h"
#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::IsSupersetOf;
using Kind = Transfer::Kind;
using Values = std::map<std::uint32_t, std::uint32_t>;

// The chip version has to go in with the constructor: start-up reads it there and decides by it
// whether to program the chip, so a later change would miss that decision.
struct Board : CmosBoard<CSensorMT9P031> {
    explicit Board(std::uint32_t boardId = 0x40DC, std::uint32_t chipVersion = 0x1801)
        : CmosBoard({boardId, 186, chipVersion}) {}
};

// GoogleTest builds a new fixture for each test, so settings, cache and recorded traffic don't
// leak from one test into the next.
struct MT9P031 : testing::Test, Board {};

// Compares just the listed addresses and lets the map hold others. The matcher copies the pairs,
// so a temporary map may be passed in.
auto Holds(const Values& values) {
    return IsSupersetOf(values);
}

TEST_F(MT9P031, StartUp) {
    EXPECT_EQ(initResult, 0);
    EXPECT_TRUE(camera.logged("CSensorMT9P031::sensor_init: MT9P031_DEVID=0x0118 \n"));
    const Writes writes = camera.recorded(Kind::Register);
    ASSERT_GE(writes.size(), 6u);
    // The first six writes are pinned in order, including 0x0D going to 1 and back to 0 before
    // anything else. Register 0x07 starts as 0x1F83 here and ends as 0x1F82 below, so bit 0 is
    // cleared later in start-up.
    EXPECT_EQ(Writes(writes.begin(), writes.begin() + 6),
              (Writes{{0x0D, 1}, {0x0D, 0}, {0x20, 0x20}, {0x42, 0}, {0x43, 7}, {0x07, 0x1F83}}));
    // The size registers hold the last index, not the count: 1944 rows give 1943 and 2592 columns
    // give 2591. The start registers hold 54 and 16 for a window at 0,0.
    EXPECT_THAT(camera.registers, Holds({{0x01, 54},
                                         {0x02, 16},
                                         {0x03, 1943},
                                         {0x04, 2591},
                                         {0x05, 450},
                                         {0x06, 8},
                                         {0x07, 0x1F82},
                                         {0x08, 0},
                                         {0x09, 276},
                                         {0x0C, 452},
                                         {0x1E, 0x4212},
                                         {0x22, 0},
                                         {0x30, 0},
                                         {0x35, 0x11},
                                         {0x49, 0},
                                         {0xA0, 0}}));
    EXPECT_THAT(camera.fpgaMemory, Holds({{0x2003, 0xD3}, {0x2013, 4}, {0x2007, 0}, {0x2001, 0}, {0x2005, 0x42}}));
    EXPECT_EQ(camera.writtenTo(54).back(), 0x81u);
    EXPECT_EQ(camera.recorded(Kind::Wait), (Writes{{0, 2}, {0, 100}}));
    for (const auto& [id, value] : {std::pair{9, 20000}, {10, 2}, {12, 2592}, {13, 1944}, {19, 0x1F5}}) {
        EXPECT_EQ(sensor.get_info(SensorInfo{id}), value) << id;
    }
}

TEST(MT9P031Board, AnotherChipIsLeftAlone) {
    // Both lines show the identity as it arrives, its bytes exchanged.
    Board board(0x40DC, 0x1302);
    EXPECT_TRUE(board.camera.logged("CSensorMT9P031::sensor_init: MT9P031_DEVID=0x0213 \n"));
    EXPECT_TRUE(board.camera.logged("CSensorMT9P031::sensor_init: MT9P031 NOT found (0,0x0213)\n"));
    // An unknown identity stops start-up before the first register write, and the 28 update groups
    // stay pending.
    EXPECT_EQ(board.camera.recorded(Kind::Register), Writes{});
    EXPECT_EQ(board.sensor.pending_updates(), 0x0FFFFFFFu);
}

TEST_F(MT9P031, ExposureInRowsAndShutterDelay) {
    const struct {
        int width;
        TriggerMode trigger;
        ShutterMode shutter;
        int expose_us;
        // The shutter delay shortens the time that whole rows would give. At full width 276 rows
        // with delay 0 last 20018 us, and the delay of 452 seen at start-up trims that to the
        // 20000 us asked for. On demand or with global reset the delay stays 0, so the 18 us
        // remain.
        std::uint32_t rows, delay;
        int achieved_us;
    } cases[] = {
        {2592, TriggerMode::Continuous, ShutterMode::ElectronicRollingShutter, 1000, 15, 745, 1000},
        {640, TriggerMode::Continuous, ShutterMode::ElectronicRollingShutter, 20000, 626, 576, 20000},
        {2592, TriggerMode::OnDemand, ShutterMode::ElectronicRollingShutter, 20000, 276, 0, 20018},
        {2592, TriggerMode::Continuous, ShutterMode::GlobalResetRelease, 20000, 276, 0, 20018},
        {2592, TriggerMode::Continuous, ShutterMode::ElectronicRollingShutter, 100000000, 0xFFFFF, 1267, 76283718},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.expose_us);
        setWindow({0, 0, each.width, 1944});
        sensor.set_trigger(each.trigger);
        sensor.set_shutter_mode(each.shutter);
        sensor.set_expose(each.expose_us);
        const Values& registers = update();
        // The row count is split over two registers, the upper part in 0x08. The longest case
        // fills 20 bits, 0xFFFFF, and so reaches about 76 s of the 100 s requested.
        EXPECT_EQ(registers.at(0x08) << 16 | registers.at(0x09), each.rows);
        EXPECT_EQ(registers.at(0x0C), each.delay);
        EXPECT_EQ(sensor.get_expose(), each.achieved_us);
    }
}

TEST_F(MT9P031, ShutterDelayFromTheUserParameter) {
    int parameters[11] = {};
    // Index 10 is the entry that reaches register 0x0C, in place of the calculated 452. The
    // reported exposure stays at 20000 us.
    parameters[10] = 77;
    sensor.set_timing_pars(parameters);
    EXPECT_EQ(update().at(0x0C), 77u);
    EXPECT_EQ(sensor.get_expose(), 20000);
}

TEST_F(MT9P031, BinningModes) {
    const struct {
        BinningMode mode;
        SensorWindow window;
        // The low digit of the row and column mode is the step and the high digit is set for
        // binning but zero for dropping. Averaging shows up as bit 0x20 cleared in register 0x20.
        std::uint32_t rowMode, columnMode, readMode2, blanking;
    } cases[] = {
        {BinningMode::BinningHV, {0, 0, 1296, 972}, 0x11, 0x11, 0x20, 776},
        {BinningMode::DroppingHV, {0, 0, 1296, 972}, 0x01, 0x01, 0x20, 776},
        {BinningMode::BinningAverageHV, {0, 0, 1296, 972}, 0x11, 0x11, 0x00, 776},
        {BinningMode::Binning3H3V, {0, 0, 648, 486}, 0x33, 0x33, 0x20, 1458},
        {BinningMode::Dropping3H3V, {0, 0, 648, 486}, 0x03, 0x03, 0x20, 1458},
    };
    // Every window covers the full chip once multiplied back, so the size registers stay at 1943
    // and 2591. The 3H3V modes step by four, not three: 648 * 4 = 2592 and 486 * 4 = 1944.
    for (const auto& each : cases) {
        SCOPED_TRACE(static_cast<int>(each.mode));
        const Binning binning = binningOf(each.mode);
        sensor.set_binning(binning.x, binning.y, binning.flags);
        sensor.set_binning_mode(ReadoutMode::Binned);
        setWindow(each.window);
        EXPECT_THAT(update(), Holds({{0x22, each.rowMode},
                                     {0x23, each.columnMode},
                                     {0x03, 1943},
                                     {0x04, 2591},
                                     {0x05, each.blanking},
                                     {0x20, each.readMode2}}));
    }
    // The arguments are table indexes rather than factors, and the error code tells the axis: -1
    // for horizontal, -2 for vertical.
    EXPECT_EQ(sensor.set_binning(3, 0, 0), -1) << "the tables end at binning by four";
    EXPECT_EQ(sensor.set_binning(0, 4, 0), -2);
}

TEST_F(MT9P031, WindowAndBlanking) {
    SensorWindow window{1, 10, 15, 2};
    // A return of 1 says that the window was changed. Left goes down from 1 to 0, width up from 15
    // to 16 and height up from 2 to 3, while the top of 10 is kept.
    EXPECT_EQ(sensor.set_window(window), 1);
    EXPECT_EQ(window, (SensorWindow{0, 10, 16, 3}));
    sensor.set_frame_delay(10000);
    sensor.set_line_delay(5000);
    // The starts add the chip's offsets, 54 + 10 = 64 and 16 + 0 = 16. The line delay of 5000 us
    // doesn't fit, so 0x05 stops at 4095.
    EXPECT_THAT(update(), Holds({{0x01, 64}, {0x02, 16}, {0x03, 2}, {0x04, 15}, {0x05, 4095}, {0x06, 55}}));
    setWindow({0, 0, 2592, 1944});
    // The frame delay of 10000 us is still set but is counted in rows. Without the line delay a
    // full-width row takes about 72.75 us, so it needs 137 rows on top of the 8 from start-up,
    // hence 145; the longer rows before needed fewer.
    sensor.set_line_delay(0);
    EXPECT_THAT(update(), Holds({{0x05, 450}, {0x06, 145}}));
}

TEST_F(MT9P031, TriggerShutterAndFlashBits) {
    const struct {
        TriggerMode trigger;
        ShutterMode shutter;
        FlashType flash;
        std::uint32_t mode1, globalReset, signals;
    } cases[] = {
        {TriggerMode::OnHighExpose, ShutterMode::ElectronicRollingShutter, FlashType::RollingShutterFlash, 0x4356, 0,
         0xD3},
        {TriggerMode::Continuous, ShutterMode::GlobalResetRelease, FlashType::Standard, 0x4392, 1, 0xD3},
        {TriggerMode::OnLowLevel, ShutterMode::ElectronicRollingShutter, FlashType::VSync, 0x4300, 0, 0xDB},
        {TriggerMode::FramerateControlled, ShutterMode::ElectronicRollingShutter, FlashType::Standard, 0x4212, 0, 0xD3},
    };
    // Both outputs are set once for the whole loop. In 0x2001 the flash accounts for 0x20, present
    // in every case, and the trigger source adds 0x05 in the externally triggered ones.
    sensor.set_trigger_source(TriggerSource::Digout1);
    sensor.set_flash_mode(FlashMode::Digout1);
    for (const auto& each : cases) {
        SCOPED_TRACE(static_cast<int>(each.trigger));
        sensor.set_trigger(each.trigger);
        sensor.set_shutter_mode(each.shutter);
        sensor.set_flash_type(each.flash);
        EXPECT_THAT(update(), Holds({{0x1E, each.mode1}, {0x30, each.globalReset}}));
        // Triggering on the low level sets bit 0x08, which turns 0xD3 into 0xDB.
        EXPECT_EQ(camera.fpgaMemory.at(0x2003), each.signals);
        const bool external = each.trigger == TriggerMode::OnHighExpose || each.trigger == TriggerMode::OnLowLevel;
        EXPECT_EQ(camera.fpgaMemory.at(0x2001), external ? 0x25u : 0x20u);
        EXPECT_EQ(camera.fpgaMemory.at(0x2005), each.flash == FlashType::Standard ? 0x42u : 0x40u);
        EXPECT_EQ(camera.recorded(Kind::Wait).size(), each.trigger == TriggerMode::Continuous ? 2u : 1u)
            << "only a free-running chip needs to settle";
    }
}

TEST_F(MT9P031, GainOffsetAndTestPatterns) {
    // Gains beyond the range are clamped: 40 dB gives the same code as 30 dB, and -3 dB gives
    // 0x11, the code from start-up.
    for (const auto& [gain, code] :
         {std::pair{6.0, 0x19u}, {12.0, 0x54u}, {20.0, 0x360u}, {30.0, 0x1860u}, {40.0, 0x1860u}, {-3.0, 0x11u}}) {
        sensor.set_gain(gain);
        EXPECT_EQ(update().at(0x35), code) << gain;
    }
    // Manual offsets are clamped to 0 to 1023 and ignore the second argument. The automatic
    // setting uses that argument, 44, as the target and sets bit 0x40 in register 0x20.
    for (const auto& [offset, target, readMode2] :
         {std::tuple{2000, 1023u, 0x20u}, {-5, 0u, 0x20u}, {CSensor::kAutomaticOffset, 44u, 0x60u}}) {
        sensor.set_offset(offset, 44);
        EXPECT_THAT(update(), Holds({{0x49, target}, {0x20, readMode2}})) << offset;
    }
    // Modes from 16 on are the chip's own patterns, with the number above 16 placed from bit 3
    // upwards: 24 gives 8 * 8 + 1 = 0x41. Mode 1 turns the chip's pattern off.
    for (const auto& [mode, pattern] : {std::pair{16, 0x01u}, {24, 0x41u}, {1, 0x00u}}) {
        sensor.set_test_mode(TestMode{mode});
        EXPECT_EQ(update().at(0xA0), pattern) << mode;
    }
    // Guards the call of back below, which is undefined on an empty list. Mode 1 was the last
    // case, so the record belongs to its update.
    ASSERT_FALSE(camera.writtenTo(54).empty());
    EXPECT_EQ(camera.writtenTo(54).back() & 0x06u, 0x02u) << "the FPGA's own ramp";
    sensor.set_clock(40000);
    update();
    EXPECT_EQ(camera.fpgaMemory.at(0x2007), 1u);
    EXPECT_EQ(camera.writtenTo(54).back() & 0xF8u, 0xC0u);
}

TEST_F(MT9P031, ApplicationWrites) {
    camera.clearRecord();
    // A write to register 2 isn't passed on as a column start but sends a fixed block of 23 other
    // writes.
    sensor.write_register(2, 0x1234);
    const Writes block = camera.recorded(Kind::Register);
    ASSERT_EQ(block.size(), 23u);
    EXPECT_EQ(block.front(), (std::pair<std::uint32_t, std::uint32_t>{0x70, 0x79}));
    EXPECT_EQ(block.back(), (std::pair<std::uint32_t, std::uint32_t>{0x2A, 0xFF74}));
    EXPECT_EQ(camera.registers.at(2), 16u) << "the column start stays";

    camera.clearRecord();
    sensor.write_register(0x0C, 99);
    // The first write must go out although the cache has no value for the register; the repeat is
    // dropped because the cache then matches. Address 255 is refused without traffic.
    sensor.write_register(0x50, 0xFFFF);  // never written before
    sensor.write_register(0x50, 0xFFFF);
    sensor.write_register(255, 1);
    EXPECT_EQ(camera.recorded(Kind::Register), (Writes{{0x0C, 99}, {0x50, 0xFFFF}}));
    EXPECT_EQ(sensor.read_register(0x0C), 99u);
    EXPECT_EQ(sensor.read_register(256), 0xFFFFFFFFu);
}

TEST_F(MT9P031, DumpsItsRegisters) {
    const ScratchDirectory directory(testHome() / "current");
    sensor.dump_i2c_reg_cache();
    // The second dump takes the next number instead of overwriting the first file.
    sensor.dump_i2c_reg_cache();
    std::stringstream dump;
    dump << std::ifstream("mt9p031_reg_1.txt").rdbuf();
    EXPECT_THAT(dump.str(), testing::StartsWith("Written Registers\n-----------------\nSubaddr=0x01 data=0x0036\n"));
    // The readback starts at address 0, the identity, which isn't among the written registers. The
    // written part starts at 0x01, where 0x0036 is the row start of 54.
    EXPECT_THAT(dump.str(), testing::HasSubstr("\nRegister readback\n-----------------\nSubaddr=0x00 data=0x1801\n"));
    EXPECT_TRUE(std::filesystem::exists("mt9p031_reg_0.txt"));
}

TEST(MT9P031Board, TailorsTheSetting) {
    for (const auto& [boardId, fast] : {std::pair{0x005C, false}, {0x40DC, true}}) {
        Board board(boardId);
        board.sensor.create_lut_properties(fast, false);
        FakeSensorServices& camera = board.camera;
        const bool extended = boardId == 0x40DC;
        EXPECT_FALSE(camera.logged("Failed to write prop", SensorLogLevel::Error));
        // The four numbers are value, minimum, maximum and step.
        EXPECT_THAT(camera.limits("Gain_dB"), ElementsAre(0, 0, 32, 1));
        EXPECT_THAT(camera.limits("Offset_pc"), ElementsAre(0, extended ? 0 : -100, 100, 1));
        EXPECT_THAT(camera.limits("OffsetAutoBlackLevel"), ElementsAre(0, 0, extended ? 0 : 64, 1));
        EXPECT_THAT(camera.limits("FrameDelay_us"), ElementsAre(0, 0, 200000, 100));
        EXPECT_THAT(camera.limits("Aoi/W"), ElementsAre(2592, 16, 2592, 16));
        EXPECT_THAT(camera.limits("Aoi/H"), ElementsAre(1944, 8, 1944, 8));
        // The largest position leaves room for one smallest window: 2592 - 16 = 2576 and, below,
        // 1944 - 8 = 1936.
        EXPECT_THAT(camera.limits("Aoi/X"), ElementsAre(0, 0, 2576, 16));
        EXPECT_THAT(camera.limits("Aoi/Y"), ElementsAre(0, 0, 1936, 8));
        EXPECT_EQ(camera.choices("BinningMode"),
                  "Off,BinningH,BinningV,BinningHV,Binning3H3V,BinningAverageH,BinningAverageV,BinningAverageHV,"
                  "BinningAverage3H3V,DroppingH,DroppingV,DroppingHV,Dropping3H3V");
        EXPECT_EQ(camera.choices("TriggerMode"),
                  "Continuous,OnDemand,OnLowLevel,OnHighLevel,OnHighExpose,FramerateControlled");
        // The fastest clock stays in the list on the slow board but carries an exclamation mark.
        EXPECT_EQ(camera.choices("PixelClock_KHz"),
                  std::string("6000,8000,10000,12000,20000,24000,32000,40000,") + (fast ? "48000" : "!48000"));
        EXPECT_EQ(camera.property("PixelClock_KHz").propReadI(), 40000);
        EXPECT_THAT(camera.choices("TestMode"), testing::EndsWith("Monochrome vertical bars,Vertical color bars"));
        EXPECT_EQ(camera.choices("ShutterMode").find("GlobalResetRelease") != std::string::npos, true);
    }
}

}  // namespace
}  // namespace ox::test
