// Storing and restoring settings while another thread streams: every request is taken and prepared from the setting
// as it was or as it is afterwards, never from one that is being deleted or is loaded half way, and every picture is
// whole.
#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/TestHome.h"
#include "tests/system/ModuleTesting.h"

namespace oxsphere::test {
namespace {

constexpr const char* kCamera = "KS002101";
constexpr int kInFlight = 4;
constexpr int kCalls = 10;
constexpr int kRounds = 5;
constexpr int kMalformedFile = -2035;

struct Window {
    int x, y, w, h;
};

// Two windows of the sensor that differ in every value, so that a picture of half the one and half the other shows.
constexpr Window kWide{0, 0, 640, 480};
constexpr Window kSmall{16, 8, 320, 240};

using Size = std::pair<int, int>;  // of a picture
// What is wrong with a request's whole picture, or nothing.
using Look = std::function<std::string(const Component& request)>;

Size sizeOf(const Window& window) {
    return {window.w, window.h};
}

class SettingsBesideStream : public ModuleTest {
protected:
    void SetUp() override {
        plug({.type = 0x40BC, .serial = kCamera});
        ASSERT_EQ(enumerate(), 1);
        driverData = open(kCamera);
        ASSERT_NE(driver, ox::kInvalidHandle);
        ASSERT_EQ(at(driverData, "System/RequestCount").writeTexts({std::to_string(2 * kInFlight)}), 0);
        ASSERT_EQ(at(driverData, "ImagingSubsystem/Setting/Base/Camera/PixelFormat").writeTexts({"Mono8"}), 0);
    }

    // Makes the setting A, derived from "Base", and lets the request control use it.
    void useDerivedSetting() {
        ASSERT_EQ(call(at(driverData, "Methods/CreateSetting@iss"),
                       {ox::TaggedValue::ofText("A"), ox::TaggedValue::ofText("Base")}),
                  0);
        ASSERT_EQ(at(driverData, "ImagingSubsystem/ImageRequestCtrl/Base/Setting").writeTexts({"A"}), 0);
        used = "A";
    }

    // The window of the setting in use.
    void choose(const Window& window) const {
        const Component aoi = at(driverData, "ImagingSubsystem/Setting/" + used + "/Camera/Aoi");
        for (const auto& [entry, value] :
             {std::pair{"W", window.w}, std::pair{"H", window.h}, std::pair{"X", window.x}, std::pair{"Y", window.y}}) {
            ASSERT_EQ(at(aoi, entry).writeTexts({std::to_string(value)}), 0) << entry;
        }
    }

    int settings(const char* method, const std::string& name) const {
        return call(at(driverData, std::string("Methods/") + method),
                    {ox::TaggedValue::ofText(name.c_str()), ox::TaggedValue::ofInt(0), ox::TaggedValue::ofInt(1)});
    }

    static std::string file(const std::string& name) { return (ox::test::testHome() / (name + ".xml")).string(); }

    // Stores the wide and the small window under their names, and leaves the small one in use.
    void storeBothWindows() {
        for (const auto& [name, window] : {std::pair{wide, kWide}, std::pair{small, kSmall}}) {
            choose(window);
            ASSERT_EQ(settings("SaveSettings@isii", name), 0) << name;
        }
    }

    // Streams with four requests in flight while `operation` is called ten times on this thread; each answer is
    // unlocked before the next request is queued. Answers what the calls answered, and fails the test for every
    // request that is refused or fails and for every picture that is not whole or not of a size in `sizes`.
    std::vector<int> beside(const std::function<int(int call)>& operation, const std::set<Size>& sizes,
                            const Look& look = {}) const {
        std::atomic<bool> done = false;
        std::vector<std::string> failures;
        std::thread streaming([&] { stream(done, sizes, look, failures); });
        std::vector<int> answers;
        for (int each = 0; each < kCalls; ++each) {
            answers.push_back(operation(each));
        }
        done = true;
        streaming.join();
        EXPECT_EQ(failures, std::vector<std::string>());
        return answers;
    }

