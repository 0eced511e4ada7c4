/*
 * Checks what the framework remembers about its settings. A changed setting marks bits,
 * update_sensor() sends the marked groups, and an unchanged look-up table costs no traffic; after
 * a failed transfer or a bring-up, entries that the FPGA may lack go out again. Gains, mode
 * register and look-up table are compared as recorded FPGA bytes. Window prediction, features by
 * board and version, bus addresses and the timing list's length are checked through return values.
 */
#include <numeric>

#include "platform/os/Clock.h"
#include "tests/cam_drv_ox/BareSensor.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using Sensor = BareSensorTest;

TEST_F(Sensor, SettersMarkOnlyChangesAndSendNothing) {
    static constexpr double kDoubles[] = {2.0, 3.0, 4.0, 5.0, 6.0, 7.0};
    static constexpr std::array<int, 100> kInts{1, 2, 3};
    // Each pair holds the exact marks that the setter must leave. One setting can mark several
    // groups: set_binning_mode leaves 0x402, which includes the 0x400 of set_binning, and the
    // timing setters leave 0x108BFCB. set_reprog_delay reports a change but marks nothing.
    const std::pair<std::uint32_t, int (*)(CSensor&)> cases[] = {
        {0x1, [](CSensor& s) { return s.set_clock(24000); }},
        {0x402, [](CSensor& s) { return s.set_binning_mode(ReadoutMode::Binned); }},
        {0x8, [](CSensor& s) { return s.set_test_mode(TestMode::GreyRamp); }},
        {0x8, [](CSensor& s) { return s.set_flash_mode(FlashMode::Digout1); }},
        {0x8, [](CSensor& s) { return s.set_flash_type(FlashType::VSync); }},
        {0x10, [](CSensor& s) { return s.set_gain(0.5); }},
        {0x10, [](CSensor& s) { return s.set_analog_gains(kDoubles); }},
        {0x20, [](CSensor& s) { return s.set_offset(0, 17); }},
        {0x20, [](CSensor& s) { return s.set_offset_control(3); }},
        {0x20, [](CSensor& s) { return s.set_user_values(kDoubles); }},
        {0x40, [](CSensor& s) { return s.set_trigger(TriggerMode::OnDemand); }},
        {0x80, [](CSensor& s) { return s.set_trigger_source(TriggerSource::RTCtrl); }},
        {0x100, [](CSensor& s) { return s.set_expose(10); }},
        {0x100, [](CSensor& s) { return s.set_flash_delay(10); }},
        {0x400, [](CSensor& s) { return s.set_binning(2, 2, 1); }},
        {0x800, [](CSensor& s) { return s.set_frame_delay(10); }},
        {0x1000, [](CSensor& s) { return s.set_line_delay(10); }},
        {0x2000, [](CSensor& s) { return s.set_user_words(kInts); }},
        {0x4000, [](CSensor& s) { return s.set_digital_gains(kDoubles); }},
        {0x8000, [](CSensor& s) { return s.set_expose_mode(ExposeMode::Overlapped); }},
        {0x10000, [](CSensor& s) { return s.set_adc_mode(AdcMode::Companding); }},
        {0x20000, [](CSensor& s) { return s.set_mirror_top_down(true); }},
        {0x20000, [](CSensor& s) { return s.set_mirror_left_right(true); }},
        {0x40000, [](CSensor& s) { return s.set_bit_depth(10); }},
        {0x80000, [](CSensor& s) { return s.set_shutter_mode(ShutterMode::GlobalResetRelease); }},
        {0x100000, [](CSensor& s) { return s.set_param_block({.userHeight = 1}); }},
        {0x200000, [](CSensor& s) { return s.set_hdr_params({.enable = true}); }},
        {0x1000000, [](CSensor& s) { return s.set_advanced_options(AdvancedOption::LowLight); }},
        {0x2000000, [](CSensor& s) { return s.set_frame_rate(5.0); }},
        {0x108BFCB, [](CSensor& s) { return s.set_timing_pars(kInts); }},
        {0x108BFCB, [](CSensor& s) { return s.set_timing_mode(SensorTimingMode::FastLineSkip); }},
        {0, [](CSensor& s) { return s.set_reprog_delay(10); }},
    };
    for (const auto& [bits, set] : cases) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(set(sensor), 1);
        EXPECT_EQ(sensor.pending_updates(), bits);
        EXPECT_THAT(camera.traffic, ElementsAre());
        // Clears the marks but keeps the setting, so that the second call finds the same value and
        // returns 0. The next case then starts without marks as well.
        settle();
        EXPECT_EQ(set(sensor), 0);
        EXPECT_EQ(sensor.pending_updates(), 0u);
    }
    sensor.reset();
    EXPECT_EQ(sensor.pending_updates(), 0x0FFFFFFFu);
}

