/*
 * Checks how the automatic control values of a request's setting reach the data object that the
 * camera keeps for that request. The features are built once in the setting template, the tests
 * change them in the setting "Base", and ReadAutoControlSettings copies them into the data found
 * by request number. The pixel format passed to it decides how the wanted grey value is scaled.
 */
#include <gtest/gtest.h>

#include "TestCamera.h"
#include "driverbase/CameraDeviceFuncObj.h"
#include "tests/driverbase/DriverTesting.h"

namespace ox::test {
namespace {

constexpr std::uint16_t kCameraIndex = 1;
constexpr std::uint16_t kAutoControlList = 5;

// The camera list goes into the setting template, and the request uses the setting "Base".
class AutoControlSettings : public testing::Test, public DriverFixture {
protected:
    // The request is added to the scratch list, so that list has to be declared before it. The
    // control features must exist in the template before a test looks them up in "Base", and the
    // request must take over its request control before its setting can be read.
    AutoControlSettings()
        : request(CComponentList::AddCopy(requests, driver.GetRequestTemplateHandle(), "Request"), &driver) {
        camera.SetCameraList(ListBuilder(driver.GetSettingTemplateHandle()).addList(kCameraIndex, "Camera"));
        camera.CreateAutoControlParameters(kAutoControlList, 2, 4, 3, driver.GetLists().aoiTemplate);
        request.SetRequestControl(driver.GetLists().requestControls.child(0));
        request.UpdateFromRequestControl();
    }

    CCompAccess inBase(const std::string& path) const { return find(driver.GetLists().baseSetting, "Camera/" + path); }

    ScratchList requests;
    CProcHead request;
    TestCamera camera{&driver};
};

TEST_F(AutoControlSettings, ARequestTakesTheValuesOfItsSetting) {
    inBase("AutoGainControl").propWriteS("On");
    inBase("AutoControlParameters/DesiredAverageGreyValue").propWriteI(100);
    inBase("AutoControlParameters/AoiMode").propWriteS("User");
    inBase("AutoControlParameters/ControllerSpeed").propWriteS("Slow");
    inBase("AutoControlParameters/ControllerDelay_Images").propWriteI(3);
    inBase("AutoControlParameters/ControllerParameter/ControllerGain").propWriteF(0.25);
    inBase("AutoControlParameters/Aoi/X").propWriteI(16);
    inBase("AutoControlParameters/Aoi/H").propWriteI(48);

    // Exposure control and the integral time were not written above, so the checks below also show
    // that untouched entries arrive with their defaults, 0 and 850.
    EXPECT_EQ(camera.ReadAutoControlSettings(&request, ibpfMono12), 0);
    const CCameraDeviceFuncObj::CCameraDeviceData* data = camera.GetCameraData(request.GetRequestNr());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_autoControlMode, 0);
    EXPECT_EQ(data->m_autoGainControl, 1);
    EXPECT_EQ(data->m_autoExposeControl, 0);
    const AutoControlData& control = data->m_autoControl;
    // Grey values are set on an 8 bit scale, and 12 bits have 16 times as many levels, so 100
    // becomes 1600.
    EXPECT_DOUBLE_EQ(control.desiredGreyValue, 100.0 * 16);  // the 8 upper bits of 12
    EXPECT_EQ(control.aoiMode, static_cast<std::uint32_t>(AoiMode::User));
    EXPECT_EQ(control.controllerSpeed, static_cast<int>(ControllerSpeed::Slow));
    EXPECT_EQ(control.controllerDelay_Images, 3u);
    EXPECT_DOUBLE_EQ(control.controller.controllerGain, 0.25);
    EXPECT_DOUBLE_EQ(control.controller.integralTime_ms, 850.0);
    EXPECT_EQ(control.userAoi.x, 16u);
    EXPECT_EQ(control.userAoi.height, 48u);
}

TEST_F(AutoControlSettings, TheSettingOfTheTemplateIsNotTouched) {
    inBase("AutoControlParameters/DesiredAverageGreyValue").propWriteI(10);
    // Mono8 needs no scaling, so 10 arrives as 10, while the template still holds its default of
    // 128.
    camera.ReadAutoControlSettings(&request, ibpfMono8);
    EXPECT_DOUBLE_EQ(camera.GetCameraData(request.GetRequestNr())->m_autoControl.desiredGreyValue, 10.0);
    EXPECT_EQ(
        camera.GetCameraList().child(kAutoControlList).child(AutoControlEntry::DesiredAverageGreyValue).propReadI(),
        128);
}

}  // namespace
}  // namespace ox::test
