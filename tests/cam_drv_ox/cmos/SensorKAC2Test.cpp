/*
 * Runs the KAC2 driver against a fake camera and checks the registers, FPGA bytes, waits and log
 * lines it produces. Constructing a board performs the start-up; after that a test calls setters,
 * which only mark work, and then update(), which sends it and gives back the register map. That
 * map keeps values from earlier updates, so a test that wants to prove silence looks at the
 * recorded traffic or expects an old value to remain. The last test checks the limits and choices
 * offered to the user.
 */
#include <gmock/gmock.h>

#include "cam_drv_ox/cmos/SensorKAC2.h"
#include "tests/cam_drv_ox/cmos/CmosBoard.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::IsSupersetOf;
using Kind = Transfer::Kind;
using Values = std::map<std::uint32_t, std::uint32_t>;

// The identity is what register 0 answers. Start-up accepts 'H'; another value makes the driver
// leave the chip unprogrammed.
struct Board : CmosBoard<CSensorKAC2> {
    explicit Board(std::uint32_t boardId = 0x00A8, std::uint32_t identity = 'H',
                   SensorColorMode colorMode = SensorColorMode::Grey)
        : CmosBoard({boardId, 170, identity, true, colorMode}) {}
};

// The clock is fixed and pending work flushed first, because the row times in these tests depend
// on 24000 and a test must not see leftovers from start-up.
struct KAC2 : testing::Test, Board {
    KAC2() {
        sensor.set_clock(24000);
        update();
    }
};

// Matches when the listed pairs are present and ignores other registers, so it says nothing about
// order or about additional writes.
auto Holds(const Values& values) {
    return IsSupersetOf(values);
}

TEST(KAC2Board, StartUpAsksTheChipBeforeTheFpga) {
    Board board(0x00A9, 'H', SensorColorMode::BayerMosaic);
    EXPECT_EQ(board.initResult, 0);
    const std::vector<Transfer>& traffic = board.camera.traffic;
    const auto identity = std::ranges::find(traffic, Transfer{Kind::RegisterRead, 0});
    ASSERT_NE(identity, traffic.end());
    // The slice reaches two transfers back from the identity read, which pins the order: the FPGA
    // bytes come directly before the chip is first asked, and the device read directly after.
    EXPECT_EQ(std::vector(identity - 2, identity + 2), (std::vector<Transfer>{{Kind::FpgaByte, 0x2003, 0x81},
                                                                              {Kind::FpgaByte, 0x2013, 1},
                                                                              {Kind::RegisterRead, 0},
                                                                              {Kind::DeviceRead, 63}}));
    const Writes writes = board.camera.recorded(Kind::Register);
    // This has to be an ASSERT, since the next line forms an iterator nine elements in.
    ASSERT_GE(writes.size(), 9u);
    // Order matters here, so the writes are compared as a sequence; register 9 is written twice
    // and the map would show only the last value.
    EXPECT_EQ(Writes(writes.begin(), writes.begin() + 9),
              (Writes{{9, 7}, {9, 6}, {16, 1}, {74, 0}, {84, 0x90}, {82, 0x60}, {64, 8}, {65, 0x80}, {19, 4}}));
    EXPECT_THAT(board.camera.registers, Holds({{17, 4},
                                               {48, 0},
                                               {83, 9},
                                               {28, 0},
                                               {29, 160},
                                               {30, 35},
                                               {25, 0},
                                               {26, 128},
                                               {27, 35},
                                               {66, 0},
                                               {69, 0},
                                               {131, 0}}));
    EXPECT_EQ(board.camera.recorded(Kind::Wait), (Writes{{0, 100}}));
    for (const auto& [id, value] : {std::pair{6, 20}, {10, 2}, {12, 1280}, {13, 1024}, {19, 0x1F5}}) {
        EXPECT_EQ(board.sensor.get_info(SensorInfo{id}), value) << id;
    }
}

