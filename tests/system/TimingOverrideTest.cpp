// The expert timing values of a CCD camera rewrite its timing program: the first !SensorSpeedTiming value switches
// the override on, even with !SensorUserPars off, and 0 gives the window back, also after a power cycle.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/system/ModuleTesting.h"

namespace oxsphere::test {
namespace {

constexpr int kSceneSize = 61;

class TimingOverride : public ModuleTest {
protected:
    void SetUp() override {
        camera = &plug({.type = 0x0020, .serial = "KS000501"});
        for (int i = 0; i < kSceneSize * kSceneSize; ++i) {
            // Neighbours in a row differ by 7 and neighbours in a column by 171, both modulo 256,
            // so a window shifted by a single pixel can't match the expected one.
            scene.samples.push_back(static_cast<std::uint16_t>((i * 7) & 0xFF));
        }
        camera->setScene(scene);
        ASSERT_EQ(enumerate(), 1);
        driverData = open("KS000501");
        ASSERT_NE(driver, ox::kInvalidHandle);
        setting = at(driverData, "ImagingSubsystem/Setting/Base");
        for (const auto& [path, value] :
             std::vector<std::pair<std::string, std::string>>{{"Camera/PixelFormat", "Mono8"},
                                                              {"ImageProcessing/ColorProcessing", "Raw"},
                                                              {"ImageDestination/PixelFormat", "Mono8"},
                                                              {"Camera/!SensorUserPars", "Off"},
                                                              {"Camera/Aoi/W", "24"},
                                                              {"Camera/Aoi/H", "46"},
                                                              {"Camera/Aoi/X", "482"},
                                                              {"Camera/Aoi/Y", "208"}}) {
            // The pairs are written in the order listed, the window's size before its position.
            // Raw processing and Mono8 on both sides let picture bytes be compared one to one with
            // scene samples.
            ASSERT_EQ(at(setting, path).writeTexts({value}), 0) << path;
        }
    }

    // The first value selects the blocks of the program; the others replace their fields.
    void setTiming(const std::string& first) {
        // All sixteen values are written each time and fifteen of them stay the same, so going
        // from "2489" to "0" changes the first value alone.
        std::vector<std::string> values = {first, "868", "1337", "-10", "-7",   "49",  "419", "2",
                                           "190", "-7",  "936",  "654", "4882", "219", "-10", "3"};
        ASSERT_EQ(at(setting, "Camera/!SensorSpeedTiming").writeTexts(values), 0);
    }

    // One frame, compared with the scene's window; nullopt when none arrived.
    std::optional<bool> capturesTheWindow() {
        if (call(at(driverData, "Methods/ImageRequestSingle@ii"), {ox::TaggedValue::ofInt(0)}) < 0) {
            return std::nullopt;
        }
        const int number = call(at(driverData, "Methods/ImageRequestWaitFor@iii"),
                                {ox::TaggedValue::ofInt(5000), ox::TaggedValue::ofInt(0)});
        if (number < 0) {
            return std::nullopt;
        }
        const Component request = at(driverData, "ImagingSubsystem/Requests/Entry " + std::to_string(number));
        // Stays empty when the request ended with an error, which keeps a failed frame apart from
        // a frame that shows another picture.
        std::optional<bool> seen;
        if (at(request, "Result").readInt() == 0) {
            // A wrong size makes this false and the loops below then don't run, so no pixel is
            // read from a picture smaller than expected.
            seen = at(request, "Image/Width").readInt() == 24 && at(request, "Image/Height").readInt() == 46;
            const int pitch = static_cast<int>(at(request, "Image/LinePitch").readInt());
            const auto* data = static_cast<const std::uint8_t*>(at(request, "Image/Data").readPointer());
            // The expected scene repeats every 61 pixels in both directions. The window's first
            // pixel, column 482 of row 208, is scene column 55 of row 25: sample 1580 with the
            // value 52. From x = 6 on, the scene columns start again at 0.
            for (int y = 0; y < 46 && *seen; ++y) {
                for (int x = 0; x < 24 && *seen; ++x) {
                    *seen = data[y * pitch + x] ==
                            scene.samples[((208 + y) % kSceneSize) * kSceneSize + (482 + x) % kSceneSize];
                }
            }
        }
        // Unlocking comes last because the pixels are read through a pointer taken from the
        // request. A request that ended with an error is unlocked too.
        call(at(driverData, "Methods/ImageRequestUnlock@ii"), {ox::TaggedValue::ofInt(number)});
        return seen;
    }

    ox::sim::Camera* camera = nullptr;
    ox::sim::Scene scene{.width = kSceneSize, .height = kSceneSize, .bits = 8};
    Component driverData;
    Component setting;
};

TEST_F(TimingOverride, ChangesThePictureUntilItsFirstValueIsZero) {
    // An empty optional equals neither true nor false, so a missing frame fails these checks
    // whichever picture is expected.
    EXPECT_EQ(capturesTheWindow(), true);
    setTiming("2489");
    EXPECT_EQ(capturesTheWindow(), false);
    camera->powerCycle();
    ox::sim::settle();
    EXPECT_EQ(capturesTheWindow(), false) << "the camera forgets it, the setting does not";
    setTiming("0");
    EXPECT_EQ(capturesTheWindow(), true);
}

}  // namespace
}  // namespace oxsphere::test
