/*
 * Checks the module from outside, through its exported functions: which symbols the library
 * exports, which codes bad arguments give, and what the component tree shows after enumerating,
 * opening and closing. One test reads the symbol table with nm; the others use the ModuleTest
 * fixture, which plugs in simulated cameras and holds the device list, the library-wide list and
 * the driver handle. A camera is normally plugged in and enumerated before its device is looked up
 * or opened. Several tests prefill an output with a marker value, to tell an untouched output from
 * a written one.
 */
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "tests/system/ModuleTesting.h"

namespace oxsphere::test {
namespace {

namespace DriverParam = ox::DriverParam;
using ox::DriverParamRecord;
namespace DriverParamType = ox::DriverParamType;

constexpr int kNotInitialised = -2100;
constexpr int kInvalidInput = -2108;
constexpr int kMissingParameter = -2112;
constexpr int kUnsupportedParameter = -2120;

TEST(ModuleFile, ExportsExactlyTheSixEntryPoints) {
    const std::string command = std::string("nm -D --defined-only ") + OX_MODULE_FILE;
    // The deleter runs only for a non-null pointer, so a failed popen is caught by the assertion
    // without pclose being called on null.
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        char type = 0;
        char name[400] = {};
        // A line such as "0000000000001139 T DriverInit" has its address skipped, which sscanf
        // does not count, so two conversions mean a type and a name. The width 399 leaves room for
        // the terminator in the 400 bytes.
        if (std::sscanf(line, "%*s %c %399s", &type, name) == 2) {
            names.insert(name);
        }
    }
    // Comparing whole sets makes an extra symbol fail as surely as a missing one, and an nm that
    // prints nothing fails too.
    EXPECT_EQ(names, (std::set<std::string>{"DriverClose", "DriverEnum", "DriverEnumClose", "DriverGetParam",
                                            "DriverInit", "DriverSetParam"}));
}

// Id 3 is unknown, yet with a null record it gives the missing-parameter code and only with a real
// record the unsupported one. That pair of cases fixes the order of the checks.
TEST_F(ModuleTest, SetParamChecksTheRecordBeforeTheIdAndAcceptsOnlyAListForParameterTwo) {
    const DriverParamRecord list = componentRecord(libWide.get().handle());
    const DriverParamRecord number{DriverParamType::Integer, 0, 5};
    struct Case {
        int id;
        const DriverParamRecord* record;
        std::size_t size;
        int expected;
    };
    const Case cases[] = {
        {DriverParam::LibWideParent, nullptr, sizeof list, kMissingParameter},
        {3, nullptr, sizeof list, kMissingParameter},
        {3, &list, sizeof list, kUnsupportedParameter},
        {DriverParam::LibWideParent, &number, sizeof number, kInvalidInput},
        {DriverParam::LibWideParent, &list, 0, kInvalidInput},
        {DriverParam::LibWideParent, &list, sizeof list, 0},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(module().setParam(0, each.id, each.record, each.size), each.expected) << "id " << each.id;
    }
}

TEST_F(ModuleTest, GetParamAnswersWhetherTheDeviceIsPresent) {
    plug({.type = 0x40BC, .serial = "KS000101"});
    // Type -1 is a marker that no successful answer uses, so a later look at the type shows
    // whether the call wrote to the output.
    DriverParamRecord output{-1, 0, 0xAAAAAAAA};
    const DriverParamRecord unknown = componentRecord(devices.get().handle());
    EXPECT_EQ(module().getParam(0, DriverParam::DevicePresent, &unknown, sizeof unknown, &output, sizeof output),
              kNotInitialised);

    ASSERT_EQ(enumerate(), 1);
    const DriverParamRecord present = componentRecord(device("KS000101").handle());
    EXPECT_EQ(module().getParam(0, DriverParam::DevicePresent, &present, sizeof present, &output, sizeof output), 0);
    EXPECT_EQ(output.type, DriverParamType::Integer);
    EXPECT_EQ(output.value & 0xFFFFFFFF, 1u);

    output = {-1, 0, 0xAAAAAAAA};
    EXPECT_EQ(module().getParam(0, 7, &present, sizeof present, &output, sizeof output), kUnsupportedParameter);
    EXPECT_EQ(output.type, -1) << "an unknown id leaves the output alone";

    // Carries the handle value of a real device under the wrong type, so the type alone is the
    // reason for the refusal.
    const DriverParamRecord number{DriverParamType::Integer, 0, present.value};
    EXPECT_EQ(module().getParam(0, DriverParam::DevicePresent, &number, sizeof number, &output, sizeof output),
              kInvalidInput);
    // Unlike the unknown id, this failure does write: the type was still -1 after the previous
    // call and is now Integer, with the value 0.
    EXPECT_EQ(output.type, DriverParamType::Integer);
    EXPECT_EQ(output.value & 0xFFFFFFFF, 0u);
    EXPECT_EQ(module().getParam(0, DriverParam::DevicePresent, &present, 0, &output, sizeof output), kInvalidInput);
    EXPECT_EQ(module().getParam(0, DriverParam::DevicePresent, &unknown, sizeof unknown, &output, sizeof output),
              kNotInitialised);
}

TEST_F(ModuleTest, InitWithoutADeviceFailsAndLeavesTheHandleAlone) {
    plug({.type = 0x40BC, .serial = "KS000102"});
    std::uint32_t handle = 0x12345678;
    EXPECT_EQ(module().init(devices.get().handle(), &handle), kNotInitialised) << "before any enumeration";
    ASSERT_EQ(enumerate(), 1);
    EXPECT_EQ(module().init(ox::kInvalidHandle, &handle), kNotInitialised);
    EXPECT_EQ(module().init(devices.get().handle(), &handle), kNotInitialised) << "a list that is no device";
    EXPECT_EQ(module().init(device("KS000102").handle(), nullptr), kInvalidInput);
    EXPECT_EQ(handle, 0x12345678u);
}

// Given the root or an invalid handle, enumeration still returns 0 but puts no devices in the
// tree. The ordinary enumeration afterwards must then find its camera as if those calls had not
// been made.
TEST_F(ModuleTest, EnumerationNeedsAListOfItsOwnForTheDevices) {
    plug({.type = 0x40BC, .serial = "KS000103"});
    EXPECT_EQ(module().enumerate(ox::kRootHandle), 0);
    EXPECT_EQ(module().enumerate(ox::kInvalidHandle), 0);
    EXPECT_FALSE(Component().child("KS000103")) << "no device list at the root";
    EXPECT_EQ(enumerate(), 1) << "nothing was left half made";
}

TEST_F(ModuleTest, EveryEnumerationCountsTheCamerasPresentThen) {
    plug({.type = 0x40BC, .serial = "KS000104"});
    ASSERT_EQ(enumerate(), 1);
    EXPECT_EQ(at(device("KS000104"), "State").valueText(), "Present");
    plug({.type = 0x40BD, .serial = "KS000105"});
    EXPECT_EQ(enumerate(), 2);
    // Unplugs KS000104, the first camera plugged in. Its entry stays in the device list as Absent,
    // although the next enumeration no longer counts it.
    cameras.front().reset();
    ox::sim::settle();
    EXPECT_EQ(enumerate(), 1);
    EXPECT_EQ(at(device("KS000104"), "State").valueText(), "Absent");
}

TEST_F(ModuleTest, TheMonochromeCmosBoardWithSdramOffersTheSlowClockFpgaFile) {
    plug({.type = 0x40BC, .serial = "KS000110"});
    ASSERT_EQ(enumerate(), 1);
    bool offered = false;
    for (const auto& [name, value] : at(device("KS000110"), "CustomFPGAFileSelector").dictionary()) {
        offered = offered || (name == "SlowClock" && value == 3);
    }
    EXPECT_TRUE(offered);
}

// The empty enumeration has to come first; the camera is then found in the list without a second
// call.
TEST_F(ModuleTest, CamerasPluggedInLaterAppearWithoutAnotherEnumeration) {
    ASSERT_EQ(enumerate(), 0);
    plug({.type = 0x40BC, .serial = "KS000106"});
    ASSERT_TRUE(devices.get().child("KS000106"));
    EXPECT_EQ(at(device("KS000106"), "State").valueText(), "Present");
}

TEST_F(ModuleTest, LibraryWideCallbacksExistOnlyWhenTheirParentWasGiven) {
    ASSERT_EQ(enumerate(), 0);
    EXPECT_FALSE(libWide.get().child("Callbacks"));
    // The parent is set between closing and enumerating again, since the callbacks are looked for
    // after a fresh enumeration.
    module().enumClose();
    setLibWideParent();
    ASSERT_EQ(enumerate(), 0);
    EXPECT_TRUE(libWide.get().child("Callbacks"));
}

TEST_F(ModuleTest, ClosingTheEnumerationDeletesTheDeviceAndDiagnosticLists) {
    plug({.type = 0x40BC, .serial = "KS000107"});
    ASSERT_EQ(enumerate(), 1);
    ASSERT_TRUE(Component().child("DebugInfooxKestrelModule"));
    EXPECT_EQ(module().enumClose(), 0);
    EXPECT_TRUE(devices.get().children().empty());
    EXPECT_FALSE(Component().child("DebugInfooxKestrelModule"));
    EXPECT_EQ(module().enumClose(), 0) << "a second close does nothing";
}

TEST_F(ModuleTest, TheUsageReportCountsEveryClassAndTheOpenDriver) {
    plug({.type = 0x40BC, .serial = "KS000108"});
    ASSERT_EQ(enumerate(), 1);
    const Component diagnostics = at(Component(), "DebugInfooxKestrelModule");
    // Runs the update before reading, so that each report is taken after the latest open or
    // enumeration.
    const auto report = [&] {
        EXPECT_EQ(call(at(diagnostics, "Update@v")), 0);
        return at(diagnostics, "ObservedObjects").valueTexts();
    };
    // For "CKestrel: 1" the number starts at 8 + 2 = 10, and stoi stops at the first character
    // that is not a digit. The colon in the prefix keeps a longer class name from matching, and -1
    // tells a class that is not listed from one with a count of 0.
    const auto countOf = [](const std::vector<std::string>& texts, const std::string& name) {
        for (const std::string& text : texts) {
            if (text.starts_with(name + ": ")) {
                return std::stoi(text.substr(name.size() + 2));
            }
        }
        return -1;
    };
    const std::vector<std::string> closed = report();
    // This number has to follow whenever a counted class is added or removed.
    EXPECT_EQ(closed.size(), 96u) << "one value for each counted class";
    EXPECT_EQ(countOf(closed, "CKestrel"), 0);
    EXPECT_EQ(countOf(closed, "DeviceKestrel"), 1);
    open("KS000108");
    const std::vector<std::string> opened = report();
    EXPECT_EQ(countOf(opened, "CKestrel"), 1);
    EXPECT_NE(opened.front().find(" allocated, each "), std::string::npos);
}

TEST_F(ModuleTest, AnOpenedCameraCapturesAndClosesCleanly) {
    plug({.type = 0x40BC, .serial = "KS000109"});
    ASSERT_EQ(enumerate(), 1);
    const Component driverData = open("KS000109");
    ASSERT_NE(driver, ox::kInvalidHandle);
    EXPECT_EQ(at(driverData, "Info/State").valueText(), "Present");
    EXPECT_EQ(captureOne(driverData), 0);
    EXPECT_EQ(captureOne(driverData), 0);
    EXPECT_EQ(at(driverData, "Statistics/FrameCount").readInt(), 2);
    EXPECT_EQ(module().close(driver), 0);
    // Clears the fixture's copy, so that it does not go on holding a handle that is already
    // closed.
    driver = ox::kInvalidHandle;
    EXPECT_FALSE(driverData.exists());
    EXPECT_EQ(at(device("KS000109"), "State").valueText(), "Present");
}

}  // namespace
}  // namespace oxsphere::test