TEST_F(Sensor, BinningIsRangeCheckedAndClearedByNormalReadout) {
    EXPECT_EQ(sensor.set_binning(17, 0, 0), -1);
    EXPECT_EQ(sensor.set_binning(0, -1, 0), -2);
    EXPECT_EQ(sensor.pending_updates(), 0u);

    sensor.set_binning(16, 2, 1);
    sensor.set_binning_mode(ReadoutMode::Binned);
    sensor.set_binning_mode(ReadoutMode::Normal);
    // Going back to normal readout has set the three binning values to 0, so setting zeros is no
    // change.
    EXPECT_EQ(sensor.set_binning(0, 0, 0), 0);
}

TEST_F(Sensor, PredictsTheWindowThatItWillTake) {
    BareSensor picky(&camera, {.columnStep = 2, .minWidth = 16, .minHeight = 3});
    // Leaves no marks, so that the checks below see only those of set_window.
    picky.update_sensor();
    // Left edge and width go down to even columns: 3 becomes 2 and 101 becomes 100. With
    // BinningHV, half of 102 is 51, which the column step brings to 50. The minimum size still
    // holds after the division: 4 rows dropped to 2 are raised to 3. Binning3H3V divides by 4
    // here, from 400 to 100.
    const struct {
        SensorWindow area;
        BinningMode mode;
        SensorWindow delivered;
    } cases[] = {
        {{750, 478, 2, 2}, BinningMode::Off, {750, 478, 16, 3}},
        {{3, 5, 101, 51}, BinningMode::Off, {2, 5, 100, 51}},
        {{0, 0, 102, 51}, BinningMode::BinningHV, {0, 0, 50, 25}},
        {{8, 0, 16, 4}, BinningMode::DroppingV, {8, 0, 16, 3}},
        {{0, 0, 400, 200}, BinningMode::Binning3H3V, {0, 0, 100, 50}},
    };
    for (const auto& [area, mode, delivered] : cases) {
        EXPECT_EQ(picky.delivered_window(area, binningOf(mode)), delivered);
        EXPECT_EQ(picky.pending_updates(), 0u);

        SensorWindow window = delivered;
        // set_window may adjust its argument, so comparing it afterwards shows that a predicted
        // window is taken as it is.
        EXPECT_EQ(picky.set_window(window), 1);
        EXPECT_EQ(window, delivered);
        EXPECT_EQ(picky.pending_updates(), 0x200u);
        picky.update_sensor();
    }
    // A chip that starts rows only at every fourth column moves the left edge alone.
    const BareSensor fourth(&camera, {.leftStep = 4});
    EXPECT_EQ(fourth.delivered_window({7, 3, 201, 5}, binningOf(BinningMode::Off)), (SensorWindow{4, 3, 201, 5}));
}

// The sensors' settle waits are the system's sleep, which tests shorten: unshortened, this one would last an hour.
TEST(SensorServices, WaitAsLongAsTheSystemSleeps) {
    const double previous = os::sleepScale();
    os::setSleepScale(0.0);
    FakeSensorServices camera;
    // The qualified name calls the base's own wait even if the fake overrides it.
    camera.CSensorInterface::wait_ms(3600000);
    os::setSleepScale(previous);
}

TEST_F(Sensor, FeaturesFollowBoardAndFpgaVersion) {
    // The rows stand in pairs on both sides of a version limit. On board 0x00, formats go from 1
    // to 3 at version 42 and the output trigger comes with 77; on board 0x80 the trigger comes
    // with 12 and the hardware table with 16. The rows without usable RAM have one format.
    const struct {
        std::uint32_t board;
        std::uint8_t version;
        int ram_kB;
        int formats;
        bool digoutTrigger;
        int hardwareLut;
    } cases[] = {
        {0x00, 41, 8192, 1, false, 0}, {0x00, 42, 8192, 3, false, 0}, {0x00, 76, 0, 1, false, 0},
        {0x00, 77, 0, 1, true, 0},     {0x80, 11, 8192, 3, false, 0}, {0x80, 12, 0, 1, true, 0},
        {0x80, 15, 0, 1, true, 0},     {0x80, 16, 0, 1, true, 4145},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(int{each.version});
        camera.boardId = each.board;
        camera.usableRam_kB = each.ram_kB;
        sensor.m_fpgaVersion = each.version;
        EXPECT_EQ(sensor.get_info(SensorInfo::TransferFormats), each.formats);
        EXPECT_EQ(sensor.can_trigger_from_digout(), each.digoutTrigger);
        EXPECT_EQ(sensor.get_info(SensorInfo::HardwareLut), each.hardwareLut);
    }
    EXPECT_EQ(sensor.get_info(SensorInfo{99}), -1);
}

