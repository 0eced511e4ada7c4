/*
 * Tests the CCD sensor whose front end takes plain register writes, against fake camera services
 * that answer device reads and record the traffic. PlainBoard starts the sensor for one type byte;
 * a test then changes settings, calls update and examines the front-end writes, the FPGA control
 * words, the log or the timing program that update_sensor built. The program is judged in two
 * ways: readProgram counts its rows, pixels and trigger waits, and other tests look for exact
 * words.
 */
#include <gmock/gmock.h>

#include "cam_drv_ox/ccd/SensorCCD.h"
#include "foundation/Error.h"
#include "tests/cam_drv_ox/ccd/CcdProgram.h"
#include "tests/cam_drv_ox/support/FakeSensorServices.h"

namespace ox::test {
namespace {

using testing::HasSubstr;
using Kind = Transfer::Kind;

constexpr std::uint32_t kFrontEnd = 62;

// A started board for one CCD type and FPGA version. The replies have to be set before reinit,
// which reads them. Version 90 is the default; lower versions select the restricted programs that
// the tests of old FPGAs use.
struct PlainBoard {
    explicit PlainBoard(std::uint8_t typeByte, std::uint8_t fpgaVersion = 90) {
        camera.chipDevice = kFrontEnd;
        camera.eightBitRegisters = true;
        camera.deviceReplies[60] = {typeByte};
        camera.deviceReplies[63] = {fpgaVersion};
        initResult = sensor.reinit(SensorColorMode::Grey);
    }

    CcdProgram update() {
        // Drops earlier traffic so that the recorded writes belong to this update alone. Tests
        // that expect an exception call update_sensor directly, since there is no program to read
        // then.
        camera.clearRecord();
        sensor.update_sensor();
        return readProgram(sensor.built_program());
    }

    void setWindow(int left, int top, int width, int height) {
        SensorWindow window{left, top, width, height};
        sensor.set_window(window);
    }

