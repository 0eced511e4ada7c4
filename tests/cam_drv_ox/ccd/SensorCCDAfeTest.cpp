/*
 * Tests the CCD sensor whose front end is a separate chip behind the FPGA, using fake camera
 * services that record the traffic. A type byte chooses the CCD during reinit; after that a test
 * changes settings, calls update and looks at three results: the chip registers decoded from the
 * serial words, the built timing program as readProgram understands it, and the log. Settings take
 * effect in update_sensor, so nothing is checked between a setter and an update.
 */
#include <gmock/gmock.h>

#include "cam_drv_ox/ccd/SensorCCDAfe.h"
#include "foundation/Error.h"
#include "tests/cam_drv_ox/ccd/CcdProgram.h"
#include "tests/cam_drv_ox/support/FakeSensorServices.h"

namespace ox::test {
namespace {

using testing::HasSubstr;
using Kind = Transfer::Kind;

// Reverses the bits of a byte, because the chip takes its serial words least significant bit
// first: 0x03 becomes 0xC0.
std::uint32_t mirrored(std::uint32_t byte) {
    std::uint32_t result = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if ((byte & (1u << bit)) != 0) {
            result |= 0x80u >> bit;
        }
    }
    return result;
}

// A sensor that has been through reinit. The replies of devices 60 and 63 must be in place before
// that call, since it reads the CCD type from them. The result is kept instead of checked, so that
// a test can also build a board that refuses to start.
struct AfeBoard {
    explicit AfeBoard(std::uint8_t typeByte) : camera(0x80) {
        camera.chipDevice = 62;
        camera.eightBitRegisters = true;
        camera.deviceReplies[60] = {typeByte};
        camera.deviceReplies[63] = {90};
        initResult = sensor.reinit(SensorColorMode::Grey);
    }

    // The front end's registers as the serial words since the last clearRecord set them, in order.
    Writes chipWrites() const {
        Writes writes;
        // Each recorded pair is one serial word: the first byte is the mirrored register number,
        // the second the mirrored value.
        for (const auto& [low, high] : camera.recorded(Kind::Register)) {
            writes.emplace_back(mirrored(low), mirrored(high));
        }
        return writes;
    }
    std::uint32_t chipRegister(std::uint32_t reg) const {
        // Marks a register that was not written. A decoded value has at most eight bits, so 0xFFFF
        // cannot be mistaken for one. Of several writes to a register the last one counts.
        std::uint32_t value = 0xFFFF;
        for (const auto& [number, written] : chipWrites()) {
            value = number == reg ? written : value;
        }
        return value;
    }

    CcdProgram update() {
        // Clearing first limits chipRegister to what this update sent; a register that stayed the
        // same then reads as 0xFFFF.
        camera.clearRecord();
        sensor.update_sensor();
        return readProgram(sensor.built_program());
    }