TEST_F(Sensor, OffersTheHardwareLutAndTheBlackSpeedsOfItsBoard) {
    camera.boardId = 0x80;
    sensor.m_fpgaVersion = 16;
    // The text is the one that BareSensor's create_properties returns, so its result is handed on.
    EXPECT_EQ(sensor.create_lut_properties(false, false), "description");
    EXPECT_EQ(camera.choices("LUTOperations/LUTImplementation", "ImageProcessing"), "Hardware");
    EXPECT_TRUE(camera.property("LUTOperations/LUTMappingHardware", "ImageProcessing").propAccepts(0xA0008));
    EXPECT_EQ(camera.choices("OffsetAutoBlackSpeed"), "Medium");

    FakeSensorServices plain;
    BareSensor(&plain).create_lut_properties(false, false);
    EXPECT_EQ(plain.choices("LUTOperations/LUTImplementation", "ImageProcessing"), "");
    EXPECT_EQ(plain.choices("OffsetAutoBlackSpeed"), "Medium,Fastest,VeryFast,Fast,Slow,VerySlow,Slowest");
    EXPECT_EQ(plain.property("OffsetAutoBlackSpeed").propReadI(), 3);
}

TEST_F(Sensor, ChannelGainsSaturate) {
    // The third channel comes to 65536 units, of which 16 bits would keep nothing.
    const double gains[] = {8.0, 0.375, 2.5, 8.0, 0.0};
    sensor.set_digital_gains(gains);
    sensor.update_sensor();
    // A gain of 1.0 is 1024 units, sent low byte first. The first value applies to each channel:
    // 8.0 x 0.375 is 3.0, or 3072, which is 0x0C00. 8.0 x 2.5 gives 20480 and is held at 0x3FFF,
    // the largest value of 14 bits.
    EXPECT_EQ(camera.recorded(Kind::FpgaByte), (Writes{{0x2008, 0x00},
                                                       {0x2009, 0x0C},
                                                       {0x200A, 0xFF},
                                                       {0x200B, 0x3F},
                                                       {0x200C, 0xFF},
                                                       {0x200D, 0x3F},
                                                       {0x200E, 0},
                                                       {0x200F, 0}}));
}

TEST_F(Sensor, ModeRegisterKeepsTheBitsOfOthers) {
    // Written at once; the bit depth waits for the update, which adds 0x80 and keeps bit 0.
    // Clearing bit 0 then leaves 0x80 standing.
    sensor.set_fpga_mode_bit0(true);
    sensor.set_bit_depth(10);
    sensor.update_sensor();
    sensor.set_fpga_mode_bit0(false);
    EXPECT_EQ(camera.recorded(Kind::FpgaByte), (Writes{{0x2006, 0x01}, {0x2006, 0x81}, {0x2006, 0x80}}));
}

TEST_F(Sensor, SendsOnlyTheLutEntriesThatChanged) {
    std::uint32_t red[] = {1, 2};
    const std::uint32_t green[] = {3, 4};
    const std::uint32_t blue[] = {5, 0x106};
    TLutParams lut{true, TLutParams::ColorMode::ThreeTables, 0, 2, {nullptr, red, green, blue}};
    const auto sent = [&] {
        camera.clearRecord();
        sensor.set_lut_params(lut);
        sensor.update_sensor();
        return camera.recorded(Kind::FpgaByte);
    };

    // The three tables start at 0xC000, 0xC800 and 0xD000, and an entry keeps its low byte: 0x106
    // is sent as 6. The mode register follows the entries.
    EXPECT_EQ(sent(),
              (Writes{{0xC000, 1}, {0xC001, 2}, {0xC800, 3}, {0xC801, 4}, {0xD000, 5}, {0xD001, 6}, {0x2006, 6}}));
    EXPECT_EQ(sent(), Writes{});
    red[1] = 9;
    EXPECT_EQ(sent(), (Writes{{0xC001, 9}, {0x2006, 6}}));

    lut.colorMode = TLutParams::ColorMode::OneTable;
    lut.tables[0] = green;
    // One table uses tables[0] and the first area, where 1 and 9 stood; both entries differ, and
    // the mode goes from 6 to 2.
    EXPECT_EQ(sent(), (Writes{{0xC000, 3}, {0xC001, 4}, {0x2006, 2}}));

    sensor.reinit(SensorColorMode::Grey);
    lut.aspectRatio = 1;
    // Bring-up starts the FPGA anew, so the same two entries must be sent again.
    EXPECT_EQ(sent(), (Writes{{0xC000, 3}, {0xC001, 4}, {0x2006, 2}}));

    lut.enable = false;
    EXPECT_EQ(sent(), (Writes{{0x2006, 0}}));
    lut.tables[0] = blue;
    // While the table is off, new contents are not sent.
    EXPECT_EQ(sent(), Writes{});
    EXPECT_EQ(sensor.write_lut(red, 3), -1);
}

