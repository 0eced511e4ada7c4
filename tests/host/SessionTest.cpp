/*
 * Drives Session with lists of actions inside the test process and checks what reaches its output
 * stream, its error stream and the text of a HostError. Each run builds one Session from Options
 * for a single camera, runs the actions in order and destroys the Session before the test looks at
 * the SessionRun. The parsing of camera choices is tested on its own, without a Session.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "host/HostError.h"
#include "host/Session.h"

namespace oxsphere {
namespace {

struct SessionRun {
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
void run(SessionRun& result, Options options, const std::vector<Action>& actions) {
    // Static, so the variable is set once, on the first call, and before a Session is constructed.
    // If it fails, the assertion leaves run() and not the calling test, but the test is still
    // marked as failed.
    static const bool moduleChosen = setenv("OXSPHERE_MODULE", OX_MODULE_FILE, 1) == 0;
    ASSERT_TRUE(moduleChosen);
    // Stays false for the life of the process, so no run here ends by interruption.
    static const std::atomic<bool> interrupted = false;
    try {
        // Construction and run share the try block: a HostError from either ends up in
        // result.error, and an empty string there means that neither threw one.
        Session session(std::move(options), result.out, result.err, interrupted);
        session.run(actions);
    } catch (const HostError& error) {
        result.error = error.what();
    }
}

TEST(CameraChoice, TakesAModelNameOrACodeAndAnOptionalSerial) {
    EXPECT_EQ(parseCameraChoice("0x40BC").type, 0x40BC);
    EXPECT_EQ(parseCameraChoice("16573").type, 0x40BD);
    // The text before the colon names the model and yields the same code as 0x40BD; the text after
    // it is the serial.
    const CameraChoice named = parseCameraChoice("oxKestrel-BX230cC:KS7");
    EXPECT_EQ(named.type, 0x40BD);
    EXPECT_EQ(named.serial, "KS7");
    EXPECT_THROW(parseCameraChoice("NoSuchModel"), HostError);
    EXPECT_THROW(parseCameraChoice("0x40BD:ABCDEFGHIJKLM"), HostError) << "thirteen characters";
    EXPECT_THROW(parseCameraChoice("0x140BD"), HostError);
    EXPECT_NE(defaultSerial(0x40BD, 0), defaultSerial(0x40BD, 1));
}

TEST(Session, ActionsRunInTheirOrderAndPathsFallBackFromDeviceToSettingToDriver) {
    SessionRun result;
    // Each Get follows the Set of the same path, so 64KB and 320 in the output show that the value
    // was stored and that the order was kept.
    run(result, oneCamera("KS000301"),
        {{ActionKind::Get, "Serial"},
         {ActionKind::Set, "System/Camera/TransferSize=64KB"},
         {ActionKind::Get, "System/Camera/TransferSize"},
         {ActionKind::Set, "Camera/Aoi/W=320"},
         {ActionKind::Get, "Camera/Aoi/W"},
         {ActionKind::List, ""}});
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.out.str(), "KS000301\n64KB\n320\nKS000301 oxKestrel-BX230cG Present\n");
}

TEST(Session, ARefusedValueSaysWhatIsAllowed) {
    SessionRun result;
    run(result, oneCamera("KS000302"), {{ActionKind::Set, "System/Camera/FooterMode=Short"}});
    EXPECT_EQ(result.error,
              "cannot set System/Camera/FooterMode to Short: not one of the allowed values; allowed: Off, Long(512B)");
}

TEST(Session, FailuresEndInOneLine) {
    // Covers four ways to fail: an unknown path, an unknown method, a method that runs but reports
    // an error code, and a malformed argument.
    const std::pair<Action, std::string> cases[] = {
        {{ActionKind::Get, "No/Such/Thing"}, "unknown path No/Such/Thing"},
        {{ActionKind::Call, "Methods/NoSuchMethod()"}, "unknown method Methods/NoSuchMethod"},
        {{ActionKind::Call, "Methods/ImageRequestUnlock(12345)"}, "ImageRequestUnlock@ii failed with -2116"},
        {{ActionKind::Set, "Camera"}, "--set takes PATH=VALUE, not Camera"},
    };
    for (const auto& [action, expected] : cases) {
        // Fresh for each case, since run() writes the error but does not clear an old one.
        SessionRun result;
        run(result, oneCamera("KS000303"), {action});
        EXPECT_EQ(result.error, expected);
    }
}

TEST(Session, CapturePrintsOneLineForEachFrame) {
    SessionRun result;
    run(result, oneCamera("KS000304"), {{ActionKind::Capture, "3"}});
    ASSERT_EQ(result.error, "");
    std::istringstream lines(result.out.str());
    std::string line;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_TRUE(line.starts_with("frame=" + std::to_string(frame) + " result=0 width=")) << line;
        EXPECT_NE(line.find(" format=Mono8 FrameNr="), std::string::npos) << line;
    }
    // After the three frames the output must be at its end; the summary is looked for on the error
    // stream.
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_NE(result.err.str().find("3 frames in"), std::string::npos);
}

}  // namespace
}  // namespace oxsphere
