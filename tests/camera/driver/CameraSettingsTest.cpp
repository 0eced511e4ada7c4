// The "Camera" list of a setting: what the change handler shows and hides, and what a request takes from it.
#include <gtest/gtest.h>

#include "tests/camera/driver/CameraTesting.h"

namespace ox::test {
namespace {

// Each test gets its own opened camera, so a changed setting does not carry over into the next
// test.
class CameraSettings : public testing::Test {
protected:
    CCompAccess entry(const std::string& name) const { return find(camera, name); }
    bool hidden(const std::string& name) const { return entry(name).isHidden(); }

    OpenedCamera open;
    // Must stay declared after `open`: members are initialised in order of declaration, and this
    // one reads the base setting of the opened driver.
    CCompAccess camera = find(open.base(), "Camera");
};

TEST_F(CameraSettings, ANewSettingStartsFromTheDefaults) {
    // The defaults are read from a second setting derived from "Base", not from the base setting
    // that the fixture works on.
    const CCompAccess other = find(open.driver->createSettingFromBase("Other", "Base"), "Camera");
    EXPECT_EQ(find(other, "Gain_dB").propReadF(), 0.0);
    EXPECT_EQ(find(other, "Offset_pc").propReadF(), 0.0);
    EXPECT_EQ(text(other, "OffsetAutoCalibration"), "On");
    EXPECT_EQ(text(other, "TriggerMode"), "Continuous");
    EXPECT_EQ(find(other, "Framerate_Hz").propReadF(), 50.0);
    EXPECT_EQ(find(other, "ImageRequestTimeout_ms").propReadI(), 2000);
    EXPECT_EQ(find(other, "!DigitalGain").valCount(), 5);
    EXPECT_EQ(find(other, "!SensorSpeedTiming").valCount(), 16);
}

TEST_F(CameraSettings, TheTriggerModeDecidesWhatIsShown) {
    set(camera, "TriggerMode", std::string("OnLowLevel"));
    EXPECT_FALSE(hidden("TriggerSource"));
    EXPECT_TRUE(hidden("ExposeMode"));
    EXPECT_TRUE(hidden("Framerate_Hz"));
    EXPECT_FALSE(hidden("FrameDelay_us"));

    set(camera, "TriggerMode", std::string("FramerateControlled"));
    EXPECT_FALSE(hidden("Framerate_Hz"));
    EXPECT_TRUE(hidden("TriggerSource"));
    EXPECT_TRUE(hidden("FrameDelay_us"));
    EXPECT_TRUE(hidden("LineDelay_clk"));

    set(camera, "TriggerMode", std::string("Continuous"));
    EXPECT_FALSE(hidden("ExposeMode"));
    EXPECT_TRUE(hidden("TriggerSource"));
    // The frame rate has gone from hidden to shown and back by now, so a handler that only ever
    // hides or only ever shows would fail.
    EXPECT_TRUE(hidden("Framerate_Hz"));
}

TEST_F(CameraSettings, TheOffsetCalibrationDecidesWhichOffsetsAreShown) {
    set(camera, "OffsetAutoCalibration", 1);
    EXPECT_TRUE(hidden("Offset_pc"));
    EXPECT_TRUE(hidden("OffsetCorrection_pc"));
    EXPECT_FALSE(hidden("OffsetAutoBlackLevel"));
    EXPECT_FALSE(hidden("OffsetAutoBlackSpeed"));

    set(camera, "OffsetAutoCalibration", 0);
    EXPECT_FALSE(hidden("Offset_pc"));
    // This sensor has no per-channel corrections to offer.
    EXPECT_TRUE(hidden("OffsetCorrection_pc"));
    EXPECT_TRUE(hidden("OffsetAutoBlackLevel"));
}

TEST_F(CameraSettings, AutomaticControlsHideWhatTheyControl) {
    set(camera, "AutoExposeControl", 1);
    EXPECT_TRUE(hidden("Expose_us"));
    // The two controls are independent: automatic exposure leaves the gain visible, and below, the
    // exposure returns while the gain control is still on.
    EXPECT_FALSE(hidden("Gain_dB"));
    set(camera, "AutoGainControl", 1);
    EXPECT_TRUE(hidden("Gain_dB"));
    set(camera, "AutoExposeControl", 0);
    EXPECT_FALSE(hidden("Expose_us"));
}

// A linear sweep takes 21 steps from start to stop and begins again.
TEST_F(CameraSettings, AnExposureSweepStepsOnWithEveryRequest) {
    set(camera, "ExposeSweepMode", std::string("Linear"));
    set(camera, "ExposeSweepStart_us", 100);
    set(camera, "ExposeSweepStop_us", 100000);
    set(camera, "ExposeSweepSteps", 20);
    // The capture moves to the next step first and exposes with that one. One step is (100000 -
    // 100) / 20 = 4995 us, so going from step 0 to 1 gives 100 + 4995 = 5095 us. After step 20 the
    // sweep returns to step 0 and 100 us.
    const struct {
        int current;
        int next;
        int expose_us;
    } kSteps[] = {{0, 1, 5095}, {19, 20, 100000}, {20, 0, 100}};
    for (const auto& step : kSteps) {
        set(camera, "ExposeSweepCurrentStep", step.current);
        const int number = open.capture();
        ASSERT_GE(number, 0);
        // Both values are read from the setting, not from the request: the sweep keeps its
        // position and its exposure there between captures.
        EXPECT_EQ(entry("ExposeSweepCurrentStep").propReadI(), step.next);
        EXPECT_EQ(entry("Expose_us").propReadI(), step.expose_us);
        open.unlock(number);
    }
}

TEST_F(CameraSettings, ALogarithmicSweepMultipliesTheExposureByOneFactorAtEveryStep) {
    set(camera, "ExposeSweepMode", std::string("Log"));
    set(camera, "ExposeSweepStart_us", 100);
    set(camera, "ExposeSweepStop_us", 100000);
    set(camera, "ExposeSweepSteps", 3);
    // Three steps from 100 us to 100000 us: ten times more each.
    const struct {
        int current;
        int next;
        int expose_us;
    } kSteps[] = {{0, 1, 1000}, {1, 2, 10000}, {2, 3, 100000}, {3, 0, 100}};
    // Three steps make four exposures, as step 0 is the start value itself; the capture after step
    // 3 wraps to 100 us. Every row sets its own current step, so it does not depend on the row
    // before.
    for (const auto& step : kSteps) {
        set(camera, "ExposeSweepCurrentStep", step.current);
        const int number = open.capture();
        ASSERT_GE(number, 0);
        EXPECT_EQ(entry("ExposeSweepCurrentStep").propReadI(), step.next);
        // The comparison is exact, so an exposure worked out in floating point must still arrive
        // as 1000 and not 999.
        EXPECT_EQ(entry("Expose_us").propReadI(), step.expose_us);
        open.unlock(number);
    }
}

}  // namespace
}  // namespace ox::test
