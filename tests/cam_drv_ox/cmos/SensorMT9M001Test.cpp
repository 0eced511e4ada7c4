/*
 * Drives the MT9M001 driver with a fake camera and compares what arrives in the chip's registers
 * and the FPGA. A board starts up on construction; each test then changes settings, calls update()
 * and reads the register map, which also keeps older values. Row time links several tests: it
 * follows from the window width and converts both exposure and frame delay into rows. Changes
 * other than a gain also restart the frame through register 0x0B.
 */
#include <gmock/gmock.h>

#include "cam_drv_ox/cmos/SensorMT9M001.h"
#include "tests/cam_drv_ox/cmos/CmosBoard.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::IsSupersetOf;
using Kind = Transfer::Kind;
using Values = std::map<std::uint32_t, std::uint32_t>;

// The identity 0x8431 is what the fake chip reports at start-up.
struct Board : CmosBoard<CSensorMT9M001> {
    explicit Board(std::uint32_t boardId = 0x40AC) : CmosBoard({boardId, 186, 0x8431}) {}
};

struct MT9M001 : testing::Test, Board {};

// Looks for the given pairs only and passes over the remaining registers.
auto Holds(const Values& values) {
    return IsSupersetOf(values);
}

TEST_F(MT9M001, StartUpProgramsTheChipWhateverItsVersion) {
    EXPECT_EQ(initResult, 0);
    const Writes writes = camera.recorded(Kind::Register);
    ASSERT_GE(writes.size(), 3u);
    // The reset in 0x0D is set and released before anything else, a sequence that the register map
    // cannot show because it keeps just the final 0.
    EXPECT_EQ(Writes(writes.begin(), writes.begin() + 3), (Writes{{0x0D, 1}, {0x0D, 0}, {0x05, 19}}));
    // The size registers hold the count less one: 1023 for 1024 rows and 1279 for 1280 columns.
    EXPECT_THAT(camera.registers, Holds({{0x20, 0x1104},
                                         {0x1E, 0x8600},
                                         {0x06, 15},
                                         {0x01, 12},
                                         {0x02, 20},
                                         {0x03, 1023},
                                         {0x04, 1279},
                                         {0x09, 630},
                                         {0x35, 0x15},
                                         {0x62, 0x499},
                                         {0x60, 0},
                                         {0x5F, 0x904},
                                         {0x0B, 1}}));
    EXPECT_THAT(camera.fpgaMemory, Holds({{0x2003, 0xD3}, {0x2013, 2}, {0x2001, 0}, {0x2005, 0x90}}));
    EXPECT_EQ(camera.writtenTo(54).back(), 0x81u);
    EXPECT_EQ(sensor.pending_updates(), 0u);
    for (const auto& [id, value] :
         {std::pair{6, 20}, {9, 19998}, {10, 2}, {12, 1280}, {13, 1024}, {19, 0x1F5}, {23, 1}}) {
        EXPECT_EQ(sensor.get_info(SensorInfo{id}), value) << id;
    }
    EXPECT_EQ(sensor.external_i2c_subaddress_offset(0x1A2, 0, 1), 0x2000u);
    // The chip's address is 186; the odd address beside it counts as its own too.
    EXPECT_TRUE(sensor.is_sensor_i2c_address(187));
}

// A row lasts 31.75 us at full width, and the reported time is the rows' time less 3.75 us: 630 *
// 31.75 - 3.75 gives 19998. Narrower windows have shorter rows and need more of them, down to a
// width of 316. A short exposure still gets one row. Zero gets none, so the answer turns into -3.
TEST_F(MT9M001, ExposureInRoundedRows) {
    const struct {
        int width, expose_us;
        std::uint32_t rows;
        int achieved_us;
    } cases[] = {
        {1280, 20000, 630, 19998}, {640, 20000, 1086, 19996}, {100, 20000, 1715, 20004},  // 100 counts as 316
        {1280, 5, 1, 28},          {1280, 0, 0, -3},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.width);
        setWindow({0, 0, each.width, 1024});
        sensor.set_expose(each.expose_us);
        EXPECT_EQ(update().at(0x09), each.rows);
        EXPECT_EQ(sensor.get_expose(), each.achieved_us);
    }
}

// The flash adds 1039 rows to the usual 630, making 1669, so register 0x09 no longer stands for
// the requested exposure alone. Board 0x002C keeps 630, although its FPGA receives the same flash
// byte.
TEST(MT9M001Board, RollingShutterFlashLengthensTheExposureOnlyOnExtendedBoards) {
    for (const auto& [boardId, rows] : {std::pair{0x002C, 630u}, {0x00AC, 630u + 1039u}, {0x40AC, 630u + 1039u}}) {
        Board board(boardId);
        board.sensor.set_flash_type(FlashType::RollingShutterFlash);
        EXPECT_EQ(board.update().at(0x09), rows) << boardId;
        EXPECT_EQ(board.camera.fpgaMemory.at(0x2005), 0x01u);
    }
}