    // Must precede the sensor, which keeps its address.
    FakeSensorServices camera;
    CSensorCCD sensor{&camera};
    int initResult = 0;
};

TEST(CcdSensor, FindsTheCcdThatTheFpgaReports) {
    struct Case {
        std::uint8_t typeByte;
        int width, height;
    };
    for (const Case& c : {Case{0x1B, 1360, 1024}, Case{0x1C, 1600, 1200}, Case{0x1D, 640, 480}, Case{0x1E, 1024, 768},
                          Case{0x1F, 640, 480}}) {
        PlainBoard board(c.typeByte);
        EXPECT_EQ(board.initResult, 0);
        // The arrays are eight columns and eight rows larger than their nominal size, while the
        // logged name keeps the nominal one. The window below covers the full array, so 1360 x
        // 1024 has to give 1032 rows.
        EXPECT_EQ(board.sensor.get_info(SensorInfo::SensorWidth), c.width + 8);
        EXPECT_EQ(board.sensor.get_info(SensorInfo::SensorHeight), c.height + 8);
        EXPECT_TRUE(board.camera.logged("OXS CCD " + std::to_string(c.width) + "x" + std::to_string(c.height)));
        board.setWindow(0, 0, c.width + 8, c.height + 8);
        const CcdProgram program = board.update();
        EXPECT_TRUE(program.closed);
        EXPECT_EQ(program.rows, c.height + 8);
    }
}

TEST(CcdSensor, RefusesAnUnknownCcd) {
    PlainBoard board(0x10);
    EXPECT_EQ(board.initResult, -3);
    EXPECT_TRUE(board.camera.logged("CSensorCCD::init: illegal m_valItype!", SensorLogLevel::Error));
    EXPECT_TRUE(board.camera.writtenTo(54).empty());
    EXPECT_THROW(board.sensor.update_sensor(), Eox);
}

TEST(CcdSensor, TakesOnlyTheClocksItKnows) {
    PlainBoard board(0x1F);
    board.sensor.set_clock(24000);
    // A clock outside the known list is reported with 1 and a warning, and does not keep the next
    // update from running.
    EXPECT_EQ(board.sensor.set_clock(33000), 1);
    EXPECT_TRUE(board.camera.logged("WARNING: Unrecognized clock speed(33000 MHz)"));
    board.sensor.update_sensor();
    EXPECT_EQ(board.camera.writtenTo(54).back() & 0xF8u, 0x10u);  // 12 MHz
    board.sensor.set_clock(48000);
    board.sensor.update_sensor();
    EXPECT_EQ(board.camera.writtenTo(54).back() & 0xF8u, 0x80u);  // 48 MHz, and high speed
}

TEST(CcdSensor, GainAndOffsetReachTheFrontEnd) {
    PlainBoard board(0x1F);
    // Flushes whatever is due, so that the exact lists below contain the gain alone.
    board.update();
    board.sensor.set_gain(0.0);
    // Two changes before one update lead to one write, made from the last value.
    board.sensor.set_gain(40.0);
    board.update();
    EXPECT_EQ(board.camera.recorded(Kind::Register), (Writes{{7, 255}}));
    board.sensor.set_gain(0.0);
    board.update();
    EXPECT_EQ(board.camera.recorded(Kind::Register), (Writes{{4, 150}}));

    // The sign chooses the register and the size is limited to 255: -300 goes out as 255 in
    // register 17, whereas 5 goes to register 16 further down.
    board.sensor.set_offset(-300, 16);
    board.update();
    EXPECT_EQ(board.camera.recorded(Kind::Register), (Writes{{17, 255}}));
    // Changing the mode rewrites the whole set of offset registers, and changing back undoes it:
    // register 24 falls from 16 to 0 and register 0 rises from 0 to 96. A new value within manual
    // mode, as above, takes a single write.
    board.sensor.set_offset(CSensor::kAutomaticOffset, 16);
    board.update();
    EXPECT_EQ(board.camera.recorded(Kind::Register), (Writes{{24, 16}, {28, 10}, {35, 32}, {42, 135}, {0, 0}}));
    board.sensor.set_offset(5, 16);
    board.update();
    EXPECT_EQ(board.camera.recorded(Kind::Register), (Writes{{0, 96}, {20, 0}, {24, 0}, {40, 1}, {16, 5}}));
}

TEST(CcdSensor, TheWidestCcdHasMoreGain) {
    PlainBoard board(0x1B);
    board.sensor.set_gain(1.0);
    board.sensor.set_gain(0.0);
    // The 0x1F CCD sends 150 for the same 0 dB. Here 2 dB are added first: 2.0 / 0.045 = 44.4, cut
    // to 44, and 44 + 150 = 194.
    board.update();
    // trunc(2.0 / 0.045) + 150
    EXPECT_EQ(board.camera.recorded(Kind::Register), (Writes{{4, 194}}));
}

TEST(CcdSensor, DropsWhatItDoesNotProgram) {
    PlainBoard board(0x1F);
    // With nothing else due, the record after the next update shows what mirroring alone causes:
    // no traffic at all.
    board.update();
    board.sensor.set_mirror_top_down(true);
    board.update();
    EXPECT_TRUE(board.camera.traffic.empty());
    EXPECT_TRUE(board.camera.logged("unhandled update bits=0x00020000"));
    // The bit is dropped after it was logged; if it stayed set, each later update would report it
    // again.
    EXPECT_EQ(board.sensor.pending_updates(), 0u);
}

TEST(CcdSensor, ReportsWhatItWasSetToAndHasNoRegistersOfItsOwn) {
    constexpr std::uint32_t kFpgaControl = 54;
    constexpr std::uint32_t kRun = 0x01;
    PlainBoard board(0x1F);
    board.sensor.set_expose(20000);
    board.sensor.set_gain(6.0);
    board.update();
    EXPECT_EQ(board.sensor.get_expose(), 20000);
    EXPECT_DOUBLE_EQ(board.sensor.get_gain(), 6.0);
    EXPECT_DOUBLE_EQ(board.sensor.get_temperature(), 0.0);  // no thermometer on the board

    board.camera.clearRecord();
    // Register access on the sensor is answered without touching the bus: a read gives 0 and a
    // write is ignored.
    EXPECT_EQ(board.sensor.read_register(4), 0u);
    board.sensor.write_register(4, 200);
    EXPECT_TRUE(board.camera.traffic.empty());

    // Restarting stops the timing engine and starts it again.
    board.sensor.start();
    board.camera.clearRecord();
    board.sensor.restart();
    const std::vector<std::uint32_t> control = board.camera.writtenTo(kFpgaControl);
    // Exactly two control writes, and their order matters: the run bit has to fall before it
    // rises, or the engine would go on with the program it is in.
    ASSERT_EQ(control.size(), 2u);
    EXPECT_EQ(control[0] & kRun, 0u);
    EXPECT_EQ(control[1] & kRun, kRun);
}

// Every row of the window is read, also when a block of the readout holds a single row.
TEST(CcdTimingProgram, ReadsEveryRowOfTheWindow) {
    struct Case {
        int height;
        int binningY;
        ExposeMode mode;
        int expose_us;
    };
    const Case cases[] = {
        {480, 0, ExposeMode::Standard, 20000}, {7, 0, ExposeMode::Standard, 20000},
        {1, 0, ExposeMode::Standard, 20000},   {1, 1, ExposeMode::Standard, 20000},
        {1, 0, ExposeMode::NoShutter, 20000},  {2, 0, ExposeMode::NoShutter, 20000},
        {40, 0, ExposeMode::Overlapped, 400},  {40, 0, ExposeMode::Overlapped, 200000},
        {39, 0, ExposeMode::Overlapped, 2000}, {2, 0, ExposeMode::Overlapped, 200000},
    };
    for (const Case& c : cases) {
        // Sixty exposures, 53 us apart, are tried for the overlapped cases. A line of this CCD
        // lasts about 32 us at 24 MHz, so each step moves the exposure by more than one line and
        // the readout is divided at different rows. A fresh board each time keeps one exposure
        // from influencing the next.
        for (int delivered = 1; delivered <= 60; ++delivered) {
            PlainBoard board(0x1F);
            board.sensor.set_clock(24000);
            board.sensor.set_expose_mode(c.mode);
            board.sensor.set_expose(c.expose_us + delivered * 53);
            if (c.binningY > 0) {
                board.sensor.set_binning(0, c.binningY, 0);
                board.sensor.set_binning_mode(ReadoutMode::Binned);
            }
            board.setWindow(0, 0, 640, c.height);
            const CcdProgram program = board.update();
            // Stops at the first wrong count, since the remaining steps would repeat the message;
            // the text names the exposure needed to reproduce it.
            ASSERT_EQ(program.rows, c.height) << c.height << " rows, mode " << static_cast<int>(c.mode) << ", "
                                              << c.expose_us + delivered * 53 << " us";
            // Outside overlapped mode one exposure is enough, so the loop ends after the first
            // step.
            if (c.mode != ExposeMode::Overlapped) {
                break;
            }
        }
    }
}

TEST(CcdTimingProgram, ReadsTheWindowAtItsPlace) {
    PlainBoard board(0x1F);
    board.setWindow(100, 30, 200, 50);
    CcdProgram program = board.update();
    EXPECT_EQ(program.pixels, 200);
    EXPECT_EQ(program.rows, 50);
    // A window beyond the array is cut at its edge.
    board.setWindow(600, 0, 200, 10);
    // The array is 648 columns wide. From column 600 only 48 remain, although 200 were asked for.
    program = board.update();
    EXPECT_EQ(program.pixels, 648 - 600);
    // Binned columns are read twice as wide.
    board.sensor.set_binning(1, 0, 0);
    board.sensor.set_binning_mode(ReadoutMode::Binned);
    board.setWindow(0, 0, 320, 10);
    // The window is given in binned pixels: 320 of them take 320 * 2 = 640 clocks of the pixel
    // word.
    program = board.update();
    EXPECT_EQ(program.pixels, 640);
    EXPECT_EQ(board.camera.writtenTo(56).back(), 0x05u);  // factor 2, averaged
}

TEST(CcdTimingProgram, WaitsForTheTriggerAsItsModeSays) {
    constexpr std::uint32_t kLow = 0x8000;
    constexpr std::uint32_t kHigh = 0xC000;
    // An edge is built from two level waits. The opposite level comes first, so a signal that
    // already stands at the final level does not count as an edge. OnHighExpose adds a third wait
    // for the low level, which lets the length of the pulse set the exposure.
    const std::pair<TriggerMode, std::vector<std::uint32_t>> cases[] = {
        {TriggerMode::Continuous, {}},
        {TriggerMode::OnDemand, {kHigh}},
        {TriggerMode::OnLowLevel, {kLow}},
        {TriggerMode::OnHighLevel, {kHigh}},
        {TriggerMode::OnFallingEdge, {kHigh, kLow}},
        {TriggerMode::OnRisingEdge, {kLow, kHigh}},
        {TriggerMode::OnHighExpose, {kLow, kHigh, kLow}},
    };
    for (const auto& [mode, waits] : cases) {
        PlainBoard board(0x1F);
        board.sensor.set_trigger(mode);
        board.sensor.set_trigger_source(TriggerSource::DigIn1);
        const CcdProgram program = board.update();
        EXPECT_EQ(program.waits, waits) << static_cast<int>(mode);
        // The source word is checked with DigIn1 selected throughout: OnDemand leaves it at 0 in
        // spite of that, the other modes set it to 8.
        EXPECT_EQ(board.camera.fpgaMemory[0x2001], mode == TriggerMode::OnDemand ? 0u : 8u);
    }
    PlainBoard board(0x1F);
    board.sensor.set_trigger(static_cast<TriggerMode>(7));
    // A mode outside the enumeration is noticed when the program is built, not when it is set.
    EXPECT_THROW(board.sensor.update_sensor(), Eox);
    EXPECT_TRUE(board.camera.logged("unknown TRIG_MODE = 7", SensorLogLevel::Warning));
}

TEST(CcdTimingProgram, AProgramThatDoesNotFitFailsAndStaysDue) {
    PlainBoard board(0x1F);
    board.update();
    // The fastest clock makes each delay cost the largest number of clocks, and together these
    // settings need more words than the timing memory holds.
    board.sensor.set_clock(48000);
    board.sensor.set_expose(250000);
    board.sensor.set_frame_delay(2000);
    board.sensor.set_flash_delay(2000);
    board.sensor.set_line_delay(10);
    board.camera.clearRecord();
    EXPECT_THROW(board.sensor.update_sensor(), Eox);
    EXPECT_TRUE(board.camera.logged("ccd timing ram overflow", SensorLogLevel::Error));
    // The size is checked before the first word is sent, so the FPGA keeps the complete earlier
    // program instead of a partly replaced one.
    EXPECT_TRUE(board.camera.recorded(Kind::FpgaWord).empty());
    // The exposure bit survives the exception, so the next update builds the program again.
    EXPECT_NE(board.sensor.pending_updates() & Update::Exposure, 0u);
    // A shorter exposure fits again.
    board.sensor.set_expose(20000);
    EXPECT_NO_THROW(board.sensor.update_sensor());
    EXPECT_EQ(board.sensor.pending_updates(), 0u);
}

TEST(CcdTimingProgram, ExposureSetsTheTransferAndTheLongLine) {
    PlainBoard board(0x1F);
    board.sensor.set_clock(24000);
    // No exposure beyond the overhead of 1054 clocks: the transfer starts after its own 43 clocks.
    board.sensor.set_expose(0);
    board.update();
    const auto words = board.sensor.built_program();
    // These 43 are clocks of the transfer itself. The 43 in the next step are microseconds of
    // overhead and just happen to be the same number.
    EXPECT_NE(std::ranges::find(words, 0x80000000u | 0x37580000u | 43u), words.end());
    // 250001 us after the overhead of trunc(1054 / 24) = 43 us: one line lasts 125 us.
    board.sensor.set_expose(250001 + 43);
    board.update();
    // 125 us at 24 MHz are 125 * 24 = 3000 clocks.
    EXPECT_TRUE(board.camera.logged("ht13=3000 "));
}

TEST(CcdTimingProgram, WritesTheFrontEndDelaysOfTheClock) {
    PlainBoard board(0x1F);
    board.sensor.set_clock(40000);
    board.update();
    // Register 52 packs two delays of four bits each: 15 in the low half and 14 in the high half.
    // Other registers may be written in the same update, so a superset is enough.
    EXPECT_THAT(board.camera.recorded(Kind::Register), testing::IsSupersetOf(Writes{{48, 0}, {52, 15 | 14 << 4}}));
    board.update();
    board.sensor.set_expose(30000);
    board.update();
    EXPECT_TRUE(board.camera.recorded(Kind::Register).empty());  // unchanged delays are not sent again
    // The corrections are added to the delays and the sums kept within four bits: 15 + 3 stays at
    // 15, and 14 - 20 becomes 0.
    const int calibration[] = {3, -20};
    board.sensor.set_user_words(calibration);
    board.update();
    EXPECT_EQ(board.camera.recorded(Kind::Register), (Writes{{48, 0}, {52, 15 | 0 << 4}}));
}

// Looks for one exact word anywhere in the program, count field included.
bool holds(std::span<const std::uint32_t> words, std::uint32_t word) {
    return std::ranges::find(words, word) != words.end();
}

TEST(CcdTimingProgram, TheOverrideTableReplacesFieldsAndDividesTheTransfer) {
    PlainBoard board(0x1F);
    board.sensor.set_clock(24000);
    board.sensor.set_expose(400000);  // long lines, from slot 1
    // Entry 10 selects how the table is used and the fields follow from entry 11, so field n is
    // entry 11 + n. Values such as 100 and 101 are easy to recognise in the finished words.
    std::vector<int> pars(24, 0);
    pars[10] = 2;
    pars[11] = 100;  // field 0
    pars[13] = 101;  // field 2
    board.sensor.set_timing_pars(pars);
    board.update();
    auto words = board.sensor.built_program();
    EXPECT_TRUE(holds(words, 0x80000000u | 0x37580000u | 100u));
    EXPECT_TRUE(holds(words, 0x80000000u | 0x37580000u | 101u));
    EXPECT_TRUE(holds(words, 0x80000000u | 0x37480000u | 899u));  // divisor 1

    // A negative selector divides the transfer by its size: 899 / 4 = 224 in whole numbers, where
    // the positive one left 899 as it was.
    pars[10] = -4;
    board.sensor.set_timing_pars(pars);
    board.update();
    // The second update built a new program, so the words are fetched again before they are
    // searched.
    words = board.sensor.built_program();
    EXPECT_TRUE(holds(words, 0x80000000u | 0x37480000u | 899u / 4));
}

TEST(CcdTimingProgram, HeaderWordsFollowTheFooterValue) {
    // The count field holds one less than the value, so 512 gives 511 and 100 gives 99. A value of
    // 0 adds no header word, and 100 needs two more words after the first.
    const std::pair<std::uint32_t, std::vector<std::uint32_t>> cases[] = {
        {0, {}},
        {512, {511 | 0x6EC40000u}},
        {100, {99 | 0x6EC40000u, 0x6EC60020u, 0x2EC60002u}},
    };
    for (const auto& [value, header] : cases) {
        PlainBoard board(0x1F);
        board.sensor.set_footer(value, 16);
        board.update();
        std::vector<std::uint32_t> found;
        for (const std::uint32_t word : board.sensor.built_program()) {
            // The first mask leaves out bit 0x40000000, so the word is found with or without it.
            // The words are collected in program order, which makes the comparison check their
            // order too.
            if ((word & 0xBFFF0000) == 0x2EC40000 || (word & 0xFFFF0000) == 0x6EC60000 || word == 0x2EC60002u) {
                found.push_back(word);
            }
        }
        EXPECT_EQ(found, header) << value;
        // The second footer argument has a word of its own, which is present even when the first
        // one is 0.
        EXPECT_TRUE(holds(board.sensor.built_program(), 16 | 0x66C40000u));
    }
}

TEST(CcdTimingProgram, OldFpgasGetNoBinningAndAShortStart) {
    PlainBoard eleven(0x1F, 11);
    eleven.sensor.set_binning(1, 0, 0);
    eleven.sensor.set_binning_mode(ReadoutMode::Binned);
    eleven.update();
    // FPGA version 90 gets the binning factor in register 56; version 11 gets no write there,
    // although the same mode was set.
    EXPECT_TRUE(eleven.camera.writtenTo(56).empty());

    PlainBoard first(0x1F, 1);
    first.setWindow(0, 0, 640, 480);
    const CcdProgram program = first.update();
    // For version 1 the program begins directly with this word and the closing jump returns to
    // word 0, yet all 480 rows are still read.
    EXPECT_EQ(first.sensor.built_program()[0], 0x37580000u);
    EXPECT_EQ(program.jumpTarget, 0);
    EXPECT_EQ(program.rows, 480);
}

TEST(CcdTimingProgram, TheLineTimeOfTheSmallCcd) {
    PlainBoard board(0x1F);
    board.sensor.set_clock(24000);
    board.update();
    // 781 clocks in slot 0, less its unemitted field beyond two.
    EXPECT_TRUE(board.camera.logged("hclks=772, htime=32.166667"));
}

TEST(CcdProperties, FitTheCcd) {
    PlainBoard board(0x1B);
    const std::string description = board.sensor.create_lut_properties(false, true);
    EXPECT_EQ(board.camera.limits("Aoi/W"), (std::vector<double>{1360, 4, 1368, 4}));
    // The largest offset still leaves room for the smallest window: 1368 - 4 = 1364 across, and
    // 1032 - 2 = 1030 down.
    EXPECT_EQ(board.camera.limits("Aoi/X"), (std::vector<double>{0, 0, 1364, 4}));
    EXPECT_EQ(board.camera.limits("Aoi/Y"), (std::vector<double>{0, 0, 1030, 2}));
    EXPECT_THAT(board.camera.choices("PixelClock_KHz"), HasSubstr("!6000,!8000,!10000,12000,20000,24000,!48000"));
    EXPECT_THAT(board.camera.choices("BinningMode"), HasSubstr("BinningH,BinningV,BinningHV"));
    EXPECT_THAT(description, HasSubstr(" list=48000"));
    EXPECT_THAT(description, HasSubstr(" param=SensorResetDelayDelta;-8;7;0 param=SensorVideoSampleDelayDelta;-8;7;0"));
    EXPECT_FALSE(board.camera.logged("Failed to write prop", SensorLogLevel::Error));

    PlainBoard xga(0x1E);
    xga.sensor.create_lut_properties(false, true);
    EXPECT_THAT(xga.camera.choices("BinningMode"), testing::Not(HasSubstr("BinningV")));
    EXPECT_THAT(xga.camera.choices("SensorTimingMode"), HasSubstr("LowSmearLineSkip"));

    PlainBoard vga(0x1F);
    vga.sensor.create_lut_properties(true, false);
    EXPECT_THAT(vga.camera.choices("PixelClock_KHz"), HasSubstr("24000,!32000,!40000"));
}

}  // namespace
}  // namespace ox::test
