// What a camera's arrival leaves in the settings and in the log, the first time and each time it comes back.
#include <gmock/gmock.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/DebugCapture.h"
#include "tests/support/TestHome.h"
#include "tests/system/ModuleTesting.h"
#include "tests/system/VerboseDeviceLog.h"

namespace oxsphere::test {
namespace {

using Dictionary = std::vector<std::pair<std::string, std::int64_t>>;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::int64_t kMapping10To8 = 0xA0008;

struct Model {
    std::uint16_t type;
    bool hardwareTable;
};

class Arrival : public ModuleTest, public ::testing::WithParamInterface<Model> {
protected:
    Dictionary choices(const std::string& name) const {
        return at(driverData, "ImagingSubsystem/Setting/Base/ImageProcessing/LUTOperations/" + name).dictionary();
    }

    VerboseDeviceLog verbose;
    ox::test::DebugCapture debug;
    Component driverData;
};

TEST_P(Arrival, LogsNoErrorAndOffersTheCamerasOwnTableOnce) {
    const Model model = GetParam();
    ox::sim::Camera& camera = plug({.type = model.type, .serial = "KS000501"});
    ASSERT_EQ(enumerate(), 1);
    driverData = open("KS000501");
    ASSERT_NE(driver, ox::kInvalidHandle);

    const Dictionary implementations =
        model.hardwareTable ? Dictionary{{"Software", 1}, {"Hardware", 0}} : Dictionary{{"Software", 1}};
    const Dictionary mappings = model.hardwareTable ? Dictionary{{"10To8", kMapping10To8}} : Dictionary{};
    const std::vector<std::pair<const char*, std::function<void()>>> comings = {
        {"opened", [] {}},
        {"power-cycled", [&] { camera.powerCycle(); }},
        {"replugged",
         [&] {
             camera.unplug();
             ox::sim::settle();
             camera.plug();
         }},
    };
    for (const auto& [name, come] : comings) {
        SCOPED_TRACE(name);
        come();
        ox::sim::settle();
        ASSERT_EQ(at(driverData, "Info/State").valueText(), "Present");
        EXPECT_EQ(choices("LUTImplementation"), implementations);
        EXPECT_EQ(choices("LUTMappingHardware"), mappings);
    }
    const std::string log = debug.text();
    EXPECT_THAT(log, HasSubstr("-ox::CKestrelFunc::PnPArrival()")) << "the camera's log was not on";
    EXPECT_THAT(log, Not(HasSubstr("ERROR!!!")));
}

// Boards of each sensor family with a table of their own, and one without.
INSTANTIATE_TEST_SUITE_P(Models, Arrival,
                         ::testing::Values(Model{0x40FC, true}, Model{0x40EC, true}, Model{0x40CC, true},
                                           Model{0x00A8, true}, Model{0x0080, true}, Model{0x003C, false}),
                         [](const ::testing::TestParamInfo<Model>& info) {
                             char name[8];
                             std::snprintf(name, sizeof name, "x%04X", info.param.type);
                             return std::string(name);
                         });

// What a camera with a 32 KiB EEPROM reports as its user EEPROM, the part above the standard 8 KiB: the size is
// asked of a CMOS board's EEPROM, once for as long as the camera is open, and taken as 8 KiB on other boards.
struct EepromBoard {
    std::uint16_t type;
    std::size_t sizeCodeReads;
    std::int64_t userSize;
};

class UserEeprom : public ModuleTest, public ::testing::WithParamInterface<EepromBoard> {};

TEST_P(UserEeprom, IsAskedOfACmosBoardOnceWhileTheCameraIsOpen) {
    constexpr std::uint16_t kSizeCode = 8190;
    const EepromBoard board = GetParam();
    ox::sim::Camera& camera = plug({.type = board.type, .serial = "KS000502", .eepromSize = 32768});
    camera.writeEeprom(kSizeCode, std::vector<std::uint8_t>{2});  // 32 KiB, so that no estimate adds its own reads
    ASSERT_EQ(enumerate(), 1);
    camera.startLog();
    const Component driverData = open("KS000502");
    ASSERT_NE(driver, ox::kInvalidHandle);
    EXPECT_EQ(at(driverData, "Info/Camera/UserEEPROMSize").readInt(), board.userSize);
    camera.powerCycle();
    ox::sim::settle();
    ASSERT_EQ(at(driverData, "Info/State").valueText(), "Present");
    EXPECT_EQ(at(driverData, "Info/Camera/UserEEPROMSize").readInt(), board.userSize);
    std::size_t sizeCodeReads = 0;
    for (const ox::sim::Transfer& read : camera.log(ox::sim::isI2cRead(ox::sim::kEepromAddress))) {
        sizeCodeReads += read.index == kSizeCode ? 1 : 0;
    }
    EXPECT_EQ(sizeCodeReads, board.sizeCodeReads);
}

INSTANTIATE_TEST_SUITE_P(Boards, UserEeprom,
                         ::testing::Values(EepromBoard{0x40FC, 1, 32768 - 8192}, EepromBoard{0x003C, 0, 0}),
                         [](const ::testing::TestParamInfo<EepromBoard>& info) {
                             char name[8];
                             std::snprintf(name, sizeof name, "x%04X", info.param.type);
                             return std::string(name);
                         });

}  // namespace
}  // namespace oxsphere::test
