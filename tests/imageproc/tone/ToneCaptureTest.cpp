#include <gtest/gtest.h>

#include <cmath>

#include "imageproc/stages/Stages.h"
#include "tests/camera/driver/CameraTesting.h"

namespace ox::test {
namespace {

// A colour camera with the module's stages, delivering BGR888Packed pictures of a scene of one colour.
class ToneCapture : public testing::Test {
protected:
    ToneCapture() {
        open.driver.reset();
        open.driver = std::make_unique<CKestrel>(open.device, KestrelFuncParts{}, &createStage);
        set(open.base(), "ImageDestination/PixelFormat", std::string("BGR888Packed"));
        // Seen through the mosaic G R / B G.
        open.camera.setScene({.width = 2, .height = 2, .bits = 8, .samples = {80, 40, 120, 80}});
    }

    // Red, green and blue of a pixel well inside the picture, taken with the setting of that name.
    std::array<int, 3> capturedColour(const std::string& setting = "Base") {
        const CCompAccess control = open.driver->GetLists().requestControls.child(0).compFirstChild();
        control[RequestControlEntry::Setting].propWriteI(
            static_cast<int>(open.driver->GetLists().settings.findChild(setting).hObj()));
        const int number = open.capture();
        EXPECT_GE(number, 0);
        if (number < 0) {
            return {};
        }
        EXPECT_EQ(open.result(number), 0);
        const int width = find(open.request(number), "Image/Width").propReadI();
        const std::vector<std::uint8_t> pixels = open.pixels(number);
        const std::size_t middle = 3 * (static_cast<std::size_t>(width) * 10 + 10);
        std::array<int, 3> colour = {pixels.at(middle), pixels.at(middle + 1), pixels.at(middle + 2)};
        open.unlock(number);
        return colour;
    }

    CCompAccess setting(const std::string& name) const { return open.driver->GetLists().settings.findChild(name); }

    OpenedCamera open{{.type = 0x40BD}};
};

TEST_F(ToneCapture, EachStageChangesThePicture) {
    ASSERT_EQ(capturedColour(), (std::array<int, 3>{40, 80, 120}));

    // Gain on the mosaic's red.
    set(open.base(), "ImageProcessing/GainOffsetKnee/GainOffsetKneeEnable", std::string("On"));
    set(open.base(), "ImageProcessing/GainOffsetKnee/GainOffsetKneeChannels/Channel-0/Gain", 2.0);
    EXPECT_EQ(capturedColour(), (std::array<int, 3>{80, 80, 120}));
    set(open.base(), "ImageProcessing/GainOffsetKnee/GainOffsetKneeEnable", std::string("Off"));

    // Red takes the blue's value.
    set(open.base(), "ImageProcessing/ColorTwist/ColorTwistEnable", std::string("On"));
    set(open.base(), "ImageProcessing/ColorTwist/ColorTwistRow0", 0.0, 0);
    set(open.base(), "ImageProcessing/ColorTwist/ColorTwistRow0", 1.0, 2);
    EXPECT_EQ(capturedColour(), (std::array<int, 3>{120, 80, 120}));
    set(open.base(), "ImageProcessing/ColorTwist/ColorTwistEnable", std::string("Off"));

    // The fixed curve lifts every channel.
    set(open.base(), "ImageProcessing/!Gamma/!GammaEnable", std::string("On"));
    const auto curve = [](int v) {
        const double x = v / 255.0;
        return static_cast<int>(std::floor((1.099 * std::pow(x, 0.45) - 0.099) * 255 + 0.5));
    };
    EXPECT_EQ(capturedColour(), (std::array<int, 3>{curve(40), curve(80), curve(120)}));
    set(open.base(), "ImageProcessing/!Gamma/!GammaEnable", std::string("Off"));

    // LUT-1 acts on red: 255 * sqrt(40 / 255) = 100.99.
    set(open.base(), "ImageProcessing/LUTOperations/LUTEnable", std::string("On"));
    set(open.base(), "ImageProcessing/LUTOperations/LUTs/LUT-1/Gamma", 2.0);
    EXPECT_EQ(capturedColour(), (std::array<int, 3>{100, 80, 120}));
}

TEST_F(ToneCapture, TwoSettingsInTurnKeepTheirOwnProcessing) {
    open.driver->createSettingFromBase("Other", "Base");
    for (const auto& [name, gamma] : {std::pair<std::string, double>{"Base", 2.0}, {"Other", 0.5}}) {
        set(setting(name), "ImageProcessing/LUTOperations/LUTEnable", std::string("On"));
        set(setting(name), "ImageProcessing/LUTOperations/LUTs/LUT-1/Gamma", gamma);
    }
    set(setting("Other"), "ImageProcessing/ColorTwist/ColorTwistEnable", std::string("On"));
    set(setting("Other"), "ImageProcessing/ColorTwist/ColorTwistRow2", 0.5, 2);
    // Red through the square root or the square, blue halved in "Other" only.
    EXPECT_EQ(capturedColour("Base"), (std::array<int, 3>{100, 80, 120}));
    EXPECT_EQ(capturedColour("Other"), (std::array<int, 3>{6, 80, 60}));
    EXPECT_EQ(capturedColour("Base"), (std::array<int, 3>{100, 80, 120}));
    EXPECT_EQ(capturedColour("Other"), (std::array<int, 3>{6, 80, 60}));
}

// A grey camera with a table of its own, which maps its 10 bits to the 8 delivered.
TEST(ToneCaptureInTheCamera, TheCameraAppliesTheStagesGammaTable) {
    OpenedCamera open({.type = 0x40BC}, StageFactory(&createStage));
    open.camera.setScene({.width = 4, .height = 1, .bits = 8, .samples = {0, 10, 100, 200}});
    set(open.base(), "ImageProcessing/LUTOperations/LUTEnable", std::string("On"));
    set(open.base(), "ImageProcessing/LUTOperations/LUTImplementation", std::string("Hardware"));
    EXPECT_EQ(text(open.base(), "ImageProcessing/LUTOperations/LUTMappingHardware"), "10To8");
    set(open.base(), "ImageProcessing/LUTOperations/LUTs/LUT-0/Gamma", 2.0);
    const int number = open.capture();
    ASSERT_GE(number, 0);
    ASSERT_EQ(open.result(number), 0);
    // 255 * sqrt(4 s / 1023), truncated, for the scene's samples s seen at 10 bits.
    const std::vector<std::uint8_t> pixels = open.pixels(number);
    EXPECT_EQ(std::vector<int>(pixels.begin(), pixels.begin() + 4), (std::vector<int>{0, 50, 159, 225}));
    open.unlock(number);
}

}  // namespace
}  // namespace ox::test
