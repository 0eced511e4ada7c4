/*
 * Checks how the sensor framework handles its FPGA: which bit file it loads, the RAM test at
 * bring-up, the control register and the timing program. The tests drive a BareSensor and then
 * look at what the fake services recorded. Several depend on the framework remembering what it
 * last sent: an unchanged word causes no traffic, while one that may be lost goes out again.
 */
#include <fstream>

#include "tests/cam_drv_ox/BareSensor.h"
#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

struct Fpga : BareSensorTest {
    std::string lastBitFile() const { return {camera.bitFiles.back().begin(), camera.bitFiles.back().end()}; }

    void program(std::initializer_list<std::uint32_t> words) {
        camera.clearRecord();
        int index = 0;
        for (const std::uint32_t word : words) {
            sensor.ccdlrf_add(index, word);
            index = BareSensor::kAppend;
        }
        sensor.run_timing_program();
    }

    ScratchDirectory directory{testHome() / "current"};
};

// Follows the header's lengths and returns where they say that the file ends.
std::size_t declaredSize(const std::string& file) {
    // Behind the 13 fixed bytes come five fields, each a tag byte, a big-endian length and that
    // many bytes; the last has the tag 'e' and a four-byte length. Length bytes 0x01 0x02 mean
    // 258.
    std::size_t position = 13;
    for (const int lengthWidth : {2, 2, 2, 2, 4}) {
        EXPECT_TRUE(lengthWidth == 2 || file.at(position) == 'e');
        ++position;
        std::size_t length = 0;
        for (int byte = 0; byte < lengthWidth; ++byte) {
            length = length * 256 + static_cast<std::uint8_t>(file.at(position++));
        }
        position += length;
    }
    return position;
}

TEST_F(Fpga, LoadsAWellFormedBuiltInFileForBoardAndChoice) {
    const struct {
        std::uint32_t board;
        FpgaType choice;
        FpgaType asked;
        const char* name;
        std::size_t size;
    } cases[] = {
        {0x0000, FpgaType::None, FpgaType::Automatic, "oxksccd.bit", 131060},
        {0x0080, FpgaType::None, FpgaType::Automatic, "oxksccdx.bit", 149627},
        {0x4080, FpgaType{7}, FpgaType::Automatic, "oxkszvq.bit", 149628},
        {0x4080, FpgaType::CmosSlowClock, FpgaType::CmosJ003, "oxkszvq.slowclock.bit", 149610},
        {0x4080, FpgaType::None, FpgaType::CmosJ003, "oxkszvq_j003.bit", 149628},
    };
    for (const auto& each : cases) {
        camera.boardId = each.board;
        // A choice can win over the type asked for: with CmosSlowClock chosen, a request for
        // CmosJ003 loads the slowclock file.
        sensor.set_fpga_choice(each.choice);
        sensor.load_fpga(each.asked);
        const std::string file = lastBitFile();
        // The length is given because the text starts with a zero byte, at which the string would
        // otherwise end.
        EXPECT_EQ(file.substr(0, 13), std::string("\x00\x09\x0F\xF0\x0F\xF0\x0F\xF0\x0F\xF0\x00\x00\x01", 13));
        EXPECT_THAT(file.substr(0, 64), HasSubstr(each.name));
        EXPECT_EQ(file.size(), each.size);
        EXPECT_EQ(declaredSize(file), each.size);
    }
    EXPECT_THROW(sensor.load_fpga(FpgaType{6}), Eox);
}

TEST_F(Fpga, FilesOnDiskComeBeforeTheBuiltInOnes) {
    sensor.set_custom_fpga_file("mine.bit");
    // An empty file counts as absent, and mine.bit does not exist yet, so the built-in file is
    // loaded.
    std::ofstream("oxksccd.bit") << "";
    sensor.load_fpga(FpgaType::Ccd);
    EXPECT_EQ(lastBitFile().size(), 131060u);

    std::ofstream("mine.bit") << std::string(0x100001, 'x');
    sensor.load_fpga(FpgaType::Ccd);
    EXPECT_EQ(lastBitFile().size(), 0x100000u);
    EXPECT_TRUE(camera.logged("Using custom FPGA-file 'mine.bit', size: 1048576 bytes", SensorLogLevel::Important));

    // mine.bit still exists, yet the file with the built-in name is taken before it.
    std::ofstream("oxksccd.bit") << "by name";
    sensor.load_fpga(FpgaType::Ccd);
    EXPECT_EQ(lastBitFile(), "by name");
}

