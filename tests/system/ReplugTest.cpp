// A camera that goes away and comes back, by its cable, its power or the machine's sleep, captures again with the
// settings it had, through the same open driver.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/system/ModuleTesting.h"

namespace oxsphere::test {
namespace {

// Takes a simulated camera away and brings it back while its driver stays open, then compares a
// captured frame with the scene, pixel by pixel. The settings are written once, before the first
// capture, and the tests do not write them again, so a correct picture afterwards shows that the
// driver restored them. One test goes through the kinds of absence in turn; the other makes a
// different control transfer fail in each round. Both rely on the same capture check, which
// retries until a frame succeeds or its time is up.
constexpr int kSceneSize = 41;

struct Window {
    int x, y, w, h;
};

// A way for the camera to go and come back. When `happen` returns the camera must be on its way
// back, since the test then only settles and captures.
struct Absence {
    const char* name;
    std::function<void(ox::sim::Camera&)> happen;
};

const Absence kAbsences[] = {
    {"unplugged",
     [](ox::sim::Camera& camera) {
         camera.unplug();
         // Gives the module time to see the camera gone before it returns.
         ox::sim::settle();
         camera.plug();
     }},
    {"power-cycled", [](ox::sim::Camera& camera) { camera.powerCycle(); }},
    {"asleep",
     [](ox::sim::Camera&) {
         // Sleep concerns the whole simulated machine, so this case leaves its camera argument
         // unused.
         ox::sim::suspend();
         ox::sim::resume();
     }},
};

class Replug : public ModuleTest, public ::testing::WithParamInterface<std::uint16_t> {
protected:
    void SetUp() override {
        camera = &plug({.type = GetParam(), .serial = "KS000401"});
        for (int i = 0; i < kSceneSize * kSceneSize; ++i) {
            // Neighbouring samples differ by 7 modulo 256, and samples one row apart by 41 * 7 =
            // 287, which is 31 modulo 256, so a window that is off by one pixel or row shows.
            scene.samples.push_back(static_cast<std::uint16_t>((i * 7) & 0xFF));
        }
        camera->setScene(scene);
        ASSERT_EQ(enumerate(), 1);
        driverData = open("KS000401");
        ASSERT_NE(driver, ox::kInvalidHandle);
        const Component setting = at(driverData, "ImagingSubsystem/Setting/Base");
        // Mono8 and Raw throughout keep one byte for each pixel, which lets the picture be
        // compared directly with the scene's samples.
        for (const auto& [path, value] :
             std::vector<std::pair<std::string, std::string>>{{"Camera/PixelFormat", "Mono8"},
                                                              {"ImageProcessing/ColorProcessing", "Raw"},
                                                              {"ImageDestination/PixelFormat", "Mono8"},
                                                              {"Camera/Aoi/W", std::to_string(window.w)},
                                                              {"Camera/Aoi/H", std::to_string(window.h)},
                                                              {"Camera/Aoi/X", std::to_string(window.x)},
                                                              {"Camera/Aoi/Y", std::to_string(window.y)}}) {
            ASSERT_EQ(at(setting, path).writeTexts({value}), 0) << path;
        }
    }

