/*
 * Checks the MT9V033 sensor class by running it against a fake camera that keeps chip registers
 * and FPGA memory and records the traffic in order. Building a board runs start-up; after that,
 * setters mark groups of settings as pending and update_sensor turns them into transfers, leaving
 * out what the cache says is already there. The tests compare either the resulting memory or the
 * exact traffic, where order or the absence of a transfer matters. Others provoke failed
 * transfers, a lost chip state and a write from a second thread. Settings persist between updates,
 * so later steps of a test depend on earlier ones.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "cam_drv_ox/cmos/SensorMT9V033.h"
#include "tests/cam_drv_ox/support/FakeSensorServices.h"
#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsSupersetOf;
using Kind = Transfer::Kind;
using Values = std::map<std::uint32_t, std::uint32_t>;

// The identity and the device reply must be in place before reinit, which reads both. With another
// identity the chip isn't programmed at all.
struct Board {
    explicit Board(std::uint32_t boardId = 0x40BC, std::uint32_t chipVersion = 0x1313) : camera(boardId) {
        camera.chipDevice = 144;
        camera.registers[0] = chipVersion;
        // The value comes back through get_info(6), which start-up is expected to answer with 20.
        camera.deviceReplies[63] = {20};
        initResult = sensor.reinit(SensorColorMode::Grey);
    }

    // The chip's registers after an update, of which alone the traffic is then on record.
    const Values& update() {
        // Clearing comes first so that traffic of start-up or an earlier step can't satisfy a
        // check. The returned reference is the live map, so the next update changes what it shows;
        // a test that needs the old state copies it.
        camera.clearRecord();
        sensor.update_sensor();
        return camera.registers;
    }

    // Takes a copy because set_window adjusts its argument in place. Tests interested in the
    // adjusted window call the sensor directly.
    void setWindow(SensorWindow window) { sensor.set_window(window); }

    void setBinning(int x, int y, int flags) {
        sensor.set_binning(x, y, flags);
        sensor.set_binning_mode(ReadoutMode::Binned);
    }

    // The sensor keeps a pointer to the camera, so the camera must be declared first: it is then
    // built before the sensor and destroyed after it.
    FakeSensorServices camera;
    CSensorMT9V033 sensor{&camera};
    int initResult = 0;
};

struct MT9V033 : testing::Test, Board {};

auto Holds(const Values& values) {
    return IsSupersetOf(values);
}

TEST_F(MT9V033, StartUp) {
    EXPECT_EQ(initResult, 0);
    // Pins the order of the opening transfers: the FPGA is loaded before its bytes are written,
    // and the identity is read before any register write.
    EXPECT_EQ(std::vector(camera.traffic.begin(), camera.traffic.begin() + 7),
              (std::vector<Transfer>{{Kind::FpgaLoad},
                                     {Kind::DeviceRead, 61},
                                     {Kind::FpgaByte, 0x2004, 0x20},
                                     {Kind::FpgaByte, 0x2003, 0x97},
                                     {Kind::DeviceRead, 63},
                                     {Kind::RegisterRead, 0},
                                     {Kind::RegisterRead, 0xF0}}));
    const Writes writes = camera.recorded(Kind::Register);
    // Register 0x0B holds the exposure's whole rows and 0xD5 the remaining clocks. A row is 752 +
    // 61 = 813 clocks, so at 48 MHz (1180 * 813 + 672) / 48 gives the 20000 us reported below.
    EXPECT_EQ(
        Writes(writes.begin(), writes.begin() + 27),
        (Writes{{0x15, 0x8032}, {0x22, 0x30}, {0x2E, 4},     {0x2B, 3},    {0xC2, 0x850}, {0x13, 0x2D30}, {0x20, 0x3C5},
                {0xAF, 0},      {0x05, 61},   {0x02, 5},     {0x01, 1},    {0x03, 480},   {0x04, 752},    {0x0D, 0},
                {0x07, 0x88},   {0x06, 45},   {0xD5, 672},   {0x0B, 1180}, {0x28, 25},    {0x21, 23},     {0x29, 28},
                {0x1C, 2},      {0x34, 3},    {0x0A, 0x164}, {0x0F, 0x11}, {0x35, 18},    {0x47, 1}}));
    EXPECT_THAT(camera.fpgaMemory, Holds({{0x8000, 0xFF0000FF},
                                          {0xC000, 255},
                                          {0xC004, 254},
                                          {0xC3FF, 0},
                                          {0x2013, 5},
                                          {0x2005, 1},
                                          {0x2007, 1},
                                          {0x2009, 4}}));
    EXPECT_EQ(camera.writtenTo(54).back(), 0x81u);
    // Start-up ends with an update of its own, so nothing is left pending for the first call of a
    // test.
    EXPECT_EQ(sensor.pending_updates(), 0u);

    for (const auto& [id, value] : {std::pair{6, 20},
                                    {9, 20000},
                                    {10, 2},
                                    {12, 752},
                                    {13, 480},
                                    {14, 752},
                                    {15, 480},
                                    {19, 0x1C1F5},
                                    {22, 1},
                                    {23, 0}}) {
        EXPECT_EQ(sensor.get_info(SensorInfo{id}), value) << id;
    }
    EXPECT_EQ(sensor.external_i2c_subaddress_offset(0x1A3, 0, 1), 0x2000u);
    EXPECT_EQ(sensor.external_i2c_subaddress_offset(0xA2, 0, 1), 0u);
}

TEST_F(MT9V033, StartUpAfterAPowerLossSendsEverythingAgain) {
    // These are copies, needed because reinit changes the camera's maps.
    const Values registers = camera.registers;
    const Values fpgaMemory = camera.fpgaMemory;
    // The chip forgets everything but its identity while the sensor still has its cache. If reinit
    // trusted that cache, it would skip the unchanged values and the chip would stay unprogrammed.
    camera.registers = {{0, 0x1313}};
    camera.clearRecord();
    sensor.reinit(SensorColorMode::Grey);
    EXPECT_EQ(camera.registers, registers);
    EXPECT_EQ(camera.fpgaMemory, fpgaMemory);
    EXPECT_EQ(camera.writtenTo(54).back(), 0x81u);
}

TEST(MT9V033Board, AnotherChipIsLeftAloneButOpens) {
    Board board(0x40BC, 0x1801);
    // A foreign chip is no error for the caller: reinit returns 0, the groups stay pending and a
    // later update still leaves the registers alone.
    EXPECT_EQ(board.initResult, 0);
    EXPECT_TRUE(board.camera.logged("CSensorMT9V033::sensor_init: MT9V033 NOT found (0,0x1801)\n"));
    EXPECT_EQ(board.camera.recorded(Kind::Register), Writes{});
    EXPECT_EQ(board.sensor.pending_updates(), 0x0FFFFFFFu);
    EXPECT_FALSE(board.update().contains(0x0F));
}

TEST_F(MT9V033, ReportsTheGroupsThatEachChangeRuns) {
    camera.clearRecord();
    // With nothing pending the result is 1 although no transfer takes place, so a nonzero result
    // doesn't prove traffic.
    EXPECT_EQ(sensor.update_sensor(), 1u);
    EXPECT_THAT(camera.traffic, ElementsAre());

    sensor.set_gain(1.0);
    // Each bit stands for one group that ran. A gain change runs a single one, while exposure,
    // trigger and shutter changes pull in the groups that depend on them. The values hold for this
    // sequence, since every step starts from the settings before it.
    EXPECT_EQ(sensor.update_sensor(), 0x10u);
    sensor.set_offset(1, 2);
    EXPECT_EQ(sensor.update_sensor(), 0x21u);
    sensor.set_frame_rate(5.0);
    EXPECT_EQ(sensor.update_sensor(), 0xA8F4Bu);
    sensor.set_trigger_source(TriggerSource::DigIn1);
    EXPECT_EQ(sensor.update_sensor(), 0x804C9u);
    sensor.set_shutter_mode(ShutterMode::GlobalResetRelease);
    EXPECT_EQ(sensor.update_sensor(), 0x3A8FCBu);
    sensor.reset();
    EXPECT_EQ(sensor.update_sensor(), 0x7FCFFBu);
}

TEST_F(MT9V033, ExposureInRowsAndClocks) {
    const struct {
        // Time is (rows * (width + blanking) + clocks) / MHz, rounded down. For 320 columns a row
        // has 320 + 383 = 703 clocks and (1365 * 703 + 432) / 48 gives 20000. The shortest case
        // has no whole row, just 456 clocks or 9 us. The longest stops at 32765 rows, which at 8
        // MHz is 3329783 us instead of 4 s.
        int clock_kHz, width, expose_us;
        std::uint32_t blanking, rows, clocks;
        int achieved_us;
    } cases[] = {
        {48000, 752, 20000, 61, 1180, 672, 20000},     {48000, 752, 5, 61, 0, 456, 9},
        {48000, 320, 20000, 383, 1365, 432, 20000},    {8000, 752, 1000, 61, 9, 688, 1000},  // rows of 101.625 us
        {8000, 752, 4000000, 61, 32765, 320, 3329783},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.expose_us);
        sensor.set_clock(each.clock_kHz);
        setWindow({0, 0, each.width, 480});
        sensor.set_expose(each.expose_us);
        EXPECT_THAT(update(), Holds({{0x05, each.blanking}, {0x0B, each.rows}, {0xD5, each.clocks}}));
        EXPECT_EQ(sensor.get_expose(), each.achieved_us);
    }
}

TEST_F(MT9V033, WindowIsAdjustedInPlace) {
    SensorWindow window{101, 7, 15, 2};
    // Tells the outcome beforehand and leaves its argument as it is, so the set_window call that
    // follows still has something to adjust.
    EXPECT_EQ(sensor.delivered_window(window, {}), (SensorWindow{100, 7, 16, 3}));
    EXPECT_EQ(sensor.set_window(window), 1);
    EXPECT_EQ(window, (SensorWindow{100, 7, 16, 3}));
    EXPECT_EQ(sensor.pending_updates(), 0x300u);
    // Starts carry offsets of 1 and 5: 100 + 1 = 101 and 7 + 5 = 12. Blanking fills a narrow row
    // up to 703 clocks, here 703 - 16 = 687.
    EXPECT_THAT(update(), Holds({{0x01, 101}, {0x02, 12}, {0x03, 3}, {0x04, 16}, {0x05, 687}}));
}

TEST_F(MT9V033, BinningAndMirroring) {
    setWindow({0, 0, 160, 100});
    const struct {
        Binning binning;
        // Columns and rows are what the chip reads, so they grow with the binning: index 1 doubles
        // and index 2 quadruples the 160 by 100 window. In the read mode the rows use the low two
        // bits and the columns the next two. Indexes 4 and 3 leave the chip at full resolution.
        std::uint32_t readMode, columns, rows, blanking, fpgaCode;
    } cases[] = {
        {{1, 0, 0}, 0x04, 320, 100, 383, 0x05},
        {{0, 1, 0}, 0x01, 160, 200, 543, 0x00},
        {{1, 1, Binning::Bayer | Binning::DropColumns}, 0x05, 320, 200, 383, 0x06},
        {{2, 2, 0}, 0x0A, 640, 400, 63, 0x24},
        {{4, 3, 0}, 0x00, 160, 100, 543, 0x00},
    };
    for (const auto& each : cases) {
        setBinning(each.binning.x, each.binning.y, each.binning.flags);
        EXPECT_THAT(update(),
                    Holds({{0x0D, each.readMode}, {0x04, each.columns}, {0x03, each.rows}, {0x05, each.blanking}}));
        // One write to device 56 is expected per case, even when the code is 0.
        EXPECT_THAT(camera.writtenTo(56), ElementsAre(each.fpgaCode));
    }
    // The refused index leaves the last accepted binning, which reads 0 in 0x0D, so the mirror
    // bits 0x10 and 0x20 appear alone below.
    EXPECT_EQ(sensor.set_binning(5, 0, 0), -1);

    sensor.set_mirror_top_down(true);
    EXPECT_EQ(update().at(0x0D), 0x10u);
    sensor.set_mirror_left_right(true);
    EXPECT_EQ(update().at(0x0D), 0x30u);
}

TEST_F(MT9V033, TriggerModes) {
    sensor.set_expose_mode(ExposeMode::Overlapped);
    sensor.set_frame_delay(1000);
    sensor.set_frame_rate(10.0);
    sensor.set_flash_mode(FlashMode::Digout1);
    const struct {
        TriggerMode mode;
        TriggerSource source;
        // Control bit 0x10 separates the triggered modes from the two that run freely. Signal bit
        // 0x08 marks the low level and the falling edge. In the routing, 0x20 belongs to the flash
        // output and the rest to the trigger source, which is left out when no external trigger is
        // in use.
        std::uint32_t control, blanking, signals, routing;
    } cases[] = {
        {TriggerMode::Continuous, TriggerSource::DigIn1, 0x188, 45 + 59, 0x97, 0x20},
        {TriggerMode::OnDemand, TriggerSource::DigIn1, 0x198, 45, 0x97, 0x20},
        {TriggerMode::OnLowLevel, TriggerSource::DigIn1, 0x198, 45, 0x9F, 0x28},
        {TriggerMode::OnHighLevel, TriggerSource::Digout3, 0x198, 45, 0x97, 0x2D},
        {TriggerMode::OnFallingEdge, TriggerSource{7}, 0x198, 45, 0x9F, 0x24},
        {TriggerMode::FramerateControlled, TriggerSource::DigIn1, 0x188, 5424, 0x97, 0x20},
    };
    for (const auto& each : cases) {
        sensor.set_trigger(each.mode);
        sensor.set_trigger_source(each.source);
        EXPECT_THAT(update(), Holds({{0x07, each.control}, {0x06, each.blanking}}));
        EXPECT_THAT(camera.fpgaMemory, Holds({{0x2003, each.signals}, {0x2001, each.routing}}));
    }
}

TEST_F(MT9V033, FrameRatesOutOfReachGiveTheNearestBlanking) {
    sensor.set_trigger(TriggerMode::FramerateControlled);
    // The small window makes rows so short that one second no longer fits into 16 bits. At full
    // width 1 Hz would be about 59040 rows and wouldn't reach the limit.
    setWindow({0, 0, 16, 4});
    // One second is 68279 rows.
    for (const auto& [rate_Hz, blanking] : {std::pair{1.0, 0xFFFFu}, {0.0, 45u}, {1e-9, 0xFFFFu}, {100000.0, 45u}}) {
        sensor.set_frame_rate(rate_Hz);
        EXPECT_EQ(update().at(0x06), blanking) << rate_Hz;
    }
}

TEST_F(MT9V033, PixelClocksAndTestPatterns) {
    const struct {
        int clock_kHz;
        TestMode test;
        // Bits 0x06 of the control byte choose the FPGA's pattern, 0x02 for the grey ramp and 0x04
        // for the moving one; the bits above follow the clock.
        std::uint32_t control, phase, tuning;
    } cases[] = {
        {6000, TestMode::GreyRamp, 0x33, 2, 7}, {20000, TestMode::MovingColor, 0x45, 2, 216},
        {27000, TestMode::Off, 0x89, 2, 16},    {40000, TestMode::Off, 0xC1, 1, 21},
        {32000, TestMode::Off, 0xC9, 2, 18},    {30000, TestMode::GreyRamp, 0xCB, 1, 18},
    };
    for (const auto& each : cases) {
        sensor.set_clock(each.clock_kHz);
        sensor.set_test_mode(each.test);
        EXPECT_EQ(update().at(0x21), each.tuning);
        EXPECT_EQ(camera.writtenTo(54).back(), each.control);
        EXPECT_EQ(camera.fpgaMemory.at(0x2007), each.phase);
    }
}

TEST_F(MT9V033, TimingProgramGainsAWordForTheFooter) {
    EXPECT_THAT(camera.fpgaMemory, Holds({{0, 1000},
                                          {4, 0x10001},
                                          {8, 0x28001},
                                          {12, 0x10001},
                                          {16, 0x2C001},
                                          {20, 0x3FFF},
                                          {24, 0xF},
                                          {28, 0x40060008},
                                          {32, 0x60000},
                                          {36, 0x40000}}));
    // The footer's word, with 512 as 0x200 in its low part, goes in at 28 and pushes the last
    // three words up by four. The words before it are unchanged and must not be sent again.
    sensor.set_footer(0, 512);
    update();
    EXPECT_EQ(camera.recorded(Kind::FpgaWord),
              (Writes{{28, 0x40040200}, {32, 0x40060008}, {36, 0x60000}, {40, 0x40000}}));
    // Bit 0 of the control byte is dropped and then set again around a changed program.
    EXPECT_THAT(camera.writtenTo(54), ElementsAre(0x80, 0x81));
}

TEST_F(MT9V033, GainAndOffset) {
    // The gain is read back from the code as 20 * log10(code / 16). The start-up code of 18
    // therefore reports 1.023 dB although 0 dB is set.
    EXPECT_NEAR(sensor.get_gain(), 1.023, 0.001);
    for (const auto& [gain_dB, code] : {std::pair{12.0, 64u}, {6.0, 34u}, {-1.0, 16u}}) {
        sensor.set_gain(gain_dB);
        EXPECT_EQ(update().at(0x35), code);
    }

    sensor.set_offset(CSensor::kAutomaticOffset, 2);
    EXPECT_THAT(update(), Holds({{0x46, 0x0B05}, {0x47, 0xC0}}));
    sensor.set_offset(CSensor::kAutomaticOffset, 100);
    update();
    // The second write repeats the value 0xC0 that the chip already has, so this list shows that
    // 0x47 is sent again along with the new level.
    EXPECT_EQ(camera.recorded(Kind::Register), (Writes{{0x46, 0xFDF7}, {0x47, 0xC0}}));
    // A manual offset is clamped to -127, which is 0xFF81 in 16 bits, and 0x47 returns from 0xC0
    // to its start-up value of 1.
    sensor.set_offset(-200, 2);
    EXPECT_THAT(update(), Holds({{0x47, 1}, {0x48, 0xFF81}}));

    sensor.set_adc_mode(AdcMode::Companding);
    sensor.set_advanced_options(0x20);
    EXPECT_THAT(update(), Holds({{0x1C, 3}, {0x20, 0x3C0}}));
}

TEST_F(MT9V033, HdrKneePoints) {
    // The last two digits are powers of two that divide the exposure. In 0x164 they are 4 and 6,
    // so the later parts are 1/16 and 1/64 of it.
    const std::uint32_t fixedCodes[] = {0x153, 0x164, 0x175, 0x186, 0x197, 0x1B8};
    for (std::uint32_t mode = 0; mode < 6; ++mode) {
        sensor.set_hdr_params({.enable = true, .mode = mode});
        EXPECT_THAT(update(),
                    Holds({{0x0A, fixedCodes[mode]}, {0x31, 60}, {0x32, 43}, {0x33, 23}, {0x34, 3}, {0x0F, 0x51}}));
    }
    // A mode just past the table ends with the code of mode 5.
    sensor.set_hdr_params({.enable = true, .mode = 6});
    EXPECT_EQ(update().at(0x0A), 0x1B8u);

    // Mode 100 takes the knee points from the caller, exposures in ppm and voltages in mV. 300000
    // ppm becomes 1/4, digit 2, as the nearest power of two; 1 ppm is below the smallest share and
    // becomes digit 15.
    sensor.set_hdr_params({true, 100, 2, {300000, 1}, {1201, 3101}});
    EXPECT_THAT(update(), Holds({{0x0A, 0x1F2}, {0x31, 6}, {0x32, 0}}));
    // With a single knee point, 62500 ppm is exactly 1/16, digit 4. The second digit goes to 15
    // and bit 0x200 is added.
    sensor.set_hdr_params({true, 100, 1, {62500, 0}, {400, 0}});
    EXPECT_THAT(update(), Holds({{0x0A, 0x3F4}, {0x31, 1}, {0x32, 23}}));
    // Switching HDR off restores the start-up code and clears bit 0x40 in 0x0F.
    sensor.set_hdr_params({});
    EXPECT_THAT(update(), Holds({{0x0A, 0x164}, {0x0F, 0x11}}));
}

TEST(MT9V033Board, SecondChipVersionSharesTheGainRegisterWithHdr) {
    Board board(0x40BC, 0x1324);
    board.sensor.set_hdr_params({.enable = true});
    // On this version bit 15 of the gain register belongs to HDR and the low bits still hold the
    // gain, 0x12 as at start-up.
    EXPECT_THAT(board.update(), Holds({{0x0F, 1}, {0x35, 0x8012}, {0x2C, 5}}));
    board.sensor.set_gain(12.0);
    // A gain change must keep the HDR bit, and get_gain must mask it out: 0x40 is 64 / 16, or
    // 12.04 dB.
    EXPECT_EQ(board.update().at(0x35), 0x8040u);
    EXPECT_NEAR(board.sensor.get_gain(), 12.04, 0.01);
    board.sensor.set_hdr_params({});
    EXPECT_THAT(board.update(), Holds({{0x0F, 0}, {0x35, 0x40}, {0x2C, 4}}));
}

TEST_F(MT9V033, OverlappedHdrWidensTheBlanking) {
    sensor.set_expose_mode(ExposeMode::Overlapped);
    sensor.set_hdr_params({.enable = true, .mode = 1});
    EXPECT_EQ(update().at(0x06), 99u);  // 1180 / 16 + 1180 / 64 + 7

    // With an empty cache there is nothing to reckon with.
    sensor.reinit(SensorColorMode::Grey);
    EXPECT_EQ(camera.registers.at(0x06), 45u);
}

TEST_F(MT9V033, ControlOnTheChip) {
    // Both exposure limits exceed what the chip takes: even 50000 us is 2952 rows of 813 clocks at
    // 48 MHz, so 0xAC and 0xAD both end at 2047. The centred area spans three to five eighths of
    // the image, which gives 282 to 470 across and 180 to 300 down.
    SensorAutoControl control{.gainEnabled = true,
                              .gainUpperLimit_dB = 6.0,
                              .gainSpeed = 3,
                              .gainDelay_images = 20,
                              .exposeEnabled = true,
                              .exposeUpperLimit_us = 100000,
                              .exposeLowerLimit_us = 50000,
                              .exposeSpeed = 0,
                              .exposeDelay_images = 4,
                              .desiredGrey_pc = 50,
                              .area = SensorAutoControl::Area::Centered};
    sensor.set_param_block(control);
    EXPECT_THAT(update(), Holds({{0xAC, 2047}, {0xAD, 2047}, {0xA8, 2},     {0xA6, 4},     {0xAB, 31},   {0xAA, 1},
                                 {0xA9, 15},   {0xAF, 3},    {0xA5, 32},    {0x99, 0},     {0x9A, 282},  {0x9B, 470},
                                 {0x9C, 752},  {0x9D, 752},  {0x9F, 0},     {0xA0, 180},   {0xA1, 300},  {0xA2, 480},
                                 {0xA3, 480},  {0xB0, 2707}, {0x80, 0x404}, {0x86, 0x4F6}, {0x98, 0x404}}));

    // While the chip controls itself, the getters report what it has chosen, not what was set: 100
    // rows * 813 / 48 is 1693 us, and a code of 32 is 6.02 dB.
    camera.registers[0xBB] = 100;
    camera.registers[0xBA] = 32;
    EXPECT_EQ(sensor.get_expose(), 1693);
    EXPECT_NEAR(sensor.get_gain(), 6.02, 0.01);

    // The area is cut to the image. Its bottom of 500 becomes 480, and the left edge of 800 lies
    // beyond the 752 columns, so left and right coincide and 0xB0 becomes 0.
    sensor.set_param_block(
        {.area = SensorAutoControl::Area::User, .userLeft = 800, .userTop = 400, .userWidth = 50, .userHeight = 100});
    EXPECT_THAT(
        update(),
        Holds({{0xAF, 0}, {0xA5, 6}, {0x9A, 800}, {0x9B, 800}, {0xA0, 400}, {0xA1, 480}, {0xB0, 0}, {0x86, 0x4F4}}));
}

TEST_F(MT9V033, PreShotFlushesAFrameOfTheOldExposure) {
    sensor.set_trigger(TriggerMode::OnDemand);
    update();
    EXPECT_EQ(camera.recorded(Kind::Wait), Writes{});

    sensor.set_expose(1000);
    update();
    // The chip briefly runs freely on a frame of two rows, which keeps the flush short. The wait
    // of 22 ms covers the old exposure of 20 ms, not the new one of 1 ms. Control, 0x1B and height
    // are then put back in reverse order.
    EXPECT_EQ(std::vector(camera.traffic.end() - 7, camera.traffic.end()),
              (std::vector<Transfer>{{Kind::Register, 0x03, 2},
                                     {Kind::Register, 0x1B, 1},
                                     {Kind::Register, 0x07, 0x188},
                                     {Kind::Wait, 0, 22},
                                     {Kind::Register, 0x07, 0x198},
                                     {Kind::Register, 0x1B, 0},
                                     {Kind::Register, 0x03, 480}}));

    // With this option the update skips the flush, so the gain is the one transfer left.
    sensor.set_advanced_options(AdvancedOption::PipelinedGainExposeControl);
    sensor.set_gain(12.0);
    update();
    EXPECT_THAT(camera.traffic, ElementsAre(Transfer{Kind::Register, 0x35, 64}));

    // This option asks for one with every update, changes or none.
    sensor.set_advanced_options(AdvancedOption::OnDemandTriggerPreShot);
    for (int image = 0; image < 2; ++image) {
        update();
        EXPECT_EQ(camera.recorded(Kind::Wait), (Writes{{0, 13}}));
    }
}

TEST(MT9V033Board, RecoversFromAFailureAtAnyTransfer) {
    const auto change = [](Board& board) {
        board.sensor.set_trigger(TriggerMode::OnLowLevel);
        board.sensor.set_clock(24000);
        board.sensor.set_gain(6.0);
        board.sensor.set_bit_depth(10);
        board.setWindow({10, 20, 320, 200});
    };
    // Serves as the reference: the same change on a board without any failure.
    Board undisturbed;
    change(undisturbed);
    undisturbed.update();

    Board board;
    // Each round lets one more transfer through before the failure. The loop ends when an update
    // finishes with the failure still waiting, which means that every transfer of the sequence has
    // been hit once.
    for (int transfers = 0; !board.camera.failurePending(); ++transfers) {
        SCOPED_TRACE(transfers);
        change(board);
        board.camera.failAfter(transfers);
        try {
            board.update();
            ASSERT_TRUE(board.camera.failurePending()) << "the failure was swallowed";
            // Guards against a loop that ends early because the change caused hardly any traffic.
            EXPECT_GT(transfers, 20);
        } catch (const EoxUSB&) {
            // The second attempt may well come without a pre-shot.
            board.sensor.set_advanced_options(AdvancedOption::PipelinedGainExposeControl);
            // The retry has no setter for the interrupted settings, so the sensor must still know
            // which transfers are outstanding. Cache entries for writes that failed would show up
            // here as differences.
            ASSERT_EQ(board.update(), undisturbed.camera.registers);
            ASSERT_EQ(board.camera.fpgaMemory, undisturbed.camera.fpgaMemory);

            // Goes back to the starting settings so that the next round's change has traffic to
            // interrupt again.
            board.sensor.set_advanced_options(AdvancedOption::Off);
            board.sensor.set_trigger(TriggerMode::Continuous);
            board.sensor.set_gain(0.0);
            board.sensor.set_bit_depth(8);
            board.sensor.reinit(SensorColorMode::Grey);
        }
    }
}

TEST_F(MT9V033, ARefusedWriteFailsTheUpdate) {
    setWindow({0, 0, 100, 100});
    camera.registerWriteResult = -1;
    EXPECT_THROW(update(), EoxUSB);
    EXPECT_TRUE(camera.logged("CSensorMT9V033::update_window: failed", SensorLogLevel::Error));
    camera.registerWriteResult = 0;
    // No setter runs in between: the refused window must have stayed pending and go out with the
    // next update.
    EXPECT_THAT(update(), Holds({{0x03, 100}, {0x04, 100}}));
}

TEST_F(MT9V033, AnApplicationsWriteWaitsForTheUpdate) {
    std::thread application;
    // Runs within the pre-shot's wait, while 0x03 holds the short height. The thread can't be
    // joined here, because its write waits for the update to finish. The update must wait exactly
    // once: a second wait would assign to a running thread, and none would leave nothing to join.
    camera.onWait = [&] {
        application = std::thread([&] { sensor.write_register(0x03, 100); });
        // Gives an unguarded write the chance to fall into the pre-shot, whose end would undo it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    sensor.set_gain(3.0);
    sensor.update_sensor();
    application.join();
    EXPECT_EQ(sensor.read_register(0x03), 100u);
}

TEST_F(MT9V033, DumpsItsRegisters) {
    const ScratchDirectory directory(testHome() / "current");
    sensor.dump_i2c_reg_cache();
    std::stringstream dump;
    dump << std::ifstream("mt9v033_reg.txt").rdbuf();
    EXPECT_THAT(dump.str(), testing::StartsWith("Written Registers\n-----------------\nReg=0x01: 0x0001\n"));
    // The written value 0x02a0 is the 672 clocks from start-up. The readback begins at address 0,
    // which was read but not written.
    EXPECT_THAT(dump.str(), HasSubstr("Reg=0xd5: 0x02a0\n\nRegister readback\n-----------------\nReg=0x00: 0x1313\n"));
    EXPECT_THAT(dump.str(), testing::EndsWith("Reg=0xfe: 0x0000\n"));

    // A directory of the same name makes opening the file fail; the file has to go first or the
    // directory couldn't be created. The failure is a warning in the log, not an exception.
    std::filesystem::remove("mt9v033_reg.txt");
    std::filesystem::create_directory("mt9v033_reg.txt");
    sensor.dump_i2c_reg_cache();
    EXPECT_TRUE(camera.logged("Failed to create output file.", SensorLogLevel::Warning));
}

TEST_F(MT9V033, TailorsTheSetting) {
    EXPECT_EQ(sensor.create_lut_properties(false, false), "");
    EXPECT_FALSE(camera.logged("Failed to write prop", SensorLogLevel::Error));

    // The numbers are value, minimum, maximum and step. The black level has equal limits and so is
    // fixed at 2.
    EXPECT_THAT(camera.limits("Gain_dB"), ElementsAre(0, -1, 12, 1));
    EXPECT_THAT(camera.limits("OffsetAutoBlackLevel"), ElementsAre(2, 2, 2, 1));
    EXPECT_THAT(camera.limits("Expose_us"), ElementsAre(20000, 12, 4000000, 1));
    EXPECT_THAT(camera.limits("Aoi/W"), ElementsAre(752, 16, 752, 2));
    EXPECT_THAT(camera.limits("Aoi/H"), ElementsAre(480, 4, 480, 2));
    EXPECT_THAT(camera.limits("Aoi/X"), ElementsAre(0, 0, 750, 2));
    EXPECT_EQ(camera.choices("TriggerMode"), "Continuous,OnDemand,OnLowLevel,OnHighLevel,FramerateControlled");
    EXPECT_EQ(camera.choices("AdvancedOptions"), "Off,ImageAverage,PipelinedGainExposeControl,OnDemandTriggerPreShot");
    EXPECT_EQ(camera.choices("AutoControlMode"), "Standard,DeviceSpecific");
    EXPECT_EQ(camera.property("ExposeMode").propReadFormatted(), "Overlapped");

    const std::string knee = "HDRControl/HDRKneePoints/HDRKneePoint-";
    EXPECT_THAT(camera.choices(knee + "0/HDRControlVoltage_mV"), HasSubstr("1000,1200,1761,1784"));
    // The exposure shares halve from step to step, rounded down: 1000000 / 1024 is 976 and 1000000
    // / 32768 is 30. The first knee point's default of 15625 is 1/64.
    EXPECT_THAT(camera.choices(knee + "1/HDRExposure_ppm"), testing::EndsWith("976,488,244,122,61,30"));
    EXPECT_EQ(camera.property(knee + "0/HDRExposure_ppm").propReadI(), 15625);
    EXPECT_EQ(camera.property(knee + "1/HDRControlVoltage_mV").propReadI(), 2630);
}

TEST(MT9V033Board, OffersWhatBoardAndFpgaCanDo) {
    const struct {
        std::uint32_t boardId;
        FpgaType choice;
        std::string fastClocks;
        int clock_kHz;
        std::string binning;
        std::string sources;
    } cases[] = {
        {0x403C, FpgaType::CmosSlowClock, "32000,40000,!48000", 24000, "Off,BinningV", ""},
        {0x40BC, FpgaType::None, "27000,32000,40000,!48000", 27000, "Off,BinningV,BinningH,BinningHV",
         ",Digout0,Digout1,Digout2,Digout3"},
        {0x40BC, FpgaType::CmosSlowClock, "27000,!32000,!40000,!48000", 27000, "Off,BinningV,BinningH,BinningHV",
         ",Digout0,Digout1,Digout2,Digout3"},
    };
    for (const auto& each : cases) {
        Board board(each.boardId);
        // The choice has to be made before the properties are created, since their lists are built
        // from it.
        board.sensor.set_fpga_choice(each.choice);
        board.sensor.create_lut_properties(false, false);
        EXPECT_EQ(board.camera.choices("PixelClock_KHz"), "6000,8000,10000,12000,20000,24000," + each.fastClocks);
        EXPECT_EQ(board.camera.property("PixelClock_KHz").propReadI(), each.clock_kHz);
        EXPECT_EQ(board.camera.choices("BinningMode"), each.binning);
        EXPECT_EQ(board.camera.choices("TriggerSource"), "DigIn0,DigIn1,RTCtrl" + each.sources);
    }
}

}  // namespace
}  // namespace ox::test