// Gains beyond either end keep the code of that end: 30 dB gives the same 0x67 as 22.7, and -6 dB
// the same 0x15 as 0.
TEST_F(MT9M001, GainInThreeRanges) {
    for (const auto& [gain, code] : {std::pair{6.0, 0x1Du},
                                     {12.0, 0x55u},
                                     {20.0, 0x63u},
                                     {22.7, 0x67u},
                                     {30.0, 0x67u},
                                     {0.0, 0x15u},
                                     {-6.0, 0x15u}}) {
        sensor.set_gain(gain);
        EXPECT_EQ(update().at(0x35), code) << gain;
        // A repeated code is dropped by the cache and leaves the record empty, which Each accepts
        // too.
        EXPECT_THAT(camera.recorded(Kind::Register), testing::Each(testing::Pair(0x35, code)))
            << "a gain alone restarts no frame";
    }
}

// One microsecond more still rounds to 630 rows, so the exposure register is not sent again and
// the restart stands alone in the record.
TEST_F(MT9M001, EveryOtherChangeRestartsTheFrame) {
    sensor.set_expose(20001);
    update();
    EXPECT_EQ(camera.recorded(Kind::Register), (Writes{{0x0B, 1}}));
    EXPECT_EQ(camera.recorded(Kind::Wait), (Writes{{0, 50}}));
    // With no setter called in between, the update still answers 1 and not 0.
    EXPECT_EQ(sensor.update_sensor(), 1u);
}

// The delay is added to the basic 15 blanking rows: 1000 / 31.75 is 31 whole rows, and 15 + 31 =
// 46. The clock makes no difference. 100000 us would need over 3000 rows and is cut to 2047.
TEST_F(MT9M001, FrameDelayAsVerticalBlanking) {
    for (const auto& [clock, delay, blanking] :
         {std::tuple{48000, 1000, 46u}, {6000, 1000, 46u}, {48000, 100000, 2047u}}) {
        sensor.set_clock(clock);
        sensor.set_frame_delay(delay);
        EXPECT_EQ(update().at(0x06), blanking) << clock << " " << delay;
    }
}

TEST_F(MT9M001, OffsetsPerChannelAndBlackLevel) {
    // The four corrections go to 0x60, 0x63, 0x61 and 0x64 in this order, so the last two
    // registers are not in array order.
    const double corrections[] = {0, -10, 600, 1.5};
    sensor.set_user_values(corrections);
    sensor.set_offset(300, 0);
    // The common offset is limited before the correction is added: 300 becomes 255, and 255 - 10 =
    // 245. The sum is limited again, so 255 + 600 stays 255.
    EXPECT_THAT(update(), Holds({{0x62, 0x499}, {0x60, 255}, {0x63, 245}, {0x64, 255}, {0x61, 255}, {0x5F, 0x0681}}));
    sensor.set_offset(-100, 60);
    // Negative values are sent as 16-bit two's complement: -100 is 0xFF9C and -110 is 0xFF92. The
    // fraction is cut towards zero, so -100 + 1.5 becomes -98, or 0xFF9E.
    EXPECT_THAT(update(), Holds({{0x60, 0xFF9C}, {0x63, 0xFF92}, {0x64, 0xFF9E}, {0x5F, 0x3FBA}}));
    sensor.set_offset(CSensor::kAutomaticOffset, CSensor::kAutomaticOffset);
    update();
    // Automatic mode clears bit 0 of 0x62 and leaves the channel offsets as they were.
    EXPECT_EQ(camera.recorded(Kind::Register), (Writes{{0x62, 0x498}, {0x5F, 0x904}, {0x0B, 1}}));
}

TEST_F(MT9M001, BinningAndMirroringThroughTheReadOptions) {
    setWindow({0, 0, 640, 512});
    sensor.set_binning(1, 1, 0);
    sensor.set_binning_mode(ReadoutMode::Binned);
    // The window counts binned pixels, so the chip reads twice as many: 512 * 2 - 1 = 1023 rows
    // and 640 * 2 - 1 = 1279 columns. Horizontal binning sets 0x08 in the options and vertical
    // binning 0x10; without the latter the last row is 511.
    EXPECT_THAT(update(), Holds({{0x20, 0x111C}, {0x03, 1023}, {0x04, 1279}}));
    sensor.set_binning(1, 0, Binning::Bayer);  // as a colour board asks for it
    EXPECT_THAT(update(), Holds({{0x20, 0x110C}, {0x03, 511}, {0x04, 1279}}));
    sensor.set_mirror_top_down(true);
    // Mirroring adds 0x8000 and must not disturb the binning bits.
    EXPECT_EQ(update().at(0x20), 0x910Cu);

    EXPECT_EQ(sensor.set_binning(9, 0, 0), -1);
    EXPECT_EQ(sensor.set_binning(0, 9, 0), -2);
    EXPECT_EQ(sensor.set_binning(0, 0, Binning::Average), -3);
    // A refused binning marks nothing, so the next update has no trace of it.
    EXPECT_EQ(sensor.pending_updates(), 0u);
}

