// A reset ends what waits in the device: a request that waits for a trigger without a time-out is free again once
// the reset returns, and no result queue ever hands it out. The clear that the reset began is over by then.
#include <cstdint>
#include <string>

#include "tests/system/ModuleTesting.h"

namespace oxsphere::test {
namespace {

constexpr int kRequestWaitTimeout = -2119;

class Reset : public ModuleTest, public ::testing::WithParamInterface<std::uint16_t> {};

TEST_P(Reset, FreesARequestThatWaitsForItsTrigger) {
    plug({.type = GetParam(), .serial = "KS000601"});
    ASSERT_EQ(enumerate(), 1);
    const Component driverData = open("KS000601");
    const Component setting = at(driverData, "ImagingSubsystem/Setting/Base");
    ASSERT_EQ(at(setting, "Camera/TriggerMode").writeTexts({"OnHighLevel"}), 0);
    ASSERT_EQ(at(setting, "Camera/ImageRequestTimeout_ms").writeTexts({"0"}), 0);
    const int number = call(at(driverData, "Methods/ImageRequestSingle@ii"), {ox::TaggedValue::ofInt(0)});
    ASSERT_GE(number, 0);
    const Component waitFor = at(driverData, "Methods/ImageRequestWaitFor@iii");
    EXPECT_EQ(call(waitFor, {ox::TaggedValue::ofInt(300), ox::TaggedValue::ofInt(0)}), kRequestWaitTimeout);

    EXPECT_EQ(
        call(at(driverData, "Methods/ImageRequestReset@iii"), {ox::TaggedValue::ofInt(0), ox::TaggedValue::ofInt(0)}),
        0);
    // The clear is over once the reset returns: a wait begun straight away runs out rather than being ended by it.
    EXPECT_EQ(call(waitFor, {ox::TaggedValue::ofInt(300), ox::TaggedValue::ofInt(0)}), kRequestWaitTimeout);
    const Component request = at(driverData, "ImagingSubsystem/Requests/Entry " + std::to_string(number));
    EXPECT_EQ(at(request, "State").valueText(), "Idle");
    // It can be asked for again.
    ASSERT_EQ(at(setting, "Camera/TriggerMode").writeTexts({"Continuous"}), 0);
    EXPECT_EQ(captureOne(driverData), 0);
}

// A CMOS and a CCD camera.
INSTANTIATE_TEST_SUITE_P(Cameras, Reset, ::testing::Values(0x40BC, 0x0020),
                         [](const ::testing::TestParamInfo<std::uint16_t>& info) {
                             return info.param == 0x0020 ? std::string("Ccd") : std::string("Cmos");
                         });

}  // namespace
}  // namespace oxsphere::test