// The log prints the identity as a number: 'M' is 77. No register may be written to a chip that
// was not recognised.
TEST(KAC2Board, AnotherChipIsLeftAlone) {
    Board board(0x00A8, 'M');
    EXPECT_TRUE(board.camera.logged("CSensorKAC2::sensor_init: KAC2 NOT found (0,77)\n"));
    EXPECT_EQ(board.camera.recorded(Kind::Register), Writes{});
}

// update_sensor returns the set of groups it handled. A gain stays alone in its group, while an
// exposure pulls in many others. The three updates together wait only once.
TEST_F(KAC2, NothingMarkedSendsNothing) {
    camera.clearRecord();
    EXPECT_EQ(sensor.update_sensor(), 0u);
    sensor.set_gain(1.0);
    EXPECT_EQ(sensor.update_sensor(), 0x10u);
    sensor.set_expose(30000);
    EXPECT_EQ(sensor.update_sensor(), 0x108BFCBu);
    EXPECT_EQ(camera.recorded(Kind::Wait), (Writes{{0, 100}}));
}

// Registers 36/37 and 49/50 both carry the row count, and 32/33 the integration, each split into a
// high part and seven low bits: 329 is 2 and 73. An exposure longer than the frame leaves the row
// count at 1024 and puts the excess into the integration: 100000 / 59.167 is 1690 rows, and 1690 -
// 1024 = 666. A frame delay keeps mode 8 and its longer rows.
TEST_F(KAC2, FreeRunningIntegration) {
    const struct {
        int expose_us, frameDelay_us;
        std::uint32_t rowCount, integration, mode;
    } cases[] = {
        {20000, 0, 329, 1, 8},      // 331 rows of 60.583 us
        {100000, 0, 1024, 666, 0},  // beyond the frame: full-frame integration in rows of 59.167 us
        {100000, 10000, 1024, 793, 8},
        {10000000, 0, 1024, 32765, 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.expose_us);
        sensor.set_expose(each.expose_us);
        sensor.set_frame_delay(each.frameDelay_us);
        const Values& registers = update();
        EXPECT_EQ(registers.at(36) << 7 | registers.at(37), each.rowCount);
        EXPECT_EQ(registers.at(49) << 7 | registers.at(50), each.rowCount);
        EXPECT_EQ(registers.at(32) << 7 | registers.at(33), each.integration);
        EXPECT_EQ(registers.at(21), each.mode);
    }
    // Caused by the ten second case, which would need about 169000 rows.
    EXPECT_TRUE(camera.logged("KAC2 integration time clipped to 32765 lines", SensorLogLevel::Warning));
}

TEST_F(KAC2, TriggeredIntegrationCountsTheFrameRows) {
    sensor.set_trigger(TriggerMode::OnFallingEdge);
    sensor.set_trigger_source(TriggerSource::RTCtrl);
    sensor.set_flash_mode(FlashMode::Digout0);
    // The default 20000 us gives 2 * 128 + 75 = 331 rows in 49/50, without the two that free
    // running takes off.
    EXPECT_THAT(update(), Holds({{48, 0x38}, {83, 9}, {32, 0}, {33, 0}, {36, 0}, {37, 0}, {49, 2}, {50, 75}}));
    EXPECT_EQ(camera.fpgaMemory.at(0x2001), 0x1Cu);

    sensor.set_trigger(TriggerMode::OnHighExpose);
    // A recalculated 1000 us would be about 17 rows, so the 75 still found in register 50 shows
    // that the unknown mode left the timing untouched.
    sensor.set_expose(1000);
    update();
    EXPECT_TRUE(camera.logged("CSensorKAC2::update_timing_par: Unknown TRIG_MODE = 6"));
    EXPECT_EQ(camera.registers.at(48), 0x38u);
    EXPECT_EQ(camera.registers.at(50), 75u) << "the integration stays";
}