// Each triggered mode sets 0x100 in register 0x1E. Level modes add 0x20 to the FPGA signals and
// high or rising ones 0x08, so OnHighLevel is 0xD3 + 0x28 = 0xFB. OnDemand shares that value and
// differs only in the routing, where 0x08 is missing. OnFallingEdge has the signals of free
// running.
TEST_F(MT9M001, TriggerModesAndSources) {
    const struct {
        TriggerMode mode;
        std::uint32_t options1, signals, routing;
    } cases[] = {
        {TriggerMode::Continuous, 0x8600, 0xD3, 0x00},    {TriggerMode::OnDemand, 0x8700, 0xFB, 0x10},
        {TriggerMode::OnLowLevel, 0x8700, 0xF3, 0x18},    {TriggerMode::OnHighLevel, 0x8700, 0xFB, 0x18},
        {TriggerMode::OnFallingEdge, 0x8700, 0xD3, 0x18}, {TriggerMode::OnRisingEdge, 0x8700, 0xDB, 0x18},
    };
    sensor.set_flash_mode(FlashMode::Digout0);
    sensor.set_trigger_source(TriggerSource::DigIn1);
    for (const auto& each : cases) {
        SCOPED_TRACE(static_cast<int>(each.mode));
        sensor.set_trigger(each.mode);
        EXPECT_EQ(update().at(0x1E), each.options1);
        EXPECT_EQ(camera.fpgaMemory.at(0x2003), each.signals);
        EXPECT_EQ(camera.fpgaMemory.at(0x2001), each.routing);
    }
}

// The second write of 700 is dropped as a repeat. Register 242 is outside the cached range: it
// reads as all ones, and a write to it never reaches the chip.
TEST_F(MT9M001, ReadsComeFromTheCache) {
    camera.clearRecord();
    EXPECT_EQ(sensor.read_register(0x09), 630u);
    EXPECT_EQ(sensor.read_register(242), 0xFFFFFFFFu);
    sensor.write_register(0x09, 700);
    sensor.write_register(0x09, 700);
    sensor.write_register(242, 1);
    EXPECT_EQ(camera.recorded(Kind::Register), (Writes{{0x09, 700}}));
    EXPECT_EQ(sensor.read_register(0x09), 700u);
}

TEST(MT9M001Board, TailorsTheSetting) {
    for (const bool color : {false, true}) {
        for (const bool fast : {false, true}) {
            // A fresh board for each combination, so that no property from the previous one
            // remains.
            Board board(color ? 0x00AD : 0x00AC);
            board.sensor.create_lut_properties(fast, color);
            FakeSensorServices& camera = board.camera;
            EXPECT_FALSE(camera.logged("Failed to write prop", SensorLogLevel::Error));
            EXPECT_THAT(camera.limits("Gain_dB"), ElementsAre(0, 0, 23, 1));
            EXPECT_THAT(camera.limits("OffsetAutoBlackLevel"), ElementsAre(0, 0, 0, 1));
            EXPECT_THAT(camera.limits("Expose_us"), ElementsAre(20000, 10, 10000000, 1));
            EXPECT_THAT(camera.limits("Aoi/W"), ElementsAre(1280, 20, 1280, 4));
            EXPECT_THAT(camera.limits("Aoi/H"), ElementsAre(1024, 4, 1024, 4));
            EXPECT_THAT(camera.limits("Aoi/Y"), ElementsAre(0, 0, 1020, 4));
            // Colour removes the choices with vertical binning, and fast only adds a clock entry
            // at the end. The current clock stays 24000 in all four combinations.
            EXPECT_EQ(camera.choices("BinningMode"), color ? "Off,BinningH" : "Off,BinningH,BinningV,BinningHV");
            EXPECT_EQ(camera.choices("PixelClock_KHz"),
                      std::string("6000,8000,10000,12000,20000,24000,32000,40000") + (fast ? ",!48000" : ""));
            EXPECT_EQ(camera.property("PixelClock_KHz").propReadI(), 24000);
            EXPECT_EQ(camera.choices("TriggerMode"),
                      "Continuous,OnDemand,OnLowLevel,OnHighLevel,OnFallingEdge,OnRisingEdge");
            EXPECT_EQ(camera.choices("FlashType"), "Standard,RollingShutterFlash");
            EXPECT_EQ(camera.choices("TriggerSource"), "DigIn0,DigIn1,RTCtrl,Digout0,Digout1,Digout2,Digout3");
            EXPECT_THAT(camera.choices("AdvancedOptions"), testing::HasSubstr("EnablePerChannelOffsetCorrection"));
        }
    }
}

}  // namespace
}  // namespace ox::test
