/*
 * Checks the automatic control of a camera in two stages. The first covers the property side:
 * where the features are created, how their limits follow the sensor's gain and exposure, and how
 * the values pass between property and control when a control is switched. The second feeds black
 * images to ApplyAutoControl and watches the exposure and gain that the device chooses. Both
 * stages share one scratch camera list, and a control has to be switched on through the change
 * handler before it starts from the property's value.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TestCamera.h"
#include "driverbase/CameraDeviceFuncObj.h"
#include "driverbase/image/ImageLayout.h"
#include "tests/support/PropertyTesting.h"

namespace ox::test {
namespace {

constexpr std::uint16_t kAutoControlList = 5;
constexpr std::uint16_t kModeIndex = 2;
constexpr std::uint16_t kExposeIndex = 3;
constexpr std::uint16_t kGainIndex = 4;

// A camera list with the sensor's gain and exposure, and the features of automatic control.
class AutoControlTest : public testing::Test {
protected:
    // The device gets the camera list before it creates its features, because it places them in
    // that list at the indexes passed here. The area template is filled first so that it is
    // complete when it is handed over.
    AutoControlTest() {
        const ListBuilder aoi = templates.addList(kAnyIndex, "Aoi");
        for (const char* name : {"X", "Y", "W", "H"}) {
            aoi.addInt(kAnyIndex, name).value(0);
        }
        gain = camera.addDouble(10, "Gain_dB").range(-3.0, 12.0, 0.5).value(3.0);
        expose = camera.addInt(11, "Expose_us").range(10, 1000000, 1).value(20000);
        device.SetCameraList(camera);
        device.CreateAutoControlParameters(kAutoControlList, kModeIndex, kGainIndex, kExposeIndex, aoi);
        parameters = camera.child(kAutoControlList);
    }

    CCompAccess parameter(AutoControlEntry entry) const { return parameters.child(entry); }

    // As the camera's change handler does it.
    void select(std::uint16_t index, int value) {
        // Writing the property alone hands nothing over; the handler does that. The two flags are
        // members of the fixture, so each call starts from the state that the previous one left.
        camera.child(index).propWriteI(value);
        device.OnAutoControlParameterChanged(camera, gain, gainAutomatic, expose, exposeAutomatic);
    }

    ScratchList templates;
    ScratchList camera;
    CCompAccess gain;
    CCompAccess expose;
    CCompAccess parameters;
    TestCamera device;
    bool gainAutomatic = false;
    bool exposeAutomatic = false;
};

TEST_F(AutoControlTest, TheFeaturesStandWhereTheCameraAskedAndStartOff) {
    EXPECT_EQ(camera.child(kModeIndex).name(), "AutoControlMode");
    EXPECT_EQ(camera.child(kGainIndex).name(), "AutoGainControl");
    EXPECT_EQ(camera.child(kExposeIndex).name(), "AutoExposeControl");
    EXPECT_EQ(parameters.name(), "AutoControlParameters");
    EXPECT_TRUE(parameters.isHidden());
    EXPECT_EQ(parameter(AutoControlEntry::Aoi).name(), "Aoi");
    EXPECT_TRUE(parameter(AutoControlEntry::Aoi).isHidden());
    EXPECT_EQ(parameter(AutoControlEntry::DesiredAverageGreyValue).propReadI(), 128);
    EXPECT_EQ(parameter(AutoControlEntry::ControllerSpeed).propReadFormatted(), "Fast");
    EXPECT_EQ(parameter(AutoControlEntry::ControllerDelay_Images).propReadI(), 1);
    EXPECT_DOUBLE_EQ(
        parameter(AutoControlEntry::ControllerParameter).child(ControllerParameterEntry::IntegralTime_ms).propReadF(),
        850.0);
    EXPECT_EQ(camera.child(kGainIndex).propReadFormatted(), "Off");
}

TEST_F(AutoControlTest, TheLimitsFollowTheSensor) {
    // The range of the gain limits is the sensor's own, -3 to 12, but the values start at 0 and
    // 12. The upper exposure limit starts at 20000 although it may be raised to 1000000.
    device.InitAutoControlDefaults(gain, expose);
    const CCompAccess gainLow = parameter(AutoControlEntry::GainLowerLimit_dB);
    const CCompAccess gainHigh = parameter(AutoControlEntry::GainUpperLimit_dB);
    EXPECT_DOUBLE_EQ(gainLow.propReadF(ValueIndex::Min), -3.0);
    EXPECT_DOUBLE_EQ(gainLow.propReadF(ValueIndex::Max), 12.0);
    EXPECT_DOUBLE_EQ(gainLow.propReadF(), 0.0);
    EXPECT_DOUBLE_EQ(gainHigh.propReadF(), 12.0);
    EXPECT_EQ(parameter(AutoControlEntry::ExposeUpperLimit_us).propReadI(), 20000);
    EXPECT_EQ(parameter(AutoControlEntry::ExposeUpperLimit_us).propMaxI(), 1000000);
}

// 0 dB is where the lower limit starts, unless the sensor cannot go that low.
TEST_F(AutoControlTest, TheLowerGainLimitStaysInsideTheSensorsRange) {
    DoubleBuilder(gain).min(1.5);
    device.InitAutoControlDefaults(gain, expose);
    EXPECT_DOUBLE_EQ(parameter(AutoControlEntry::GainLowerLimit_dB).propReadF(), 1.5);
}

TEST_F(AutoControlTest, CoarseExposureStepsKeepTheLowerLimitAtSevenHundredFifty) {
    const struct {
        int step;
        int minimum;
        int lowestLimit;
        int lowerLimit;
    } kCases[] = {
        {1, 10, 10, 10},
        {25, 100, 750, 750},
        {25, 1000, 750, 1000},
    };
    for (const auto& each : kCases) {
        // The same property is given new limits in each round, so the defaults must be computed
        // again. With a step of 25 the lowest limit is 750 whatever the sensor's minimum, and the
        // starting value is the larger of the two: 750 for a minimum of 100, 1000 for a minimum of
        // 1000.
        IntBuilder(expose).min(each.minimum).step(each.step);
        device.InitAutoControlDefaults(gain, expose);
        const CCompAccess lower = parameter(AutoControlEntry::ExposeLowerLimit_us);
        EXPECT_EQ(lower.propMinI(), each.lowestLimit) << each.step << " " << each.minimum;
        EXPECT_EQ(lower.propReadI(), each.lowerLimit) << each.step << " " << each.minimum;
    }
}

TEST_F(AutoControlTest, SwitchingGainControlHandsTheGainOverBothWays) {
    select(kGainIndex, 1);
    EXPECT_TRUE(gainAutomatic);
    EXPECT_FALSE(exposeAutomatic);
    EXPECT_DOUBLE_EQ(device.GetGain_dB(), 3.0);  // the control starts from the property
    EXPECT_FALSE(parameters.isHidden());

    // While the control is on, a value written to the property does not reach it. No image has
    // been processed, so the control still holds the 3.0 it started from, and that replaces the
    // 5.0.
    gain.propWriteF(5.0);
    select(kGainIndex, 0);
    EXPECT_FALSE(gainAutomatic);
    EXPECT_DOUBLE_EQ(gain.propReadF(), 3.0);  // the property gets what the control chose last
    EXPECT_TRUE(parameters.isHidden());
}

TEST_F(AutoControlTest, SwitchingExposureControlHandsTheExposureOverBothWays) {
    select(kExposeIndex, 1);
    EXPECT_TRUE(exposeAutomatic);
    EXPECT_EQ(device.GetExpose_us(), 20000);
    // The 500 is lost in the same way, because switching off writes back the 20000 that the
    // control took over.
    expose.propWriteI(500);
    select(kExposeIndex, 0);
    EXPECT_EQ(expose.propReadI(), 20000);
}

TEST_F(AutoControlTest, TheSelectorsShowWhatTheyNeed) {
    select(kGainIndex, 1);
    EXPECT_TRUE(parameter(AutoControlEntry::ControllerParameter).isHidden());
    EXPECT_TRUE(parameter(AutoControlEntry::Aoi).isHidden());
    EXPECT_FALSE(parameter(AutoControlEntry::ControllerDelay_Images).isHidden());

    parameter(AutoControlEntry::ControllerSpeed).propWriteS("User");
    parameter(AutoControlEntry::AoiMode).propWriteS("User");
    // The two selectors are entries of the parameter list, not of the camera list that select()
    // writes to, so the handler is called directly.
    device.OnAutoControlParameterChanged(camera, gain, gainAutomatic, expose, exposeAutomatic);
    EXPECT_FALSE(parameter(AutoControlEntry::ControllerParameter).isHidden());
    EXPECT_FALSE(parameter(AutoControlEntry::Aoi).isHidden());
}

TEST_F(AutoControlTest, DataObjectsAreThoseOfTheCamera) {
    CCameraDeviceFuncObj::CCameraDeviceData* data = device.GetCameraData(2);
    ASSERT_NE(data, nullptr);
    // A new data object holds -1 for the mode and the wanted grey value, which sets it apart from
    // one filled from a setting, where the mode can be 0.
    EXPECT_EQ(data->m_autoControlMode, -1);
    EXPECT_DOUBLE_EQ(data->m_autoControl.desiredGreyValue, -1.0);
    EXPECT_DOUBLE_EQ(data->m_autoControl.controller.controllerGain, 0.5);
    // Request number -2 has no data object, so a caller has to check for null.
    EXPECT_EQ(device.GetCameraData(-2), nullptr);
}

// A black image under full automatic control, with the sensor's exposure at 200 ms.
class AutoControlStepTest : public AutoControlTest {
protected:
    AutoControlStepTest() {
        IntBuilder(expose).max(1000000).value(200000);
        device.InitAutoControlDefaults(gain, expose);
        // InitAutoControlDefaults sets this limit itself, so raising it has to come afterwards.
        // Otherwise the exposure could not climb to 1000000.
        parameter(AutoControlEntry::ExposeUpperLimit_us).propWriteI(1000000);
        black.AttachBuffer(std::make_unique<CPoolBuffer>(0, false));
        black.Allocate(ibpfMono8, 16, 16);
        data.m_autoControl.desiredGreyValue = 128.0;
        data.m_autoControl.aoiMode = static_cast<std::uint32_t>(AoiMode::Full);
        data.m_autoControl.controllerDelay_Images = 1;
    }

    void step() { device.ApplyAutoControl({camera, &data, &black}, 1); }

    CImageLayout2D black{ibpfMono8};
    CCameraDeviceFuncObj::CCameraDeviceData data;
};

TEST_F(AutoControlStepTest, ADarkImageDrivesALongExposureToItsUpperLimit) {
    select(kExposeIndex, 1);
    step();  // asks for a factor of 128 / 0.01, far beyond what an int exposure can hold
    // 200000 times 12800 is 2560000000, more than the 2147483647 of a 32 bit int. The product must
    // be limited before it is converted, or the result could not be relied on to be the upper
    // limit.
    EXPECT_EQ(device.GetExpose_us(), 1000000);
}

TEST_F(AutoControlStepTest, TheExposureIsSpentBeforeTheGain) {
    select(kExposeIndex, 1);
    select(kGainIndex, 1);
    step();
    EXPECT_EQ(device.GetExpose_us(), 1000000);
    // The exposure still had room to grow from 200000, so this step leaves the gain at its
    // starting value.
    EXPECT_DOUBLE_EQ(device.GetGain_dB(), 3.0);

    step();  // one capture in flight and one image of delay: this one is left out
    EXPECT_DOUBLE_EQ(device.GetGain_dB(), 3.0);

    // Now the exposure is at its limit and the image is still black, so the remaining demand goes
    // to the gain. It far exceeds the 9 dB left, and the gain stops at its own upper limit.
    step();
    EXPECT_EQ(device.GetExpose_us(), 1000000);
    EXPECT_DOUBLE_EQ(device.GetGain_dB(), 12.0);
}

TEST_F(AutoControlStepTest, AnImageThatCannotBeMeasuredDropsTheExposureToItsLowerLimit) {
    CImageLayout2D described(ibpfMono8);
    // This image has a format and a size but a virtual buffer behind it, so no mean can be taken.
    // The exposure then falls to the lower limit, which is 10 for a step of 1 and a minimum of 10.
    described.AttachBuffer(std::make_unique<CVirtualBuffer>(0));
    described.Allocate(ibpfMono8, 16, 16);
    select(kExposeIndex, 1);
    device.ApplyAutoControl({camera, &data, &described}, 1);
    EXPECT_EQ(device.GetExpose_us(), parameter(AutoControlEntry::ExposeLowerLimit_us).propReadI());
}

TEST_F(AutoControlStepTest, NothingMovesWhileBothControlsAreOff) {
    step();
    // These are the device's own starting values. The properties hold 200000 and 3.0, and are
    // taken over only when a control is switched on.
    EXPECT_EQ(device.GetExpose_us(), 20000);
    EXPECT_DOUBLE_EQ(device.GetGain_dB(), 1.0);
}

}  // namespace
}  // namespace ox::test
