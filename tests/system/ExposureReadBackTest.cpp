// The exposure and gain that a camera reports where nothing in the image says them: the camera's information list,
// a request whose footer has no exposure, and a request whose exposure the device is to control.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/system/ModuleTesting.h"

namespace oxsphere::test {
namespace {

constexpr std::uint32_t kFooterMagic = 0xFF0000FF;
constexpr std::size_t kFooterSize = 512;
enum FooterWord : std::size_t { kMagic = 0, kFrameNr = 8, kExpose_us = 11, kTimeStamp_us = 12 };

struct Window {
    int w, h;
};

// The request information that the camera fills in.
struct Reported {
    int result = -1;
    std::int64_t frameNr = -1;
    std::int64_t exposeTime_us = -1;
    std::int64_t exposeStart_us = -1;
    std::string gain;
};

// The KAC2 boards.
class Kac2ReadBack : public ModuleTest, public ::testing::WithParamInterface<std::uint16_t> {
protected:
    void SetUp() override {
        camera = &plug({.type = GetParam(), .serial = "KS000601"});
        ASSERT_EQ(enumerate(), 1);
        driverData = open("KS000601");
        ASSERT_NE(driver, ox::kInvalidHandle);
        for (const auto& [path, value] :
             std::vector<std::pair<std::string, std::string>>{{"Camera/PixelFormat", "Mono8"},
                                                              {"Camera/Aoi/W", std::to_string(window.w)},
                                                              {"Camera/Aoi/H", std::to_string(window.h)},
                                                              {"Camera/Expose_us", "10000"},
                                                              {"Camera/Gain_dB", "3"}}) {
            ASSERT_EQ(at(setting(), path).writeTexts({value}), 0) << path;
        }
    }

    Component setting() const { return at(driverData, "ImagingSubsystem/Setting/Base"); }

    Reported capture() {
        Reported reported;
        reported.result = captureOne(driverData, [&](const Component& request) {
            reported.frameNr = at(request, "Info/FrameNr").readInt();
            reported.exposeTime_us = at(request, "Info/ExposeTime_us").readInt();
            reported.exposeStart_us = at(request, "Info/ExposeStart_us").readInt();
            reported.gain = at(request, "Info/Gain_dB").valueText();
        });
        return reported;
    }

    // The next frame: a picture of the window's size, then a well-formed footer with these words.
    void queueFrameWithFooter(std::uint32_t frameNr, std::uint32_t expose_us, std::uint32_t timeStamp_us) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(window.w) * window.h + kFooterSize, 0x40);
        std::uint32_t words[kFooterSize / 4] = {};
        words[kMagic] = kFooterMagic;
        words[kFrameNr] = frameNr;
        words[kExpose_us] = expose_us;
        words[kTimeStamp_us] = timeStamp_us;
        std::memcpy(bytes.data() + bytes.size() - kFooterSize, words, kFooterSize);  // little-endian, as sent
        camera->queueRawFrame(std::move(bytes));
    }

    ox::sim::Camera* camera = nullptr;
    Window window{.w = 320, .h = 240};
    Component driverData;
};

TEST_P(Kac2ReadBack, TheInformationListShowsTheExposureAndGainGiven) {
    ASSERT_EQ(capture().result, 0);
    const Component info = at(driverData, "Info/Camera");
    ASSERT_EQ(call(at(info, "!Update@v")), 0);
    EXPECT_EQ(at(info, "!SensorExpose").valueText(), "10000 us");
    EXPECT_EQ(at(info, "!SensorGain").valueText(), "3.000000 dB");
}

TEST_P(Kac2ReadBack, AFooterWithoutExposureLeavesTheOneGiven) {
    ASSERT_EQ(capture().result, 0);
    queueFrameWithFooter(7, 0, 123456);
    const Reported reported = capture();
    ASSERT_EQ(reported.result, 0);
    EXPECT_EQ(reported.frameNr, 7);
    EXPECT_EQ(reported.exposeTime_us, 10000);
    EXPECT_EQ(reported.exposeStart_us, 123456) << "the time stamp, with no exposure to take from it";

    // An exposure in the footer is taken as it stands.
    queueFrameWithFooter(8, 2500, 200000);
    const Reported footer = capture();
    EXPECT_EQ(footer.exposeTime_us, 2500);
    EXPECT_EQ(footer.exposeStart_us, 200000 - 2500);
}

// The KAC2 has no control of its own, so its list offers no device-specific mode; lent one, a request reports the
// exposure and gain given instead of the footer's.
TEST_P(Kac2ReadBack, ARequestForTheDevicesOwnControlReportsTheExposureGiven) {
    const Component mode = at(setting(), "Camera/AutoControlMode");
    ASSERT_EQ(ox::phAddTranslation(mode.handle(), "DeviceSpecific", 1), 0);
    ASSERT_EQ(mode.writeTexts({"DeviceSpecific"}), 0);
    ASSERT_EQ(capture().result, 0);
    queueFrameWithFooter(3, 2500, 200000);
    const Reported reported = capture();
    ASSERT_EQ(reported.result, 0);
    EXPECT_EQ(reported.exposeTime_us, 10000);
    EXPECT_EQ(reported.gain, "3");
}

INSTANTIATE_TEST_SUITE_P(Boards, Kac2ReadBack, ::testing::Values(0x0028, 0x0029, 0x00A8),
                         [](const ::testing::TestParamInfo<std::uint16_t>& info) {
                             char name[8];
                             std::snprintf(name, sizeof name, "x%04X", info.param);
                             return std::string(name);
                         });

}  // namespace
}  // namespace oxsphere::test