    void stream(const std::atomic<bool>& done, const std::set<Size>& sizes, const Look& look,
                std::vector<std::string>& failures) const {
        const Component single = at(driverData, "Methods/ImageRequestSingle@ii");
        const Component waitFor = at(driverData, "Methods/ImageRequestWaitFor@iii");
        const Component unlock = at(driverData, "Methods/ImageRequestUnlock@ii");
        const Component requests = at(driverData, "ImagingSubsystem/Requests");
        const auto queue = [&] {
            const int queued = call(single, {ox::TaggedValue::ofInt(0)});
            if (queued < 0) {
                failures.push_back("ImageRequestSingle answered " + std::to_string(queued));
            }
            return queued >= 0;
        };
        int inFlight = 0;
        while (inFlight < kInFlight && queue()) {
            ++inFlight;
        }
        // The stream goes on a little after the last call, so that it also sees what that call left.
        int afterwards = 0;
        while (inFlight > 0) {
            const int number = call(waitFor, {ox::TaggedValue::ofInt(5000), ox::TaggedValue::ofInt(0)});
            if (number < 0) {
                failures.push_back("ImageRequestWaitFor answered " + std::to_string(number));
                return;
            }
            --inFlight;
            const Component request = at(requests, "Entry " + std::to_string(number));
            if (const std::int64_t result = at(request, "Result").readInt(); result != 0) {
                failures.push_back("a request ended with " + std::to_string(result));
            } else {
                const Size size{static_cast<int>(at(request, "Image/Width").readInt()),
                                static_cast<int>(at(request, "Image/Height").readInt())};
                const std::int64_t bytes = at(request, "Image/Size").readInt();
                const std::int64_t pixelBytes = at(request, "Image/BytesPerPixel").readInt();
                if (!sizes.contains(size) || bytes != std::int64_t{size.first} * size.second * pixelBytes ||
                    at(request, "Image/Data").readPointer() == nullptr) {
                    failures.push_back("a picture of " + std::to_string(size.first) + "x" +
                                       std::to_string(size.second) + " in " + std::to_string(bytes) + " bytes");
                } else if (const std::string seen = look ? look(request) : std::string(); !seen.empty()) {
                    failures.push_back(seen);
                }
            }
            call(unlock, {ox::TaggedValue::ofInt(number)});
            if ((!done || ++afterwards < 2 * kInFlight) && queue()) {
                ++inFlight;
            }
        }
    }

