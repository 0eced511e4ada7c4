/*
 * Checks the way from pixels to a gain factor: CAutoGain averages the grey values inside its area,
 * hands the mean to a velocity form controller and returns setpoint / (setpoint - u), where u is
 * the controller's output. CPidController is driven directly where only its state or its output
 * limit matters. The controller's state carries over from step to step, so tests that expect the
 * numbers of a first step begin with a controller at rest.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "driverbase/AutoGain.h"

namespace ox {
namespace {

// The image only points into the vector, so the vector must outlive it, and another call with the
// same vector can invalidate an earlier image. The pitch counts bytes: 8 pixels of 16 bits give
// 16.
GreyImage uniform16(std::vector<std::uint16_t>& pixels, std::uint32_t width, std::uint32_t height,
                    std::uint16_t value) {
    pixels.assign(std::size_t{width} * height, value);
    return {reinterpret_cast<const std::uint8_t*>(pixels.data()),
            static_cast<int>(width * 2),
            width,
            height,
            ibpfMono16,
            2};
}

CAutoGain fastController(double setpoint) {
    CAutoGain control;
    control.SetGain(1.0);
    control.SetIntegralTime(850.0);
    control.SetDerivativeTime(0.0);
    control.SetSetpoint(setpoint);
    return control;
}

TEST(PidController, OneStepFromRestFollowsTheVelocityForm) {
    std::vector<std::uint16_t> pixels;
    CAutoGain control = fastController(2048.0);
    EXPECT_DOUBLE_EQ(control.GetSampleTime(), 0.05);
    control.SetAOI(0, 0, 8, 8);
    // q0 = Kp + T / (2 Ti): the gain is added, not multiplied.
    const double u = (1.0 + 0.05 / 1700.0) * 1024.0;
    // The error is 2048 - 1024 = 1024, so u is about 1024.03 and the factor about 2.00006: an
    // image at half the wanted grey value asks for roughly twice the gain.
    EXPECT_DOUBLE_EQ(control.Calculate(uniform16(pixels, 8, 8, 1024)), 2048.0 / (2048.0 - u));
}

TEST(PidController, TheOutputStaysBelowTheSetpoint) {
    CPidController pid;
    pid.SetGain(1.0);
    pid.SetSetpoint(100.0);
    double u = 0.0;
    for (int i = 0; i < 5; ++i) {
        u = pid.Update(0.0);
    }
    // If u reached the setpoint, setpoint / (setpoint - u) would divide by zero. Stopping at 99.99
    // bounds the factor at 100 / 0.01 = 10000.
    EXPECT_DOUBLE_EQ(u, 100.0 - 0.01);
}

TEST(PidController, OnlyAChangedParameterClearsTheState) {
    CPidController pid;
    pid.SetGain(1.0);
    pid.SetSetpoint(100.0);
    const double first = pid.Update(90.0);
    pid.SetGain(1.0);
    pid.SetIntegralTime(0.0);  // ignored
    EXPECT_DOUBLE_EQ(pid.GetIntegralTime(), 100.0);
    const double second = pid.Update(90.0);
    EXPECT_GT(second, first);  // the integral part keeps adding

    // A new value discards what the two earlier steps accumulated, so the next step must equal the
    // first one of a fresh controller with the same parameters.
    pid.SetDerivativeTime(1.0);
    CPidController fresh;
    fresh.SetGain(1.0);
    fresh.SetDerivativeTime(1.0);
    fresh.SetSetpoint(100.0);
    EXPECT_DOUBLE_EQ(pid.Update(90.0), fresh.Update(90.0));
}

// An area keeps its size and moves back when it sticks out: 1000 + 400 exceeds 1280, so x becomes
// 880. Only a size larger than the image is cut, as 2000 is to 1280. Calculate stores the fitted
// area, which is why GetAOI is read after it.
TEST(AutoGainAoi, AnAreaIsFittedIntoTheImage) {
    const struct {
        AutoControlAoi given;
        AutoControlAoi fitted;
    } kCases[] = {
        {{0, 0, 2000, 10}, {0, 0, 1280, 10}},
        {{1000, 0, 400, 10}, {880, 0, 400, 10}},
        {{10, 20, 100, 30}, {10, 20, 100, 30}},
        {{0, 200, 10, 100}, {0, 24, 10, 100}},
    };
    std::vector<std::uint16_t> pixels;
    const GreyImage image = uniform16(pixels, 1280, 124, 1);
    for (const auto& each : kCases) {
        CAutoGain control = fastController(10.0);
        control.SetAOI(each.given.x, each.given.y, each.given.width, each.given.height);
        control.Calculate(image);
        EXPECT_EQ(control.GetAOI().x, each.fitted.x);
        EXPECT_EQ(control.GetAOI().y, each.fitted.y);
        EXPECT_EQ(control.GetAOI().width, each.fitted.width);
        EXPECT_EQ(control.GetAOI().height, each.fitted.height);
    }
}

TEST(AutoGainMean, OnlyTheAreaCounts) {
    // 4 x 2 Mono8 with a pitch of 6: the area (1, 0, 2, 2) holds 10, 20, 30, 40.
    const std::uint8_t bytes[] = {99, 10, 20, 99, 0, 0, 99, 30, 40, 99, 0, 0};
    const GreyImage image{bytes, 6, 4, 2, ibpfMono8, 1};
    EXPECT_DOUBLE_EQ(CAutoGain::MeanGrey(image, {1, 0, 2, 2}), 25.0);
}

TEST(AutoGainMean, PackedTwelveBitPixelsAreReadByTheirFormat) {
    // The pixels 0xABC and 0x123 in both packings.
    const std::uint8_t v1[] = {0xAB, 0xC1, 0x23};
    const std::uint8_t v2[] = {0xAB, 0xC3, 0x12};
    const double expected = (0xABC + 0x123) / 2.0;
    // Two pixels share three bytes although the last field says 2, so stepping by that field would
    // read the wrong bits. The mean is (2748 + 291) / 2 = 1519.5.
    EXPECT_DOUBLE_EQ(CAutoGain::MeanGrey({v1, 3, 2, 1, ibpfMono12Packed_V1, 2}, {0, 0, 2, 1}), expected);
    EXPECT_DOUBLE_EQ(CAutoGain::MeanGrey({v2, 3, 2, 1, ibpfMono12Packed_V2, 2}, {0, 0, 2, 1}), expected);
}

TEST(AutoGainMean, ImagesThatCannotBeMeasuredLeaveTheControllerAlone) {
    CAutoGain control = fastController(100.0);
    control.SetAOI(0, 0, 4, 4);
    std::vector<std::uint8_t> rgb(4 * 4 * 3, 0);
    // A factor of 1 leaves the gain as it is, for a format without grey values as well as for an
    // image of no size.
    EXPECT_DOUBLE_EQ(control.Calculate(GreyImage{rgb.data(), 12, 4, 4, ibpfRGB888Packed, 3}), 1.0);
    EXPECT_DOUBLE_EQ(control.Calculate(GreyImage{rgb.data(), 12, 0, 0, ibpfMono8, 1}), 1.0);
    // The controller has not moved: a first real step sees the state of rest.
    std::vector<std::uint16_t> pixels;
    control.SetAOI(0, 0, 4, 4);
    EXPECT_DOUBLE_EQ(control.Calculate(uniform16(pixels, 4, 4, 50)), 100.0 / (100.0 - (1.0 + 0.05 / 1700.0) * 50.0));
}

TEST(AutoGainCalls, TheCounterStartsAtZero) {
    CAutoGain control;
    EXPECT_EQ(control.NextCall(), 0u);
    EXPECT_EQ(control.NextCall(), 1u);
}

}  // namespace
}  // namespace ox