TEST_F(Fpga, RamTestResults) {
    // The test runs during bring-up, so each result needs a new reinit.
    const auto result = [&] {
        camera.clearRecord();
        sensor.reinit(SensorColorMode::Grey);
        return sensor.get_info(SensorInfo::RamTestResult);
    };
    EXPECT_EQ(result(), 0);
    sensor.set_init_mode(CSensor::kInitModeRamTest);
    EXPECT_EQ(result(), -1);

    for (const char* name : {"oxks_testsdram.bit", "zolte_testsdram.bit"}) {
        std::filesystem::copy(std::filesystem::path(OX_FPGA_FOLDER) / name, name);
    }
    camera.deviceReplies[61] = {0x8F};
    EXPECT_EQ(result(), -3);

    camera.deviceReplies[61] = {0x2F};
    // This status never reads as finished, so the polling gives up after 100 waits.
    camera.deviceReplies[53] = {0x70};
    EXPECT_EQ(result(), -2);
    EXPECT_EQ(camera.recorded(Kind::Wait).size(), 100u);

    // The second poll reads 0xF0, which ends the run, and the error count comes from register 57.
    camera.deviceReplies[53] = {0x70, 0xF0};
    camera.deviceReplies[57] = {200};
    EXPECT_EQ(result(), 200);
    EXPECT_THAT(camera.writtenTo(56), ElementsAre(3, 8));
    EXPECT_TRUE(camera.logged("End ( 200 errors 1 loops status: 0xf0)"));

    camera.boardId = 0x4000;
    camera.deviceReplies[61] = {0x00};
    camera.deviceReplies[53] = {0x01};
    camera.deviceReplies[57] = {0};
    EXPECT_EQ(result(), 0);
    EXPECT_TRUE(camera.logged("Use FPGA-File zolte_testsdram.bit"));
    EXPECT_THAT(lastBitFile().substr(0, 64), HasSubstr("oxkszvq.bit"));
}

TEST_F(Fpga, ControlRegisterIsSentWhenTheFpgaMayNotHoldIt) {
    // The mask drops bit 0 of 0x31, so 0x30 is sent; the next call changes nothing and sends
    // nothing; restart sets bit 0.
    sensor.set_ctrl_bits(0xF8, 0x31);
    sensor.set_ctrl_bits(0xF8, 0x30);
    sensor.restart();
    EXPECT_THAT(camera.writtenTo(54), ElementsAre(0x30, 0x31));

    camera.clearRecord();
    camera.failAfter(0);
    EXPECT_THROW(sensor.stop(), EoxUSB);
    // The failed write left the register's content unknown, so the same value is sent again.
    sensor.stop();
    sensor.reinit(SensorColorMode::Grey);
    sensor.set_ctrl_bits(0xF8, 0x30);
    EXPECT_THAT(camera.writtenTo(54), ElementsAre(0x30, 0x30));
}

TEST_F(Fpga, OnlyALargerTimingChangeStopsTheGenerator) {
    program({0, 2, 3});
    EXPECT_EQ(camera.recorded(Kind::FpgaWord), (Writes{{0, 0}, {4, 2}, {8, 3}}));
    program({0, 2, 3});
    EXPECT_THAT(camera.traffic, ElementsAre());
    program({0, 7, 3});
    EXPECT_THAT(camera.traffic, ElementsAre(Transfer{Kind::FpgaWord, 4, 7}));
    // Two words differ now, so the FIFO is reset and register 54 is cleared before the writes and
    // set after them.
    program({1, 7, 4});
    EXPECT_THAT(camera.traffic,
                ElementsAre(Transfer{Kind::FifoReset}, Transfer{Kind::Device, 54, 0}, Transfer{Kind::FpgaWord, 0, 1},
                            Transfer{Kind::FpgaWord, 8, 4}, Transfer{Kind::Device, 54, 1}));
}

TEST_F(Fpga, ATimingWordThatFailedIsSentAgain) {
    program({1, 2, 3});
    // Only index 1 differs, so the access that fails is the write of 9 to address 4.
    camera.failAfter(0);
    EXPECT_THROW(program({1, 9, 3}), EoxUSB);
    // Nobody knows which of the two the FPGA holds.
    program({1, 2, 3});
    EXPECT_EQ(camera.recorded(Kind::FpgaWord), (Writes{{4, 2}}));
}

TEST_F(Fpga, ReportsAProgramThatDoesNotFit) {
    for (int index = 0; index < 256; ++index) {
        ASSERT_EQ(sensor.ccdlrf_add(index, 1), 0);
    }
    EXPECT_EQ(sensor.ccdlrf_add(BareSensor::kAppend, 1), -1);
    EXPECT_EQ(sensor.ccdlrf_cursor(), 257);
    // Reports the overflow, yet the 256 words that fit are written.
    EXPECT_LT(sensor.ccdlrf_update(257), 0);
    EXPECT_EQ(camera.recorded(Kind::FpgaWord).size(), 256u);
    EXPECT_EQ(sensor.ccdlrf_update(256), 0);
}

}  // namespace
}  // namespace ox::test