TEST_F(KAC2, WindowAndReadOut) {
    setWindow({8, 3, 100, 50});
    sensor.set_binning(1, 0, 0);
    // Start and end are shifted by 4 and divided by 8, and the remainders share one register.
    // Columns 12 to 211 give 1 and 26 with remainders 4 and 3, so 4 * 8 + 3 = 35. Rows 7 to 56
    // give 0 and 7 with 7 * 8 + 0 = 56. The width of 100 is raised to 200.
    sensor.set_binning_mode(ReadoutMode::Binned);
    // Columns 12 to 211, rows 7 to 56.
    EXPECT_THAT(update(), Holds({{19, 7}, {17, 4}, {28, 1}, {29, 26}, {30, 35}, {25, 0}, {26, 7}, {27, 56}}));

    setWindow({0, 0, 1280, 0});
    EXPECT_EQ(update().at(37), 1u) << "a window without rows still counts one";
}

TEST_F(KAC2, GainAndOffset) {
    // One code is 0.125 dB, so 15 dB is 120 and 16 dB is 128, the last code of the lower range.
    // 16.125 dB would be 129 and becomes code 1 in the upper range, which sets bit 3 of register
    // 9. Negative gains end at 0.
    for (const auto& [gain, code, range] :
         {std::tuple{16.0, 128u, 6u}, {16.125, 1u, 14u}, {15.0, 120u, 6u}, {-2.0, 0u, 6u}}) {
        sensor.set_gain(gain);
        EXPECT_THAT(update(), Holds({{66, code}, {67, code}, {68, code}, {69, code}, {9, range}})) << gain;
    }
    EXPECT_TRUE(camera.logged("CSensorKAC2::update_gain: update set_gain=-2\n"));
    // Manual offsets are sign and magnitude, limited to 127: -5 is 0x80 | 5, and -200 becomes
    // 0xFF. The automatic offset sends no magnitude and switches register 64 from 8 to 4.
    for (const auto& [offset, value, control] :
         {std::tuple{-5, 0x85u, 8u}, {200, 0x7Fu, 8u}, {-200, 0xFFu, 8u}, {CSensor::kAutomaticOffset, 0u, 4u}}) {
        sensor.set_offset(offset, 0);
        EXPECT_THAT(update(), Holds({{131, value}, {64, control}})) << offset;
    }
    EXPECT_EQ(camera.registers.at(65), 8u);
}

TEST(KAC2Board, TailorsTheSetting) {
    Board board;
    board.sensor.create_lut_properties(true, false);
    FakeSensorServices& camera = board.camera;
    EXPECT_FALSE(camera.logged("Failed to write prop", SensorLogLevel::Error));
    // The limits read as default, minimum, maximum and step. The gain step of 0.125 is exactly one
    // code of the gain registers.
    EXPECT_THAT(camera.limits("Gain_dB"), ElementsAre(0, 0, 15, 0.125));
    EXPECT_THAT(camera.limits("OffsetAutoBlackLevel"), ElementsAre(0, 0, 0, 1));
    EXPECT_THAT(camera.limits("Expose_us"), ElementsAre(20000, 100, 10000000, 50));
    EXPECT_THAT(camera.limits("Aoi/W"), ElementsAre(1280, 200, 1280, 4));
    // The largest start is the full width less one step of 4, as for Y with 1024 - 4.
    EXPECT_THAT(camera.limits("Aoi/X"), ElementsAre(0, 0, 1276, 4));
    EXPECT_THAT(camera.limits("Aoi/Y"), ElementsAre(0, 0, 1020, 4));
    EXPECT_EQ(camera.choices("PixelClock_KHz"), "6000,8000,10000,12000,20000,24000");
    EXPECT_EQ(camera.property("PixelClock_KHz").propReadI(), 24000);
    EXPECT_EQ(camera.choices("BinningMode"), "Off,BinningH,BinningV,BinningHV");
    EXPECT_EQ(camera.choices("TriggerSource"), "DigIn0,DigIn1,RTCtrl,Digout0,Digout1,Digout2,Digout3");
    EXPECT_THAT(camera.choices("FlashType"), testing::EndsWith("RollingShutterFlash"));
}

}  // namespace
}  // namespace ox::test