    // The first frame that arrives within a few seconds; the window's samples of the scene are expected.
    ::testing::AssertionResult capturesTheWindow() {
        // This limits when a new attempt may begin; the last one can still wait its own 5 seconds
        // for a frame.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int result = -1;
        while (std::chrono::steady_clock::now() < until) {
            result = call(at(driverData, "Methods/ImageRequestSingle@ii"), {ox::TaggedValue::ofInt(0)});
            // A request may be refused while the camera is not ready again, so this pauses briefly
            // and retries instead of failing.
            if (result < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            const int number = call(at(driverData, "Methods/ImageRequestWaitFor@iii"),
                                    {ox::TaggedValue::ofInt(5000), ox::TaggedValue::ofInt(0)});
            // A failed wait names no request, so there is nothing to read or unlock.
            if (number < 0) {
                result = number;
                continue;
            }
            const Component request = at(driverData, "ImagingSubsystem/Requests/Entry " + std::to_string(number));
            result = static_cast<int>(at(request, "Result").readInt());
            ::testing::AssertionResult verdict = ::testing::AssertionSuccess();
            // Only a request that ended with 0 has its picture judged. A wrong picture is returned
            // as a failure at once, whereas a failed request leads to another attempt.
            if (result == 0) {
                verdict = matches(request);
            }
            // The comparison reads the request's own image data, so the unlock has to follow it,
            // and it happens for failed requests too.
            call(at(driverData, "Methods/ImageRequestUnlock@ii"), {ox::TaggedValue::ofInt(number)});
            if (result == 0) {
                return verdict;
            }
        }
        return ::testing::AssertionFailure() << "no frame, last result " << result;
    }

    ::testing::AssertionResult matches(const Component& request) const {
        const int width = static_cast<int>(at(request, "Image/Width").readInt());
        const int height = static_cast<int>(at(request, "Image/Height").readInt());
        const int pitch = static_cast<int>(at(request, "Image/LinePitch").readInt());
        const auto* data = static_cast<const std::uint8_t*>(at(request, "Image/Data").readPointer());
        // Size and pointer come first because the loops below index the data by them.
        if (width != window.w || height != window.h || data == nullptr) {
            return ::testing::AssertionFailure() << "an image of " << width << "x" << height;
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The scene repeats beyond its edges, as the window is wider than it. Pixel 0,0 is
                // sample 22 * 41 + 34 = 936 with the value 152; at x = 7 the column wraps, 34 + 7
                // = 41 giving 0, so sample 902 with the value 170 is expected.
                const int expected =
                    scene.samples[((window.y + y) % kSceneSize) * kSceneSize + (window.x + x) % kSceneSize];
                // Rows are stepped by the reported pitch, which need not equal the width.
                if (data[y * pitch + x] != expected) {
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << " is " << int{data[y * pitch + x]} << ", not " << expected;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Owned by the fixture's list of cameras, which holds it by pointer, so this stays valid when
    // the list grows.
    ox::sim::Camera* camera = nullptr;
    ox::sim::Scene scene{.width = kSceneSize, .height = kSceneSize, .bits = 8};
    Window window{.x = 34, .y = 22, .w = 64, .h = 16};
    Component driverData;
};

TEST_P(Replug, ACameraThatCameBackCapturesWithItsSettings) {
    ASSERT_TRUE(capturesTheWindow()) << "before";
    // The absences follow one another on the same open driver, so each starts from what the one
    // before left.
    for (const Absence& absence : kAbsences) {
        absence.happen(*camera);
        ox::sim::settle();
        EXPECT_TRUE(capturesTheWindow()) << "once " << absence.name;
    }
}

// Each control transfer of the first request after a power cycle fails in turn, most of them while that request
// programs the camera: a programming broken off part way is done again by the next request, which must capture the
// window, rather than left as the camera kept it.
TEST_P(Replug, AProgrammingThatBrokeOffIsDoneAgain) {
    ASSERT_TRUE(capturesTheWindow()) << "before";
    camera->powerCycle();
    ox::sim::settle();
    // Logging starts after the power cycle has settled, so the count below covers the capture that
    // programs the camera anew.
    camera->startLog();
    ASSERT_TRUE(capturesTheWindow()) << "once power-cycled";
    const std::size_t written = camera->log(ox::sim::isKind(ox::sim::TransferKind::ControlOut)).size();
    for (std::uint64_t failed = 0; failed < written; ++failed) {
        // Each round needs its own power cycle, so that the request has the camera to program
        // again.
        camera->powerCycle();
        ox::sim::settle();
        camera->inject({.kind = ox::sim::FaultKind::Fail,
                        .only = ox::sim::isKind(ox::sim::TransferKind::ControlOut),
                        .after = failed});
        call(at(driverData, "Methods/ImageRequestSingle@ii"), {ox::TaggedValue::ofInt(0)});
        const int number = call(at(driverData, "Methods/ImageRequestWaitFor@iii"),
                                {ox::TaggedValue::ofInt(5000), ox::TaggedValue::ofInt(0)});
        // The request must come back even though a transfer failed. Its result is not checked,
        // because it may differ with the transfer that was hit.
        ASSERT_GE(number, 0);
        call(at(driverData, "Methods/ImageRequestUnlock@ii"), {ox::TaggedValue::ofInt(number)});
        // The fault has to be gone before the check, which is about the next request and not the
        // broken one.
        camera->clearFaults();
        EXPECT_TRUE(capturesTheWindow()) << "after control transfer " << failed << " of " << written << " failed";
    }
}

// A CMOS and a CCD camera.
INSTANTIATE_TEST_SUITE_P(Cameras, Replug, ::testing::Values(0x40BC, 0x0020),
                         [](const ::testing::TestParamInfo<std::uint16_t>& info) {
                             // GoogleTest needs a distinct name for each parameter, so a third
                             // camera type would need its own case here.
                             return info.param == 0x0020 ? std::string("Ccd") : std::string("Cmos");
                         });

}  // namespace
}  // namespace oxsphere::test
