/*
 * Runs a simulated camera with automatic exposure on, starting from 5000 us, and judges only the
 * last image of the run. Each loop captures, checks the result, takes the mean of the image centre
 * and then unlocks the request, so that the pixels are read while the request is still held. The
 * mean must end within 5 % of the target grey value read from the setting; the first test allows
 * 60 images for that, the chip's own control three.
 */
#include <gtest/gtest.h>

#include "tests/camera/driver/CameraTesting.h"

namespace ox::test {
namespace {

// The mean of the central 64 x 64 pixels, where the chart has its grey patch.
double centreMean(OpenedCamera& open, int number) {
    const CCompAccess request = open.request(number);
    const int width = find(request, "Image/Width").propReadI();
    const int height = find(request, "Image/Height").propReadI();
    const int pitch = find(request, "Image/LinePitch").propReadI();
    const auto* data = static_cast<const std::uint8_t*>(find(request, "Image/Data").propReadP());
    double sum = 0;
    // At 752 x 480 this covers rows 208 to 271 and columns 344 to 407. It needs an image of at
    // least 64 x 64 with one byte per pixel.
    for (int y = height / 2 - 32; y < height / 2 + 32; ++y) {
        for (int x = width / 2 - 32; x < width / 2 + 32; ++x) {
            sum += data[static_cast<std::ptrdiff_t>(y) * pitch + x];
        }
    }
    return sum / (64 * 64);
}

TEST(AutoControl, AutomaticExposureSettlesOnItsTarget) {
    OpenedCamera open;
    const CCompAccess camera = find(open.base(), "Camera");
    set(camera, "Expose_us", 5000);
    set(camera, "AutoExposeControl", 1);
    const int target = find(camera, "AutoControlParameters/DesiredAverageGreyValue").propReadI();
    double mean = 0;
    for (int i = 0; i < 60; ++i) {
        const int number = open.capture();
        ASSERT_GE(number, 0);
        ASSERT_EQ(open.result(number), 0);
        mean = centreMean(open, number);
        open.unlock(number);
    }
    EXPECT_NEAR(mean, target, 0.05 * target);
}

// With the control handed to the chip, the chip settles the exposure and the request reports the exposure the
// chip chose.
TEST(AutoControl, TheChipsOwnControlSettlesTooAndIsReported) {
    OpenedCamera open;
    const CCompAccess camera = find(open.base(), "Camera");
    set(camera, "Expose_us", 5000);
    set(camera, "AutoControlMode", std::string("DeviceSpecific"));
    set(camera, "AutoExposeControl", 1);
    const int target = find(camera, "AutoControlParameters/DesiredAverageGreyValue").propReadI();
    double mean = 0;
    int expose = 0;
    for (int i = 0; i < 3; ++i) {
        const int number = open.capture();
        ASSERT_GE(number, 0);
        ASSERT_EQ(open.result(number), 0);
        mean = centreMean(open, number);
        expose = find(open.request(number), "Info/ExposeTime_us").propReadI();
        open.unlock(number);
    }
    EXPECT_NEAR(mean, target, 0.05 * target);
    // The run starts at 5000 us, so a request that merely repeated the starting value would fail
    // here.
    EXPECT_GT(expose, 5000);
}

}  // namespace
}  // namespace ox::test
