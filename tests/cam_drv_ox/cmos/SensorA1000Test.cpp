/*
 * Runs the rolling-shutter and global-shutter A1000 drivers against a fake camera and checks the
 * chip registers, FPGA memory, waits and log lines that result. Board fills in what the chip
 * answers, creates the matching driver and starts it. A test then calls setters, which leave work
 * pending, and update() sends that work and keeps only its traffic on record. Many tests are
 * tables of settings with the register values they must produce, run on one or both chips, because
 * the two drivers share their arithmetic but differ in limits, rounding and start-up program.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "cam_drv_ox/cmos/SensorA1000ERS.h"
#include "cam_drv_ox/cmos/SensorA1000GS.h"
#include "tests/cam_drv_ox/support/FakeSensorServices.h"
#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::IsSupersetOf;
using Kind = Transfer::Kind;
using Values = std::map<std::uint32_t, std::uint32_t>;

enum class Chip { RollingShutter, GlobalShutter };

// A board with either chip, of the given revision, brought up. The rolling-shutter driver dumps its registers into
// the current directory after each update.
struct Board {
    // The answers that the driver reads at start-up must be in the fake before reinit() runs, so
    // they are filled in first. The start-up traffic stays on record until the first update()
    // clears it.
    explicit Board(Chip chip, std::uint32_t boardId = 0x407C, std::uint8_t revision = 0x31,
                   SensorColorMode colour = SensorColorMode::Grey)
        : directory(testHome() / "current"), camera(boardId), chip(chip) {
        camera.chipDevice = 0x1020;
        // Each driver expects its own identity here. Given the other value, the rolling-shutter
        // driver gives up without writing a register, as AnotherChipIsLeftAlone shows.
        camera.registers[0x3000] = chip == Chip::RollingShutter ? 0x2400 : 0x2401;
        // The revision is the high byte of this register, so 0x31 is stored as 0x3100. It decides
        // the sequencer program, some register values and part of the capabilities.
        camera.registers[0x300E] = revision << 8;
        camera.registers[0x30C6] = 1000;  // temperature counts at 70 and 55 degrees
        camera.registers[0x30C8] = 900;
        // The driver reports this reply of device 63 as its FpgaVersion, which StartUpStates
        // expects to be 20.
        camera.deviceReplies[63] = {20};
        if (chip == Chip::RollingShutter) {
            sensor = std::make_unique<CSensorA1000ERS>(&camera);
        } else {
            sensor = std::make_unique<CSensorA1000GS>(&camera);
        }
        initResult = sensor->reinit(colour);
    }

    // The result refers to the fake's live registers and is no copy, so a reference kept by a test
    // also shows what later updates write.
    const Values& update() {
        camera.clearRecord();
        sensor->update_sensor();
        return camera.registers;
    }

    // The values written to a register during the last update, in order.
    std::vector<std::uint32_t> writesTo(std::uint32_t reg) const {
        // Repeated writes to one address must all be kept, because a sequencer program goes word
        // by word through a single register, of which the register map holds just the last value.
        std::vector<std::uint32_t> values;
        for (const auto& [address, value] : camera.recorded(Kind::Register)) {
            if (address == reg) {
                values.push_back(value);
            }
        }
        return values;
    }

    void setWindow(SensorWindow window) { sensor->set_window(window); }

    // Members are built in this order and destroyed in reverse. The directory therefore exists
    // before the driver first runs and outlives it, and the camera outlives the sensor that holds
    // a pointer to it.
    ScratchDirectory directory;
    FakeSensorServices camera;
    Chip chip;
    std::unique_ptr<CSensor> sensor;
    int initResult = 0;
};

// Registers that are not listed may hold anything, so a table names just those that matter to its
// case.
auto Holds(const Values& values) {
    return IsSupersetOf(values);
}

constexpr std::uint32_t kSequencerData = 0x3086;

// Each chip revision gets its own sequencer program, recognised here by its length and its first
// and last word rather than by its full contents.
TEST(A1000, StartsWithTheRevisionsProgram) {
    const struct {
        Chip chip;
        std::uint8_t revision;
        std::size_t programWords;
        std::uint32_t firstWord, lastWord;
        Values afterwards;
        int capabilities;
    } cases[] = {
        {Chip::RollingShutter, 0x22, 79, 0x0225, 0x2C2C, {{0x309E, 0}, {0x30E8, 0x8050}, {0x3082, 1}}, 0x41F5},
        {Chip::RollingShutter, 0x31, 276, 0x0025, 0x2C2C, {{0x309E, 0x18A}, {0x3EE6, 0x8303}, {0x30B4, 0x11}}, 0x241F5},
        {Chip::RollingShutter, 0x40, 274, 0x0025, 0x2C2C, {{0x309E, 0x186}}, 0x241F5},
        {Chip::GlobalShutter,
         0x21,
         137,
         0x3227,
         0x3F2C,
         {{0x3088, 0xC000}, {0x3EE4, 0xD208}, {0x306E, 0x9000}},
         0x41F5},
        {Chip::GlobalShutter, 0x22, 137, 0x3227, 0x3F2C, {{0x3088, 0xC000}}, 0x41F5},
        {Chip::GlobalShutter, 0x23, 0, 0, 0, {{0x306E, 0x9000}}, 0x41F5},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.revision);
        Board board(each.chip, 0x407C, each.revision);
        EXPECT_EQ(board.initResult, 0);
        // No update() has run yet, so the record still holds the traffic of the start-up.
        const std::vector<std::uint32_t> program = board.writesTo(kSequencerData);
        ASSERT_EQ(program.size(), each.programWords);
        // Global-shutter revision 0x23 is sent no program, and front() or back() of an empty
        // vector would be undefined.
        if (!program.empty()) {
            EXPECT_EQ(program.front(), each.firstWord);
            EXPECT_EQ(program.back(), each.lastWord);
        }
        EXPECT_THAT(board.camera.registers, Holds(each.afterwards));
        // Rolling-shutter revisions 0x31 and 0x40 report 0x20000 on top of the 0x41F5 that the
        // other cases share.
        EXPECT_EQ(board.sensor->get_info(SensorInfo::Capabilities), each.capabilities);
        EXPECT_EQ(board.sensor->get_info(SensorInfo::Revision), each.revision);
        EXPECT_EQ(board.sensor->pending_updates(), 0u);
        // Streaming, with the trigger input off.
        EXPECT_EQ(board.camera.registers.at(0x301A) & 0x104, 0x4u);
    }
}

TEST(A1000, StartUpStates) {
    for (const Chip chip : {Chip::RollingShutter, Chip::GlobalShutter}) {
        Board board(chip);
        // The rolling-shutter chip has four more rows, and this difference returns in the window,
        // the metering area and the height limits below.
        const int height = chip == Chip::RollingShutter ? 964 : 960;
        for (const auto& [id, value] : {std::pair{SensorInfo::FpgaVersion, 20},
                                        {SensorInfo::Expose_us, 19999},
                                        {SensorInfo::Type, 2},
                                        {SensorInfo::SensorWidth, 1280},
                                        {SensorInfo::SensorHeight, height},
                                        {SensorInfo::WindowHeight, height},
                                        {SensorInfo::TransferFormats, 1}}) {
            EXPECT_EQ(board.sensor->get_info(id), value) << static_cast<int>(id);
        }
        EXPECT_THAT(board.camera.registers, Holds({{0x3012, 581}, {0x30B0, 0x4080}}));
        EXPECT_THAT(board.camera.fpgaMemory, Holds({{0x2003, 0xD7}, {0x2013, 3}, {0x2007, 1}, {0x8000, 0xFF0000FF}}));
        EXPECT_TRUE(board.sensor->is_sensor_i2c_address(33));
        // 16384 is 0x4000, for which the driver returns all ones instead of a register value.
        EXPECT_EQ(board.sensor->read_register(16384), 0xFFFFFFFFu);
    }
}

TEST(A1000, AnotherChipIsLeftAlone) {
    FakeSensorServices camera(0x407C);
    camera.chipDevice = 0x1020;
    camera.registers[0x3000] = 0x2401;
    CSensorA1000ERS sensor(&camera);
    // A chip that does not match is no error to the caller: the result is still 0, and only the
    // log line and the absence of register writes show that the driver stood back.
    EXPECT_EQ(sensor.reinit(SensorColorMode::Grey), 0);
    EXPECT_TRUE(camera.logged("CSensorA1000ERS::sensor_init: A1000ERS NOT found (0,0x2401).\n"));
    EXPECT_EQ(camera.recorded(Kind::Register), Writes{});
}

TEST(A1000, TriggerInputThatTheChipCannotUse) {
    for (const Chip chip : {Chip::RollingShutter, Chip::GlobalShutter}) {
        FakeSensorServices camera(0x407C);
        camera.chipDevice = 0x1020;
        // The value 8 in 0x3026 takes bit 0x80 out of the capabilities, turning 0x41F5 into
        // 0x4175, and leaves continuous running as the only trigger mode offered.
        camera.registers = {{0x3000, chip == Chip::RollingShutter ? 0x2400 : 0x2401}, {0x300E, 0x2200}, {0x3026, 8}};
        std::unique_ptr<CSensor> sensor;
        if (chip == Chip::RollingShutter) {
            sensor = std::make_unique<CSensorA1000ERS>(&camera);
        } else {
            sensor = std::make_unique<CSensorA1000GS>(&camera);
        }
        const ScratchDirectory directory(testHome() / "current");
        sensor->reinit(SensorColorMode::Grey);
        EXPECT_EQ(sensor->get_info(SensorInfo::Capabilities), 0x4175);
        sensor->create_lut_properties(false, false);
        EXPECT_EQ(camera.choices("TriggerMode"), "Continuous");
    }
}

// A row lasts 1650 clocks, which is 34.375 us at 48 MHz and 41.25 us at 40 MHz. For 20000 us at 40
// MHz that gives 484 whole rows, or 19965 us, and the remaining 35 us count towards the achieved
// time. The row count stops at 65535, so at 48 MHz no exposure exceeds 65535 * 34.375 us = 2252765
// us. Below one row the chips differ: the rolling shutter is sent 1, the global shutter 0.
TEST(A1000, ExposureInWholeRows) {
    const struct {
        Chip chip;
        int clock_kHz, expose_us;
        std::uint32_t rows;
        int achieved_us;
    } cases[] = {
        {Chip::RollingShutter, 48000, 20000, 581, 19999},  // rows of 34.375 us and 1344 clocks, not sent
        {Chip::GlobalShutter, 40000, 20000, 484, 20000},
        {Chip::RollingShutter, 48000, 10000000, 65535, 2252765},
        {Chip::GlobalShutter, 48000, 100000000, 65535, 2252765},
        {Chip::RollingShutter, 48000, 10, 1, 10},  // the chip gets one row; the fraction is what is achieved
        {Chip::GlobalShutter, 48000, 10, 0, 10},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.expose_us);
        Board board(each.chip);
        board.sensor->set_clock(each.clock_kHz);
        board.sensor->set_expose(each.expose_us);
        EXPECT_EQ(board.update().at(0x3012), each.rows);
        EXPECT_EQ(board.sensor->get_expose(), each.achieved_us);
    }
}

// The analogue code stands for a factor of 1, 2, 4 or 8, and the digital value is the remaining
// factor in 32nds, rounded down, plus 3. For 12 dB the factor is 3.981: code 1 takes 2, the
// remaining 1.99 gives 63 and so 66, and 2 * 63 / 32 reads back as 11.90 dB. The digital factor
// ends at 4, so 40 dB becomes 8 * 4 = 32, or 30.10 dB. Negative gains count as 0 dB.
TEST(A1000, GainInFourAnalogueStepsAndAFineDigitalOne) {
    const struct {
        double gain_dB;
        std::uint32_t code, digital;
        double readBack_dB;
    } cases[] = {
        {0.0, 0, 35, 0.0}, {-5.0, 0, 35, 0.0}, {12.0, 1, 66, 11.90}, {20.0, 3, 43, 20.0}, {40.0, 3, 131, 30.10},
    };
    for (const Chip chip : {Chip::RollingShutter, Chip::GlobalShutter}) {
        Board board(chip);
        for (const auto& each : cases) {
            SCOPED_TRACE(each.gain_dB);
            board.sensor->set_gain(each.gain_dB);
            const Values& registers = board.update();
            // The analogue code sits in bits 4 and 5; the other bits of this register are not the
            // gain's.
            EXPECT_EQ(registers.at(0x30B0) >> 4 & 3, each.code);
            EXPECT_EQ(registers.at(0x305E), each.digital);
            EXPECT_NEAR(board.sensor->get_gain(), each.readBack_dB, 0.01);
            // A gain alone is neither waited for nor marked on the chip.
            EXPECT_EQ(board.camera.recorded(Kind::Wait), Writes{});
            EXPECT_THAT(board.writesTo(0x30B0), testing::SizeIs(testing::Le(1u)));
            // The two boards log the factor in lines of their own.
            EXPECT_TRUE(
                each.gain_dB != 12.0 ||
                board.camera.logged(chip == Chip::RollingShutter
                                        ? "CSensorA1000ERS::update_gain: gain_factor 3.981072 m_valIgain 12.000000 \n"
                                        : "CSensorA1000GS::update_gain: gain_factor 3.981072 m_valIgain 12.000000\n"));
        }
    }
}

TEST(A1000, GainReportedByTheChipsOwnControl) {
    // Once the chip controls the gain itself, get_gain() takes it from register 0x312A, with the
    // analogue code above the low byte and the digital value in it, and not from the last
    // set_gain().
    Board board(Chip::RollingShutter);
    SensorAutoControl control;
    control.gainEnabled = true;
    board.sensor->set_param_block(control);
    board.update();
    board.camera.registers[0x312A] = 0x0123;  // analogue code 1, digital 32 + 3
    EXPECT_NEAR(board.sensor->get_gain(), 20 * std::log10(2.0) + 0.855, 1e-9);
    // A reading without any gain says nothing; the gain asked for stands.
    board.camera.registers[0x312A] = 0x0002;
    board.sensor->set_gain(6.0);
    EXPECT_EQ(board.sensor->get_gain(), 6.0);
}

// A manual offset is sent times eight, so 100 becomes 800, and it stops at 4095, which is where
// 5000 ends up. Bit 0x8000 of 0x30EA is set for the manual offset and cleared for the automatic
// one.
TEST(A1000, OffsetIsManualOrTheChipsOwn) {
    Board board(Chip::GlobalShutter);
    board.sensor->set_offset(100, 0);
    EXPECT_THAT(board.update(), Holds({{0x30EA, 0x8000}, {0x301E, 800}}));
    board.sensor->set_offset(CSensor::kAutomaticOffset, 5000);
    EXPECT_THAT(board.update(), Holds({{0x30EA, 0}, {0x301E, 4095}}));
}

// The chip's first usable pixel is column 2, row 4. In the first case x = 3 is rounded down to 2,
// giving columns 4 to 4 + 1000 - 1 = 1003 and rows 9 to 508, and the frame length is the height
// plus 25. Embedded rows come out of the image: its last row moves from 963 to 959 while the frame
// length stays 985. A binned window is given in output pixels, so 640 by 480 reads the full 1280
// by 960.
TEST(A1000, WindowBinningAndEmbeddedRows) {
    const struct {
        Chip chip;
        SensorColorMode colour;
        SensorWindow window;
        Binning binning;
        int options;
        Values registers;
    } cases[] = {
        {Chip::RollingShutter,
         SensorColorMode::Grey,
         {3, 5, 1000, 500},
         {},
         0,
         {{0x3002, 9},
          {0x3004, 4},
          {0x3006, 508},
          {0x3008, 1003},
          {0x300A, 525},
          {0x3032, 0},
          {0x3064, 0x1A02}}},  // bit 9 is the revision's,
        {Chip::GlobalShutter,
         SensorColorMode::Grey,
         {0, 0, 1280, 960},
         {},
         0,
         {{0x3002, 4}, {0x3004, 2}, {0x3006, 963}, {0x3008, 1281}, {0x300A, 985}}},
        {Chip::GlobalShutter,
         SensorColorMode::Grey,
         {0, 0, 1280, 960},
         {},
         AdvancedOption::EmbeddedImageInfo,
         {{0x3006, 959}, {0x300A, 985}, {0x3064, 0x1982}}},
        {Chip::GlobalShutter,
         SensorColorMode::BayerMosaic,
         {0, 0, 640, 480},
         {1, 1, 0},
         0,
         {{0x3032, 2}, {0x306E, 0x9010}, {0x3006, 965}, {0x3008, 1283}, {0x300A, 987}}},
        {Chip::GlobalShutter,
         SensorColorMode::Grey,
         {0, 0, 640, 480},
         {1, 1, 0},
         0,
         {{0x3032, 2}, {0x306E, 0x9000}, {0x3006, 963}, {0x3008, 1281}, {0x300A, 985}}},
        {Chip::RollingShutter,
         SensorColorMode::BayerMosaic,
         {0, 0, 640, 480},
         {1, 1, 0},
         0,
         {{0x3032, 2}, {0x3006, 965}, {0x3008, 1283}, {0x300A, 985}}},
        {Chip::RollingShutter,
         SensorColorMode::BayerMosaic,
         {0, 0, 640, 964},
         {1, 0, 0},
         0,
         {{0x3032, 1}, {0x3006, 967}, {0x3008, 1283}}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.window.width);
        // The colour mode is handed over at start-up because it affects binning: in the colour
        // cases the window ends two pixels further along each binned direction, 1283 instead of
        // 1281, but not along one that is not binned.
        Board board(each.chip, 0x407C, 0x31, each.colour);
        board.setWindow(each.window);
        board.sensor->set_binning(each.binning.x, each.binning.y, each.binning.flags);
        board.sensor->set_binning_mode(ReadoutMode::Binned);
        board.sensor->set_advanced_options(each.options);
        EXPECT_THAT(board.update(), Holds(each.registers));
    }
}

// The caller's window is changed to what the chip can do, and the result 1 tells that this
// happened. Here x goes from 3 to 2, the width from 17 to 16 and the height from 1 up to 2, while
// the odd y = 5 is kept.
TEST(A1000, WindowIsAdjustedInPlace) {
    Board board(Chip::GlobalShutter);
    SensorWindow window{3, 5, 17, 1};
    EXPECT_EQ(board.sensor->set_window(window), 1);
    EXPECT_EQ(window, (SensorWindow{2, 5, 16, 2}));
    EXPECT_EQ(board.sensor->pending_updates(), 0x300u);
    // Binning of 3 is refused in either direction, and the sign and number of the result tell
    // which: -1 for horizontal, -2 for vertical.
    EXPECT_EQ(board.sensor->set_binning(3, 0, 0), -1);
    EXPECT_EQ(board.sensor->set_binning(0, 3, 0), -2);
}

// The delay lengthens the frame by whole rows: 1000 us / 34.375 us is 29.09, so 29 rows join the
// usual 985. The two mirror directions each have a bit in 0x3040.
TEST(A1000, FrameDelayAndMirroring) {
    Board board(Chip::GlobalShutter);
    board.sensor->set_frame_delay(1000);
    board.sensor->set_mirror_top_down(true);
    board.sensor->set_mirror_left_right(true);
    EXPECT_THAT(board.update(), Holds({{0x300A, 985 + 29}, {0x3040, 0xC000}}));
}

// The wait lasts as long as the longer of the frame time and the exposure that were in force
// before the update, in milliseconds. Going from 10 ms to 50 ms therefore still waits 33, and only
// the step back from 50 ms waits 50.
TEST(A1000, WaitsForAFrameOfThePreviousProgramming) {
    Board board(Chip::GlobalShutter);
    board.sensor->set_expose(10000);
    board.update();
    EXPECT_EQ(board.camera.recorded(Kind::Wait), (Writes{{0, 33}}));  // 960 rows of 34.375 us
    board.sensor->set_expose(50000);
    board.update();
    EXPECT_EQ(board.camera.recorded(Kind::Wait), (Writes{{0, 33}}));
    board.sensor->set_expose(10000);
    board.update();
    EXPECT_EQ(board.camera.recorded(Kind::Wait), (Writes{{0, 50}}));
}

// The grey ramp is made outside the chip: its pattern register stays 0 and device 54 is told
// instead. The other two patterns are the chip's own. A trigger mode swaps the streaming bit 0x04
// for the trigger input bit 0x100, and the low-level trigger differs from the high-level one by
// bit 0x08 in FPGA register 0x2003.
TEST(A1000, TriggerTestPatternAndFlash) {
    const struct {
        TriggerMode mode;
        TriggerSource source;
        TestMode test;
        int flash;
        std::uint32_t pattern, control, signals, routing;
    } cases[] = {
        {TriggerMode::Continuous, TriggerSource::DigIn1, TestMode{21}, 0, 0x100, 0x04, 0xD7, 0x00},
        {TriggerMode::OnLowLevel, TriggerSource::Digout0, TestMode::GreyRamp, FlashMode::Digout1, 0, 0x100, 0xDF, 0x21},
        {TriggerMode::OnHighLevel, TriggerSource::DigIn1, TestMode::FirstChipPattern, 0, 2, 0x100, 0xD7, 0x08},
    };
    for (const Chip chip : {Chip::RollingShutter, Chip::GlobalShutter}) {
        Board board(chip, 0x407C, 0x22);
        // Lives outside the loop because an update may send nothing to device 54. The value last
        // sent, if need be the one from start-up, is then still in force.
        std::uint32_t control = board.camera.writtenTo(54).back();
        for (const auto& each : cases) {
            SCOPED_TRACE(static_cast<int>(each.mode));
            board.sensor->set_trigger(each.mode);
            board.sensor->set_trigger_source(each.source);
            board.sensor->set_test_mode(each.test);
            board.sensor->set_flash_mode(each.flash);
            const Values& registers = board.update();
            EXPECT_EQ(registers.at(0x3070), each.pattern);
            EXPECT_EQ(registers.at(0x301A) & 0x104, each.control);
            EXPECT_THAT(board.camera.fpgaMemory, Holds({{0x2003, each.signals}, {0x2001, each.routing}}));
            for (const std::uint32_t value : board.camera.writtenTo(54)) {
                control = value;
            }
            EXPECT_EQ(control & 0x06, each.test == TestMode::GreyRamp ? 2u : 0u);
        }
        EXPECT_THAT(board.camera.choices("TestMode"),
                    testing::HasSubstr("Color field,Walking 1s,Fade to grey color test pattern"));
    }
}

// The two slower clocks, up to 20 MHz, take phase 2 and the two from 27 MHz on take phase 1. The
// flash type changes the flash control of the rolling shutter alone; the global shutter has 0x01
// for both types.
TEST(A1000, FlashTypeAndClockPhase) {
    const struct {
        Chip chip;
        FlashType type;
        int clock_kHz;
        std::uint32_t flashControl, phase, clockBits;
    } cases[] = {
        {Chip::RollingShutter, FlashType::VSync, 12000, 0x04, 2, 0x10},
        {Chip::RollingShutter, FlashType::Standard, 27000, 0x42, 1, 0x88},
        {Chip::GlobalShutter, FlashType::VSync, 20000, 0x01, 2, 0x40},
        {Chip::GlobalShutter, FlashType::Standard, 40000, 0x01, 1, 0xC0},
    };
    for (const auto& each : cases) {
        Board board(each.chip);
        board.sensor->set_flash_type(each.type);
        board.sensor->set_clock(each.clock_kHz);
        board.update();
        EXPECT_THAT(board.camera.fpgaMemory, Holds({{0x2005, each.flashControl}, {0x2007, each.phase}}));
        // Device 54 receives the clock selection in the upper five bits, next to the test pattern
        // bits that the previous test reads with the mask 0x06.
        EXPECT_EQ(board.camera.writtenTo(54).back() & 0xF8, each.clockBits);
    }
}

// The limits of 5000 us and 1000 us are crossed on purpose, and the chips settle it differently:
// the rolling shutter uses the lower limit for both, 145 rows, the global shutter the upper one,
// 29 rows. The centred area is a quarter of the sensor in each direction, so 320 columns start at
// (1280 - 320) / 2 = 480. With gain control alone the rolling shutter still has the exposure bit
// 0x01 set, and both limits are pinned to the 581 rows of the manual exposure.
TEST(A1000, ChipsOwnExposureAndGainControl) {
    const struct {
        Chip chip;
        bool expose, gain;
        int lower_us, upper_us;
        SensorAutoControl::Area area;
        Values registers;
    } cases[] = {
        // Rows of 34.375 us.
        {Chip::RollingShutter,
         true,
         false,
         5000,
         1000,
         SensorAutoControl::Area::Centered,
         {{0x311E, 145}, {0x311C, 145}, {0x3100, 0x01}, {0x3140, 480}, {0x3142, 362}, {0x3144, 320}, {0x3146, 241}}},
        {Chip::GlobalShutter,
         true,
         false,
         5000,
         1000,
         SensorAutoControl::Area::Centered,
         {{0x311E, 29}, {0x311C, 29}, {0x3100, 0x01}, {0x3140, 480}, {0x3142, 360}, {0x3144, 320}, {0x3146, 240}}},
        {Chip::RollingShutter,
         false,
         true,
         0,
         0,
         SensorAutoControl::Area::Full,
         {{0x311E, 581}, {0x311C, 581}, {0x3100, 0x19}, {0x3144, 1280}, {0x3146, 964}}},
        {Chip::GlobalShutter, false, true, 0, 0, SensorAutoControl::Area::Full, {{0x3100, 0x1A}, {0x3146, 960}}},
    };
    for (const auto& each : cases) {
        Board board(each.chip);
        SensorAutoControl control;
        control.exposeEnabled = each.expose;
        control.gainEnabled = each.gain;
        control.exposeLowerLimit_us = each.lower_us;
        control.exposeUpperLimit_us = each.upper_us;
        control.area = each.area;
        board.sensor->set_param_block(control);
        const Values& registers = board.update();
        EXPECT_THAT(registers, Holds(each.registers));
        // The mask leaves out bit 9, which depends on the chip revision.
        EXPECT_EQ(registers.at(0x3064) & 0xFDFF, 0x1982u);  // the chip's statistics rows

        board.camera.registers[0x3164] = 100;
        // While the chip controls the exposure, the rows in 0x3164 count: 100 * 34.375 us is 3437
        // us. Otherwise the manual exposure is reported and that register is ignored.
        EXPECT_EQ(board.sensor->get_expose(), each.expose ? 3437 : 19999);
    }
}

// Revision 0x22 has separate sequencer programs for linear and HDR operation, so switching between
// them loads 195 or 79 words. Changing from one HDR mode to another keeps the loaded program.
// Revision 0x31 switches without loading anything. In the codes of 0x3082 the low two bits are 1
// for linear operation and 0 in each HDR mode tested here.
TEST(A1000, RollingShutterHdrOperation) {
    {
        Board first(Chip::RollingShutter, 0x407C, 0x22);
        first.sensor->set_hdr_params({.enable = true, .mode = 2});
        first.update();
        EXPECT_EQ(first.writesTo(kSequencerData).size(), 195u);
        EXPECT_EQ(first.camera.registers.at(0x3082), 0x14u);
        EXPECT_EQ(first.camera.registers.at(0x3102), 0x708u);  // the control's settings for HDR

        first.sensor->set_hdr_params({.enable = true, .mode = 6});
        first.update();
        EXPECT_TRUE(first.writesTo(kSequencerData).empty());
        EXPECT_EQ(first.camera.registers.at(0x3082), 0x38u);

        first.sensor->set_hdr_params({.enable = false});
        first.update();
        EXPECT_EQ(first.writesTo(kSequencerData).size(), 79u);
        EXPECT_EQ(first.camera.registers.at(0x3082) & 3, 1u);
    }
    Board later(Chip::RollingShutter, 0x407C, 0x31);
    for (const auto& [mode, code] : {std::pair{0u, 0x04u}, {5u, 0x28u}, {7u, 0x28u}, {4u, 0x34u}}) {
        // One board goes through all modes, so each case also tests the change from the mode
        // before it. Modes 5 and 7 share a code.
        later.sensor->set_hdr_params({.enable = true, .mode = mode});
        later.update();
        EXPECT_TRUE(later.writesTo(kSequencerData).empty());
        EXPECT_EQ(later.camera.registers.at(0x3082), code);
    }
    // Low light alone switches streaming around the operation mode, which is sent only when it changed.
    later.sensor->set_advanced_options(AdvancedOption::LowLight);
    later.update();
    EXPECT_EQ(later.camera.registers.at(0x3100) & 4, 4u);
    EXPECT_TRUE(later.writesTo(0x3082).empty());
    EXPECT_THAT(later.camera.recorded(Kind::Wait), testing::Contains(std::pair{0u, 200u}));
}

// The temperature lies on the line through the two calibration counts: 950 is halfway between 900
// at 55 degrees and 1000 at 70, hence 62.5. It makes no difference which count is larger. Equal
// counts give no slope, and the result is then 70. Revision 0x22 reports 0.
TEST(A1000, RollingShutterTemperature) {
    const struct {
        std::uint8_t revision;
        std::uint32_t at70, at55, reading;
        double degrees;
    } cases[] = {
        {0x31, 1000, 900, 950, 62.5}, {0x31, 1000, 900, 900, 55.0},
        {0x31, 900, 1000, 950, 62.5},                               // counts that fall as it gets warmer
        {0x31, 900, 900, 950, 70.0},  {0x22, 1000, 900, 950, 0.0},  // no sensor
    };
    for (const auto& each : cases) {
        Board board(Chip::RollingShutter, 0x407C, each.revision);
        board.camera.registers[0x30C6] = each.at70;
        board.camera.registers[0x30C8] = each.at55;
        // The constructor has already started the driver with counts of 1000 and 900, so it is
        // started again on those of the case.
        board.sensor->reinit(SensorColorMode::Grey);
        board.camera.registers[0x30B2] = each.reading;
        EXPECT_DOUBLE_EQ(board.sensor->get_temperature(), each.degrees);
    }
}

// Writing a value that the register already holds causes no traffic, which matters to a caller
// that relies on a repeated write reaching the chip.
TEST(A1000, CachedWritesAreSentOnce) {
    Board board(Chip::GlobalShutter);
    board.camera.clearRecord();
    board.sensor->write_register(0x3070, 5);
    board.sensor->write_register(0x3070, 5);
    EXPECT_EQ(board.camera.recorded(Kind::Register), (Writes{{0x3070, 5}}));
    // This address is dropped without being sent, so the record still has its single entry.
    board.sensor->write_register(0x3FFF, 5);
    EXPECT_EQ(board.camera.recorded(Kind::Register).size(), 1u);
    EXPECT_EQ(board.sensor->read_register(0x3070), 5u);
}

TEST(A1000, RollingShutterDumpsItsCacheAfterEachUpdate) {
    Board board(Chip::RollingShutter);
    // A dump left by the start-up has to go, so that finding the file later proves which update
    // wrote it.
    std::filesystem::remove("a1000ers_reg_allregs.txt");
    // With nothing pending the update returns 1 and writes no dump.
    EXPECT_EQ(board.sensor->update_sensor(), 1u);
    EXPECT_FALSE(std::filesystem::exists("a1000ers_reg_allregs.txt"));
    board.sensor->set_gain(12.0);
    EXPECT_EQ(board.sensor->update_sensor(), 0x10u);
    std::stringstream dump;
    dump << std::ifstream("a1000ers_reg_allregs.txt").rdbuf();
    // The dump begins with the window's first row, 0 + 4. The value 0x42 further down is 66, the
    // digital gain for 12 dB.
    EXPECT_THAT(dump.str(), testing::StartsWith("Written Registers\n-----------------\nSubaddr=0x3002 data=0x0004\n"));
    EXPECT_THAT(dump.str(), testing::HasSubstr("Subaddr=0x305e data=0x0042\n"));
}

// update_sensor() returns one bit for each group it ran. Groups do not carry over: the 0x20 of the
// offset is gone from the trigger source's 0x804C9. After reset() nearly all groups run, and the
// rolling shutter has one more than the global shutter, 0x200000.
TEST(A1000, ReportsTheGroupsThatEachChangeRuns) {
    for (const Chip chip : {Chip::RollingShutter, Chip::GlobalShutter}) {
        Board board(chip);
        board.sensor->set_offset(1, 2);
        EXPECT_EQ(board.sensor->update_sensor(), 0x21u);
        board.sensor->set_trigger_source(TriggerSource::DigIn1);
        EXPECT_EQ(board.sensor->update_sensor(), 0x804C9u);
        board.sensor->reset();
        EXPECT_EQ(board.sensor->update_sensor(), chip == Chip::RollingShutter ? 0x7ECFFBu : 0x5ECFFBu);
    }
}

// The numeric limits are listed as value, minimum, maximum and step. They depend on the chip, with
// exposures up to 8 s or 4 s and heights up to 964 or 960. The board decides too: 0x407C lacks the
// 27 MHz clock, and it is the one case that offers the VSync flash.
TEST(A1000, TailorsTheSetting) {
    const struct {
        Chip chip;
        std::uint32_t boardId;
        std::vector<double> expose, height;
        std::string clocks, flashTypes, shutter, options;
    } cases[] = {
        {Chip::RollingShutter,
         0x407C,
         {20000, 10, 8000000, 1},
         {960, 6, 964, 2},
         "12000,20000,24000,32000,40000,!48000",
         "Standard,VSync",
         "ElectronicRollingShutter",
         "LowLight,EmbeddedImageInfo"},
        {Chip::RollingShutter,
         0x00FC,
         {20000, 10, 8000000, 1},
         {960, 6, 964, 2},
         "12000,20000,24000,27000,32000,40000,!48000",
         "Standard",
         "ElectronicRollingShutter",
         "LowLight,EmbeddedImageInfo"},
        {Chip::GlobalShutter,
         0x40EC,
         {20000, 10, 4000000, 1},
         {960, 6, 960, 2},
         "12000,20000,24000,27000,32000,40000,!48000",
         "Standard",
         "FrameShutter",
         "EmbeddedImageInfo"},
    };
    for (const auto& each : cases) {
        Board board(each.chip, each.boardId);
        board.sensor->create_lut_properties(false, false);
        // A property that could not be written shows up as an error in the log and not as a
        // result, so the log is searched before the properties are compared.
        EXPECT_FALSE(board.camera.logged("Failed to write prop", SensorLogLevel::Error));
        EXPECT_THAT(board.camera.limits("Expose_us"), testing::ElementsAreArray(each.expose));
        EXPECT_THAT(board.camera.limits("Aoi/H"), testing::ElementsAreArray(each.height));
        EXPECT_THAT(board.camera.limits("Aoi/W"), ElementsAre(1280, 16, 1280, 2));
        EXPECT_THAT(board.camera.limits("Gain_dB"), ElementsAre(0, 0, 32, 0.1));
        EXPECT_EQ(board.camera.choices("PixelClock_KHz"), each.clocks);
        EXPECT_EQ(board.camera.property("PixelClock_KHz").propReadI(), 40000);
        // Only the end of these lists is compared, so entries ahead of the chip's own choices do
        // not matter here.
        EXPECT_THAT(board.camera.choices("FlashType"), testing::EndsWith(each.flashTypes));
        EXPECT_THAT(board.camera.choices("ShutterMode"), testing::EndsWith(each.shutter));
        EXPECT_THAT(board.camera.choices("AdvancedOptions"), testing::EndsWith(each.options));
        EXPECT_EQ(board.camera.choices("BinningMode"), "Off,BinningH,BinningHV");
        EXPECT_EQ(board.camera.choices("TriggerMode"), "Continuous,OnLowLevel,OnHighLevel");
        EXPECT_THAT(board.camera.choices("AutoControlMode"), testing::EndsWith("DeviceSpecific"));
    }
}

}  // namespace
}  // namespace ox::test