    Component driverData;
    std::string used = "Base";
    const std::string wide = file("wide");
    const std::string small = file("small");
};

class LoadsBesideStream : public SettingsBesideStream, public ::testing::WithParamInterface<bool> {};

// Without a derived setting the load rebuilds only the names by which the request controls choose a setting; with
// one, it deletes and rebuilds the setting in use, while requests prepared from it are still being captured.
TEST_P(LoadsBesideStream, TakeTurnsWithTheRequests) {
    if (GetParam()) {
        useDerivedSetting();
    }
    storeBothWindows();
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        const std::vector<int> answers =
            beside([&](int load) { return settings("LoadSettings@isii", load % 2 == 0 ? wide : small); },
                   {sizeOf(kWide), sizeOf(kSmall)});
        EXPECT_EQ(answers, std::vector<int>(kCalls, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, LoadsBesideStream, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "DerivedSettingInUse" : "BaseAlone");
                         });

TEST_F(SettingsBesideStream, SavesLeaveTheStreamAsItWas) {
    useDerivedSetting();
    choose(kSmall);
    const std::vector<int> answers =
        beside([&](int save) { return settings("SaveSettings@isii", save % 2 == 0 ? wide : small); }, {sizeOf(kSmall)});
    EXPECT_EQ(answers, std::vector<int>(kCalls, 0));
    // Each file holds the setting that was saved, with the derived one.
    choose(kWide);
    for (const std::string& name : {wide, small}) {
        ASSERT_EQ(settings("LoadSettings@isii", name), 0) << name;
        EXPECT_EQ(at(driverData, "ImagingSubsystem/Setting/A/Camera/Aoi/W").readInt(), kSmall.w) << name;
        EXPECT_EQ(at(driverData, "ImagingSubsystem/ImageRequestCtrl/Base/Setting").valueText(), "A") << name;
    }
}

// A save on one application thread while another loads a stored hierarchy, which deletes the derived setting, makes
// it anew and loads its values one after the other: each save stores the settings as they were before a load or as it
// left them, whole.
TEST_F(SettingsBesideStream, SavesTakeTurnsWithLoads) {
    constexpr int kSaves = 2 * kCalls;
    useDerivedSetting();
    storeBothWindows();
    std::vector<int> loads;
    std::vector<int> saves;
    std::thread loading([&] {
        for (int load = 0; load < kSaves; ++load) {
            loads.push_back(settings("LoadSettings@isii", load % 2 == 0 ? wide : small));
        }
    });
    for (int save = 0; save < kSaves; ++save) {
        saves.push_back(settings("SaveSettings@isii", file("saved" + std::to_string(save))));
    }
    loading.join();
    EXPECT_EQ(loads, std::vector<int>(kSaves, 0));
    EXPECT_EQ(saves, std::vector<int>(kSaves, 0));
    // Each file holds one of the two windows, with the derived setting that it belongs to.
    for (int save = 0; save < kSaves && !HasFailure(); ++save) {
        ASSERT_EQ(settings("LoadSettings@isii", file("saved" + std::to_string(save))), 0) << save;
        const Component aoi = at(driverData, "ImagingSubsystem/Setting/A/Camera/Aoi");
        const Window window{static_cast<int>(at(aoi, "X").readInt()), static_cast<int>(at(aoi, "Y").readInt()),
                            static_cast<int>(at(aoi, "W").readInt()), static_cast<int>(at(aoi, "H").readInt())};
        const auto is = [&](const Window& other) {
            return window.x == other.x && window.y == other.y && window.w == other.w && window.h == other.h;
        };
        EXPECT_TRUE(is(kWide) || is(kSmall))
            << save << ": " << window.w << "x" << window.h << " at " << window.x << "," << window.y;
        EXPECT_EQ(at(driverData, "ImagingSubsystem/ImageRequestCtrl/Base/Setting").valueText(), "A") << save;
    }
}

// A documentation file loads the templates one value after the other, and a setting that has not set a value of its
// own follows its template: the stream sees the windows of the files, never one half loaded.
TEST_F(SettingsBesideStream, DocFileLoadsTakeTurnsWithTheRequests) {
    std::optional<Component> hidden;
    for (const Component& root : Component().children()) {
        if (root.name() == kCamera + std::string("Invisible")) {
            hidden = root;
        }
    }
    ASSERT_TRUE(hidden.has_value());
    const Component aoi = at(*hidden, "Setting/Camera/Aoi");
    const auto docFile = [&](const char* method, const std::string& name) {
        return call(at(driverData, std::string("Methods/") + method), {ox::TaggedValue::ofText(name.c_str())});
    };
    for (const auto& [name, window] : {std::pair{wide, kWide}, std::pair{small, kSmall}}) {
        for (const auto& [entry, value] :
             {std::pair{"W", window.w}, std::pair{"H", window.h}, std::pair{"X", window.x}, std::pair{"Y", window.y}}) {
            ASSERT_EQ(at(aoi, entry).writeTexts({std::to_string(value)}), 0) << entry;
        }
        ASSERT_EQ(docFile("SaveDocFile@is", name), 0) << name;
    }
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        const std::vector<int> answers =
            beside([&](int load) { return docFile("LoadDocFile@is", load % 2 == 0 ? wide : small); },
                   {sizeOf(kWide), sizeOf(kSmall)});
        EXPECT_EQ(answers, std::vector<int>(kCalls, 0));
    }
}

// A grey camera's colour test pattern is a Bayer mosaic, which the driver turns into a colour picture. A request
// prepared from the derived setting may still wait for its transfer when a load deletes that setting and makes it
// anew: its picture is of the pattern that the camera was set to send, in colour all the same.
TEST_F(SettingsBesideStream, AColourTestPatternStaysInColourBesideLoads) {
    useDerivedSetting();
    ASSERT_EQ(at(driverData, "ImagingSubsystem/Setting/A/Camera/TestMode").writeTexts({"MovingColor"}), 0);
    storeBothWindows();
    // Somewhere in a colour picture the channels of a pixel differ.
    const Look inColour = [](const Component& request) {
        const std::string format = at(request, "Image/PixelFormat").valueText();
        const auto* pixels = static_cast<const std::uint8_t*>(at(request, "Image/Data").readPointer());
        const auto size = static_cast<std::size_t>(at(request, "Image/Size").readInt());
        for (std::size_t at = 0; format == "RGBx888Packed" && at + 3 < size; at += 4) {
            if (pixels[at] != pixels[at + 1] || pixels[at + 1] != pixels[at + 2]) {
                return std::string();
            }
        }
        return "a grey picture in " + format;
    };
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        const std::vector<int> answers =
            beside([&](int load) { return settings("LoadSettings@isii", load % 2 == 0 ? wide : small); },
                   {sizeOf(kWide), sizeOf(kSmall)}, inColour);
        EXPECT_EQ(answers, std::vector<int>(kCalls, 0));
    }
}

// The stored setting is imported on its own before the settings are touched; one that the import refuses leaves
// them as they are.
TEST_F(SettingsBesideStream, ARefusedImportLeavesTheStreamAsItWas) {
    useDerivedSetting();
    storeBothWindows();
    std::ifstream stored(small);
    const std::string content{std::istreambuf_iterator<char>(stored), {}};
    const std::string cut = file("cut");
    std::ofstream(cut, std::ios::trunc) << content.substr(0, content.size() / 2);
    const std::vector<int> answers = beside([&](int) { return settings("LoadSettings@isii", cut); }, {sizeOf(kSmall)});
    EXPECT_EQ(answers, std::vector<int>(kCalls, kMalformedFile));
}

}  // namespace
}  // namespace oxsphere::test
