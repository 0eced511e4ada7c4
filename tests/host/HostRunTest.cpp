/*
 * Drives HostRun in-process with lists of actions and compares the text it leaves on its two
 * streams, or the message of the HostError that ended it. A test builds Options for one camera,
 * hands them to run() with the actions, and then looks at the RunResult. The last test goes
 * further: it feeds a computed scene to the camera, captures a window of it into a raw file and
 * recomputes the expected value of each pixel.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "host/HostError.h"
#include "host/HostRun.h"
#include "tests/support/TestHome.h"

namespace oxsphere {
namespace {

struct RunResult {
    std::ostringstream out;
    std::ostringstream err;
    std::string error;
};

Options oneCamera(const std::string& serial) {
    Options options;
    options.cameras.push_back({.type = 0x40BC, .serial = serial});
    return options;
}

// Runs the actions as oxsphere would, with the module the build made.
void run(RunResult& result, Options options, const std::vector<Action>& actions) {
    // The module is chosen through the environment, once for the process and before the first
    // HostRun exists. ASSERT_TRUE returns from the enclosing function, which is why run() is void
    // and fills a result passed by reference.
    static const bool moduleChosen = setenv("OXSPHERE_MODULE", OX_MODULE_FILE, 1) == 0;
    ASSERT_TRUE(moduleChosen);
    static const std::atomic<bool> interrupted = false;
    try {
        // Built inside the try block, so that a HostError from the constructor is recorded like
        // one from an action. Other exceptions pass through and fail the test. Output written
        // before the failure stays in the result.
        HostRun run(std::move(options), result.out, result.err, interrupted);
        run.run(actions);
    } catch (const HostError& error) {
        result.error = error.what();
    }
}

TEST(CameraChoice, TakesAModelNameOrACodeAndAnOptionalSerial) {
    EXPECT_EQ(parseCameraChoice("0x40BC").type, 0x40BC);
    // 16573 is 0x40BD in decimal. Further down, 0x140BD must be refused rather than cut to its low
    // 16 bits, which would give 0x40BD again.
    EXPECT_EQ(parseCameraChoice("16573").type, 0x40BD);
    const CameraChoice named = parseCameraChoice("oxKestrel-BX230cC:KS7");
    EXPECT_EQ(named.type, 0x40BD);
    EXPECT_EQ(named.serial, "KS7");
    EXPECT_THROW(parseCameraChoice("NoSuchModel"), HostError);
    EXPECT_THROW(parseCameraChoice("0x40BD:ABCDEFGHIJKLM"), HostError) << "thirteen characters";
    EXPECT_THROW(parseCameraChoice("0x140BD"), HostError);
    EXPECT_NE(defaultSerial(0x40BD, 0), defaultSerial(0x40BD, 1));
}

TEST(HostRun, ActionsRunInTheirOrderAndPathsFallBackFromDeviceToSettingToDriver) {
    RunResult result;
    run(result, oneCamera("KS000301"),
        {{ActionKind::Get, "Serial"},
         {ActionKind::Set, "System/Camera/TransferSize=64KB"},
         {ActionKind::Get, "System/Camera/TransferSize"},
         {ActionKind::Set, "Camera/Aoi/W=320"},
         {ActionKind::Get, "Camera/Aoi/W"},
         {ActionKind::List, ""}});
    EXPECT_EQ(result.error, "");
    // Six actions give four lines, because a successful Set prints nothing.
    EXPECT_EQ(result.out.str(), "KS000301\n64KB\n320\nKS000301 oxKestrel-BX230cG Present\n");
}

TEST(HostRun, ARefusedValueSaysWhatIsAllowed) {
    RunResult result;
    run(result, oneCamera("KS000302"), {{ActionKind::Set, "System/Camera/FooterMode=Short"}});
    EXPECT_EQ(result.error,
              "cannot set System/Camera/FooterMode to Short: not one of the allowed values; allowed: Off, Long(512B)");
}

TEST(HostRun, FailuresEndInOneLine) {
    // The third message names the method with its suffix @ii, although the action gives it
    // without. The last case fails because there is no equals sign to split at.
    const std::pair<Action, std::string> cases[] = {
        {{ActionKind::Get, "No/Such/Thing"}, "unknown path No/Such/Thing"},
        {{ActionKind::Call, "Methods/NoSuchMethod()"}, "unknown method Methods/NoSuchMethod"},
        {{ActionKind::Call, "Methods/ImageRequestUnlock(12345)"}, "ImageRequestUnlock@ii failed with -2116"},
        {{ActionKind::Set, "Camera"}, "--set takes PATH=VALUE, not Camera"},
    };
    for (const auto& [action, expected] : cases) {
        // A new result and a new HostRun for each case, so one failure cannot colour the next. The
        // serial can be reused because the earlier run has ended by then.
        RunResult result;
        run(result, oneCamera("KS000303"), {action});
        EXPECT_EQ(result.error, expected);
    }
}

TEST(HostRun, PasswordsAreNeverPrinted) {
    RunResult result;
    // The call has to come first, since it creates the Entry0 that the later paths name.
    run(result, oneCamera("KS000305"),
        {{ActionKind::Call, "UserData/CreateUserDataEntry()"},
         {ActionKind::Set, "UserData/Entries/Entry0/Password=secret99"},
         {ActionKind::Get, "UserData/Entries/Entry0/Password"},
         {ActionKind::Tree, "UserData/Entries"}});
    // Stops here on an error, because a run that failed early would also print no password and the
    // next check would pass for the wrong reason.
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.out.str().find("secret99"), std::string::npos);
    EXPECT_NE(result.out.str().find("Password = ********"), std::string::npos);
}

TEST(HostRun, BytesArePrintedAsHexadecimalDigits) {
    RunResult result;
    // The expected text is C2 and 14 more digits, thus 16 digits or eight bytes, without spaces or
    // prefix. The regex must match the whole output, line end included.
    run(result, oneCamera("KS000306"), {{ActionKind::Get, "BootupDescriptor"}});
    ASSERT_EQ(result.error, "");
    // The controller's boot header: the marker 0xC2, vendor, product and device number, and its configuration byte.
    EXPECT_TRUE(std::regex_match(result.out.str(), std::regex("C2[0-9A-F]{14}\n"))) << result.out.str();
}

TEST(HostRun, CapturePrintsOneLineForEachFrame) {
    RunResult result;
    run(result, oneCamera("KS000304"), {{ActionKind::Capture, "3"}});
    ASSERT_EQ(result.error, "");
    std::istringstream lines(result.out.str());
    std::string line;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_TRUE(line.starts_with("frame=" + std::to_string(frame) + " result=0 width=")) << line;
        EXPECT_NE(line.find(" format=Mono8 FrameNr="), std::string::npos) << line;
    }
    // A fourth line would be an error: the output holds the frame lines alone, and the summary
    // goes to the error stream.
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_NE(result.err.str().find("3 frames in"), std::string::npos);
}

}  // namespace
}  // namespace oxsphere

namespace oxsphere {
namespace {

// A scene of 752 x 480 samples whose values tell where they are.
constexpr int kSceneWidth = 752;
constexpr int kSceneHeight = 480;

// The remainder keeps the values within ten bits, 0 to 1023. One step to the right adds 7 and one
// step down adds 3, so a window shifted by a pixel gives other values. At 750, 478 the sum is 5250
// + 1434 = 6684, and the sample is 540.
std::uint16_t sceneSample(int x, int y) {
    return static_cast<std::uint16_t>((x * 7 + y * 3) % 1024);
}

std::filesystem::path writeScene() {
    const int width = kSceneWidth;
    const int height = kSceneHeight;
    // The header spells out the size and the maximum, so it must change together with the two
    // constants and the 1024 in sceneSample().
    std::string bytes = "P5 752 480 1023\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint16_t sample = sceneSample(x, y);
            // PGM wants the high byte first, the opposite of the order in which the captured
            // Mono10 bytes are read below.
            bytes += static_cast<char>(sample >> 8);
            bytes += static_cast<char>(sample & 0xFF);
        }
    }
    const std::filesystem::path path = ox::test::testHome() / "scene.pgm";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(HostRun, AWindowOfTheSceneComesBackExactlyInEachDepth) {
    struct Case {
        const char* format;
        int x, y, width, height;
        int reportedHeight;  // as the sensor takes the window
    };
    const Case cases[] = {
        {"Mono10", 0, 0, 752, 480, 480},
        {"Mono10", 8, 4, 100, 50, 50},
        {"Mono8", 16, 2, 64, 32, 32},
        // Two rows are left below 478, and the chip reads at least three: the third lies beyond the array.
        {"Mono10", 750, 478, 16, 4, 3},
        {"Mono8", 750, 478, 16, 4, 3},
    };
    const std::filesystem::path scene = writeScene();
    // This counter hides the function run() in this test, hence the qualified call below. It is
    // raised when the folder is named, after the serial has used it, so both carry the same number
    // and no two cases share a camera or a folder.
    int run = 0;
    for (const Case& each : cases) {
        RunResult result;
        Options options = oneCamera("KS00031" + std::to_string(run));
        options.scene = scene;
        options.out = ox::test::testHome() / ("window" + std::to_string(run++));
        options.raw = true;
        // The options are passed by copy, so options.out can still be read after the run.
        oxsphere::run(result, options,
                      {{ActionKind::Set, std::string("Camera/PixelFormat=") + each.format},
                       {ActionKind::Set, "Camera/Aoi/W=" + std::to_string(each.width)},
                       {ActionKind::Set, "Camera/Aoi/H=" + std::to_string(each.height)},
                       {ActionKind::Set, "Camera/Aoi/X=" + std::to_string(each.x)},
                       {ActionKind::Set, "Camera/Aoi/Y=" + std::to_string(each.y)},
                       {ActionKind::Capture, "1"}});
        ASSERT_EQ(result.error, "") << each.format << " " << each.width;
        const int height = each.reportedHeight;
        EXPECT_NE(result.out.str().find(" width=" + std::to_string(each.width) + " height=" + std::to_string(height) +
                                        " format=" + each.format),
                  std::string::npos)
            << result.out.str();
        std::ifstream stream(*options.out / "frame-0000.raw", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        const bool deep = std::string(each.format) == "Mono10";
        // Must stop on a wrong size, because the loops index the bytes without further checks. The
        // window of 16 x 3 in Mono10 needs 96 bytes.
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(each.width * height) * (deep ? 2 : 1));
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < each.width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y * each.width + x) * (deep ? 2 : 1);
                // Mono10 has the low byte first. The casts to unsigned come before the widening,
                // or a byte such as 0xC0 would turn negative where char is signed.
                const int seen =
                    deep ? static_cast<std::uint8_t>(bytes[at]) | (static_cast<std::uint8_t>(bytes[at + 1]) << 8)
                         : static_cast<std::uint8_t>(bytes[at]);
                // The scene is tiled, also beyond the array.
                const int sample = sceneSample((each.x + x) % kSceneWidth, (each.y + y) % kSceneHeight);
                // Mono8 carries the upper eight of the ten bits: 540 becomes 135. Mismatches are
                // counted, so a bad window gives one message and not thousands.
                wrong += seen != (deep ? sample : sample >> 2) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << each.format << " window at " << each.x << "," << each.y;
    }
}

}  // namespace
}  // namespace oxsphere