    // The sensor holds a pointer to the services, so they are declared first and outlive it.
    FakeSensorServices camera;
    CSensorCCDAfe sensor{&camera};
    int initResult = 0;
};

TEST(CcdAfeSensor, StartsTheCcdAndItsFrontEnd) {
    // The CCD with type byte 0x1C is the one that starts the chip with its option set, which shows
    // in register 166.
    const std::pair<std::uint8_t, std::uint32_t> cases[] = {{0x1B, 0}, {0x1C, 1}, {0x1D, 0}, {0x1E, 0}, {0x1F, 0}};
    for (const auto& [typeByte, option] : cases) {
        AfeBoard board(typeByte);
        EXPECT_EQ(board.initResult, 0);
        EXPECT_EQ(board.chipRegister(166), option) << int{typeByte};
        ASSERT_NE(board.sensor.front_end(), nullptr);
        // The start already includes an update, so no setting is left waiting.
        EXPECT_EQ(board.sensor.pending_updates(), 0u);
    }
    AfeBoard board(0x1C);
    EXPECT_EQ(board.sensor.get_info(SensorInfo::SensorWidth), 1608);
    EXPECT_EQ(board.sensor.get_info(SensorInfo::SensorHeight), 1208);
    EXPECT_EQ(board.sensor.get_info(SensorInfo::TransferFormats), 3);
    // It starts with the whole CCD at 20 MHz.
    const CcdProgram program = readProgram(board.sensor.built_program());
    EXPECT_EQ(program.rows, 1200);
    EXPECT_EQ(program.pixels, 1600);
    // The mask drops the low three bits, among them the run bit, and leaves the clock selection.
    EXPECT_EQ(board.camera.writtenTo(54).back() & 0xF8u, 0x40u);
}

TEST(CcdAfeSensor, RefusesAnUnknownCcd) {
    AfeBoard board(0x10);
    // The refusal comes before the front end is created and before the FPGA control register is
    // written. A later update throws instead of building a program for a CCD that is not known.
    EXPECT_EQ(board.initResult, -3);
    EXPECT_EQ(board.sensor.front_end(), nullptr);
    EXPECT_TRUE(board.camera.logged("CSensorCCDAfe::init: illegal m_valItype!", SensorLogLevel::Error));
    EXPECT_TRUE(board.camera.writtenTo(54).empty());
    EXPECT_THROW(board.sensor.update_sensor(), Eox);
}

TEST(CcdAfeSensor, RunsTheTopClockForTheFastestAndTakesItsEdges) {
    AfeBoard board(0x1F);
    // 48 MHz is more than this front end runs at, so 40 MHz is used and the timing has to be
    // computed for that clock. Edge codes add 4 for each full 12 positions: SR 26 becomes 26 + 8 =
    // 34.
    board.sensor.set_clock(48000);
    board.update();
    EXPECT_EQ(board.camera.writtenTo(54).back() & 0xF8u, 0xC0u);  // 40 MHz
    // Row 0 of the 640 x 480 CCD: SR 26, SV 47 -> 47 + 12 = 59.
    EXPECT_EQ(board.chipRegister(240), 26u + 8u);
    EXPECT_EQ(board.chipRegister(241), 59u);
    // The start exposure of 5000 us is reckoned at the clock that runs: 1054 clocks of 25 ns.
    EXPECT_TRUE(board.camera.logged("min_clks=1054"));
    // 1054 clocks of 25 ns are 26.35 us, and 5000 - 26.35 = 4973.65. At 48 MHz the overhead would
    // be about 21.96 us, so this figure shows which clock was used.
    EXPECT_TRUE(board.camera.logged("CCD: int=4973.650000 "));

    board.sensor.set_clock(6000);
    board.update();
    EXPECT_TRUE(board.camera.logged("Wrong m_valIclock 6000", SensorLogLevel::Error));
    EXPECT_EQ(board.chipRegister(240), 22u + 4u);  // row 4
}

TEST(CcdAfeSensor, TakesTheUsersEdgesOnlyWhenAsked) {
    AfeBoard board(0x1F);
    board.sensor.set_clock(24000);
    // The first entry is the switch. At 0 the other nine are ignored, which is why registers 232
    // and 239 show 5 and not the 3 and 4 given at the end.
    const int ignored[] = {0, 5, 6, 7, 8, 9, 10, 11, 3, 4};
    board.sensor.set_timing_pars(ignored);
    board.update();
    EXPECT_EQ(board.chipRegister(240), 32u + 2u);  // SR 26
    EXPECT_EQ(board.chipRegister(232), 5u);
    EXPECT_EQ(board.chipRegister(239), 5u);

    // With the switch at 1, a negative entry keeps the default and a position above 47 is limited
    // to 47, coded as 47 + 12 = 59. The entries all differ, so each register tells which one
    // reached it.
    const int used[] = {1, 60, -1, 6, 7, 8, 9, 10, 3, 4};
    board.sensor.set_timing_pars(used);
    board.update();
    EXPECT_EQ(board.chipRegister(27), 59u);        // DOUT 60 is taken as 47
    EXPECT_EQ(board.chipRegister(240), 32u + 2u);  // SR keeps its default
    EXPECT_EQ(board.chipRegister(241), 6u);
    EXPECT_EQ(board.chipRegister(232), 3u);
    EXPECT_EQ(board.chipRegister(239), 4u);
}

TEST(CcdAfeSensor, OffsetModeAndGainReachTheChip) {
    AfeBoard board(0x1F);
    board.sensor.set_offset(CSensor::kAutomaticOffset, 0);
    board.update();
    EXPECT_EQ(board.chipRegister(0), 0u);
    // A negative offset selects manual mode, 4 in register 0, and is itself limited to 0.
    board.sensor.set_offset(-7, 0);
    board.update();
    EXPECT_EQ(board.chipRegister(0), 4u);
    EXPECT_EQ(board.chipRegister(4), 0u);
    board.sensor.set_gain(12.0);
    board.update();
    // The gain code is split into six low bits and the rest: 595 = 19 + (9 << 6). If either
    // register had not been sent, its 0xFFFF would spoil the sum.
    EXPECT_EQ(board.chipRegister(2) | board.chipRegister(3) << 6, 595u);
    TLutParams lut{.enable = false};
    lut.enable = true;
    board.sensor.set_lut_params(lut);
    board.update();
    EXPECT_FALSE(board.camera.logged("Unhandled update bits"));
}

TEST(CcdAfeTimingProgram, ReadsEveryRowAndTheDummyLineHasNoPixels) {
    for (const std::uint8_t typeByte : {0x1B, 0x1C, 0x1D, 0x1E, 0x1F}) {
        // Small heights matter because the readout is divided into repeated blocks, and a block
        // may be left with one row. readProgram counts a block's repetitions when it meets a pixel
        // word, so one in the dummy line would make the count exceed the height.
        for (const int height : {1, 2, 3, 100}) {
            AfeBoard board(typeByte);
            SensorWindow window{4, 2, 64, height};
            board.sensor.set_window(window);
            const CcdProgram program = board.update();
            EXPECT_EQ(program.rows, height) << int{typeByte};
            EXPECT_EQ(program.pixels, 64);
            EXPECT_TRUE(program.closed);
        }
    }
}

TEST(CcdAfeTimingProgram, TheLargestCcdSplitsTheLineStartOfReadoutLines) {
    AfeBoard board(0x1C);
    board.update();
    const auto words = board.sensor.built_program();
    // B0 = 3 begins every line with the same word; a readout line then splits its B2 = 43.
    const std::uint32_t pair[] = {0x37C80003u, 39 | 0x17C80000u};
    // The two words must be neighbours, so this looks for the sequence and not for each word
    // alone. The next check finds the unsplit 43 as well, in lines that are not read out.
    EXPECT_FALSE(std::ranges::search(words, pair).empty());
    EXPECT_NE(std::ranges::find(words, 43 | 0x37C80000u), words.end());
}

TEST(CcdAfeTimingProgram, TheLargestCcdFlushesWithItsOwnLineStart) {
    AfeBoard board(0x1C);
    board.update();
    const auto words = board.sensor.built_program();
    ASSERT_GE(words.size(), 3u);
    // The flush line opens the program: its start word, B0 = 0, then its line start B2 = 2.
    EXPECT_EQ(words[0], (1200u + 36) | 0x37C90000u);
    EXPECT_EQ(words[1], 0x37C80000u);
    EXPECT_EQ(words[2], 2 | 0x37C80000u);
}

TEST(CcdAfeProperties, FitTheCcd) {
    AfeBoard board(0x1B);
    board.sensor.create_lut_properties(false, true);
    // The four numbers are the value, the smallest, the largest and the step. The largest height
    // is 1032 because the CCD has eight rows beyond its nominal 1024.
    EXPECT_EQ(board.camera.limits("Aoi/H"), (std::vector<double>{1024, 2, 1032, 2}));
    EXPECT_EQ(board.camera.limits("Gain_dB"), (std::vector<double>{0.0, -9.0, 29.7, 0.045}));
    EXPECT_THAT(board.camera.choices("PixelClock_KHz"),
                HasSubstr("!6000,!8000,!10000,12000,20000,24000,32000,40000,!48000"));
    EXPECT_EQ(board.camera.property("PixelClock_KHz").propReadI(), 32000);
    EXPECT_THAT(board.camera.choices("BinningMode"), HasSubstr("BinningHV"));

    AfeBoard fast(0x1D);
    fast.sensor.create_lut_properties(false, false);
    EXPECT_THAT(fast.camera.choices("SensorTimingMode"), HasSubstr("FastLineSkip"));
    EXPECT_FALSE(fast.camera.logged("Failed to write prop", SensorLogLevel::Error));
}

}  // namespace
}  // namespace ox::test
