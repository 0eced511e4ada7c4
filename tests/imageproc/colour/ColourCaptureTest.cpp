/*
 * Captures through a whole driver with a simulated colour camera and looks at the colours and
 * formats that reach the request. The scene is given as mosaic samples, so the expected colour
 * appears only if the demosaic, the white balance and the output conversion agree on the order of
 * the colours. The white balance test needs two captures, one to measure and one to see the gains
 * at work.
 */
#include <gtest/gtest.h>

#include "imageproc/stages/Stages.h"
#include "tests/camera/driver/CameraTesting.h"

namespace ox::test {
namespace {

// A colour camera whose driver has the module's stages.
class ColourCamera : public testing::Test {
protected:
    ColourCamera() {
        // Releases the device before the second driver is built on it; that one is given the
        // module's stages through createStage.
        open.driver.reset();
        open.driver = std::make_unique<CKestrel>(open.device, KestrelFuncParts{}, &createStage);
    }

    // A scene of one colour, seen through the mosaic G R / B G.
    void showColour(int red, int green, int blue) {
        // The samples are one 2 x 2 tile of the mosaic in row order, hence green twice, at the
        // first and the last place.
        open.camera.setScene({.width = 2,
                              .height = 2,
                              .bits = 8,
                              .samples = {static_cast<std::uint16_t>(green), static_cast<std::uint16_t>(red),
                                          static_cast<std::uint16_t>(blue), static_cast<std::uint16_t>(green)}});
    }

    // Red, green and blue of a pixel well inside the image.
    std::array<int, 3> capturedColour() {
        const int number = open.capture();
        EXPECT_GE(number, 0);
        if (number < 0) {
            // Gives three zeros, which match none of the colours the tests expect.
            return {};
        }
        EXPECT_EQ(text(open.request(number), "Image/PixelFormat"), "BGR888Packed");
        const int width = find(open.request(number), "Image/Width").propReadI();
        const std::vector<std::uint8_t> pixels = open.pixels(number);
        // Row 10, column 10, with three bytes per pixel and rows that follow each other without
        // padding. BGR888Packed stores red first, so the three bytes are already in the order of
        // the result.
        const std::size_t middle = 3 * (static_cast<std::size_t>(width) * 10 + 10);
        std::array<int, 3> colour = {pixels.at(middle), pixels.at(middle + 1), pixels.at(middle + 2)};
        open.unlock(number);
        return colour;
    }

    OpenedCamera open{{.type = 0x40BD}};
};

TEST_F(ColourCamera, DeliversTheSceneInItsColours) {
    ASSERT_EQ(text(open.driver->GetInfoListHandle(), "Camera/SensorColorMode"), "BayerMosaic");
    set(open.base(), "ImageDestination/PixelFormat", std::string("BGR888Packed"));
    showColour(40, 80, 120);
    EXPECT_EQ(capturedColour(), (std::array<int, 3>{40, 80, 120}));
}

TEST_F(ColourCamera, CapturesEveryDestinationFormat) {
    showColour(40, 80, 120);
    const CCompAccess pixelFormat = find(open.base(), "ImageDestination/PixelFormat");
    // The names come from the property's own dictionary, so a format added there is tested without
    // a change here.
    for (const auto& [name, code] : dictionaryOf(pixelFormat)) {
        set(open.base(), "ImageDestination/PixelFormat", name);
        const int number = open.capture();
        ASSERT_GE(number, 0) << name;
        EXPECT_EQ(open.result(number), 0) << name;
        // Auto delivers the colour of the conversion, Raw the mosaic as it came.
        const std::string expected = name == "Auto" ? "RGBx888Packed" : name == "Raw" ? "Mono8" : name;
        EXPECT_EQ(text(open.request(number), "Image/PixelFormat"), expected) << code;
        open.unlock(number);
    }
}

TEST_F(ColourCamera, OneShotWhiteBalanceRemovesAColourCast) {
    set(open.base(), "ImageDestination/PixelFormat", std::string("BGR888Packed"));
    // A grey surface under tinted light: with green as the brightest, red needs 100 / 50 = 2 and
    // blue 100 / 25 = 4.
    showColour(50, 100, 25);
    set(open.base(), "ImageProcessing/WhiteBalanceCalibration", std::string("Calibrate Next Frame"));
    // This capture serves the measurement, so its colour is ignored. The mode then falls back to
    // Off by itself.
    capturedColour();
    EXPECT_EQ(text(open.base(), "ImageProcessing/WhiteBalanceCalibration"), "Off");
    EXPECT_EQ(text(open.base(), "ImageProcessing/WhiteBalanceSettings-1/WBResult"), "OK");
    // The second capture uses the measured gains: 50 x 2, 100 x 1 and 25 x 4 are all 100.
    EXPECT_EQ(capturedColour(), (std::array<int, 3>{100, 100, 100}));
}

}  // namespace
}  // namespace ox::test