TEST_F(Sensor, LutSizeIsLimitedToTheHardwares) {
    std::vector<std::uint32_t> table(1024);
    std::iota(table.begin(), table.end(), 0);
    sensor.set_lut_params({.enable = true, .lutSize = 0, .tables = {table.data()}});
    sensor.update_sensor();
    EXPECT_TRUE(camera.fpgaMemory.contains(0xC000));
    EXPECT_FALSE(camera.fpgaMemory.contains(0xC001));

    // Cut to 1024 entries, which is also all that the vector holds: the last address is 0xC000 +
    // 1023, or 0xC3FF. Entry 0x301 holds 769, whose low byte is 1.
    sensor.set_lut_params({.enable = true, .lutSize = 5000, .tables = {table.data()}});
    sensor.update_sensor();
    EXPECT_EQ(camera.fpgaMemory.rbegin()->first, 0xC3FFu);
    EXPECT_EQ(camera.fpgaMemory.at(0xC301), 0x01u);
}

TEST_F(Sensor, ALutEntryThatFailedIsSentAgain) {
    const std::uint32_t table[] = {7, 8, 9};
    sensor.set_lut_params({.enable = true, .lutSize = 3, .tables = {table}});
    // One access succeeds, so entry 0 arrives and entry 1 fails. The marks survive the exception,
    // and the next update goes on from entry 1.
    camera.failAfter(1);
    EXPECT_THROW(sensor.update_sensor(), EoxUSB);
    camera.clearRecord();
    sensor.update_sensor();
    EXPECT_EQ(camera.recorded(Kind::FpgaByte), (Writes{{0xC001, 8}, {0xC002, 9}, {0x2006, 2}}));
}

TEST_F(Sensor, SettingTheFooterWritesTheTemplateAndMarksTheTiming) {
    sensor.write_standard_footer_template();
    camera.clearRecord();
    EXPECT_EQ(sensor.set_footer(0, 512), 0);
    const Writes words = camera.recorded(Kind::FpgaWord);
    ASSERT_EQ(words.size(), 64u);
    EXPECT_EQ(Writes(words.begin(), words.begin() + 4),
              (Writes{{0x8000, 0xFF0000FF}, {0x8004, 0x44332211}, {0x8008, 0x88776655}, {0x800C, 0}}));
    EXPECT_EQ(sensor.pending_updates(), 0x108BFCBu);

    camera.failAfter(10);
    EXPECT_THROW(sensor.set_footer(0, 512), EoxUSB);
}

TEST_F(Sensor, KnowsItsOwnBusAddresses) {
    // 32 and 63 lie inside the framework's own range, just within 31 and 64 below; 144 comes from
    // BareSensor's is_sensor_i2c_address.
    for (const std::uint32_t device : {32, 63, 144}) {
        EXPECT_TRUE(sensor.is_internal_i2c_address(device)) << device;
    }
    for (const std::uint32_t device : {31, 64, 102}) {
        EXPECT_FALSE(sensor.is_internal_i2c_address(device)) << device;
    }
}

TEST(TimingList, LengthEndsAtTheFirstNegativeEntry) {
    const int list[] = {0, 4, 10, -1, 7};
    // An entry counts for its value plus one: 1 + 5 + 11 is 17. The 7 behind the -1 is not
    // counted, and a null list has length 0.
    EXPECT_EQ(CSensor::timing_list_length(list), 17u);
    EXPECT_EQ(CSensor::timing_list_length(nullptr), 0u);
}

}  // namespace
}  // namespace ox::test
