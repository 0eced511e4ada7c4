/*
 * Boards picked by type code run on a simulated camera, and the images that come back are checked
 * for size, place and brightness. Each test opens a camera and, unless it is after the defaults,
 * writes settings by path under "Camera" before it captures, so that the image shows their effect.
 * The window tests put blockScene() in front of the camera and let misplaced() count the samples
 * that do not match. The brightness and exposure tests keep the simulation's own chart and read
 * the pixel in the middle.
 */
#include <gtest/gtest.h>

#include "tests/cam_drv_ox/cmos/capture/CapturedImage.h"

namespace ox::test {
namespace {

constexpr std::uint16_t kRollingShutter = 0x007C;
constexpr std::uint16_t kRollingShutterColour = 0x40FD;
constexpr std::uint16_t kGlobalShutter = 0x40EC;
constexpr std::uint16_t kGlobalShutterColour = 0x00ED;
constexpr std::uint16_t kLargeSensor = 0x40CC;

// Samples that stay the same over blocks of 4 x 4, so that averaging 2 or 4 of them keeps them, and differ between
// blocks, so that a block from the wrong place shows.
sim::Scene blockScene(int bits) {
    // Both sides hold whole blocks, 15 across and 7 down, so the repeat in sceneAt() cuts no block
    // at the seam. Column -80, for instance, wraps to 40, the first column of a block.
    sim::Scene scene{.width = 60, .height = 28, .bits = bits};
    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < scene.width; ++x) {
            // A block to the right adds 37 and a block down adds 11: at x = 8, y = 4 the sample is
            // 2 * 37 + 11 + 5 = 90. The largest sum is 14 * 37 + 6 * 11 + 5 = 589, so 10-bit
            // samples do not wrap, while 8-bit ones do at 256.
            scene.samples.push_back(static_cast<std::uint16_t>((x / 4 * 37 + y / 4 * 11 + 5) % (1 << bits)));
        }
    }
    return scene;
}

struct Model {
    std::uint16_t code;
    int width, height;
};

class A1000Model : public testing::TestWithParam<Model> {};

TEST_P(A1000Model, OpensAndCapturesAtItsDefaults) {
    OpenedCamera open({.type = GetParam().code});
    EXPECT_EQ(open.state(), "Present");
    const Image image = capture(open);
    EXPECT_EQ(image.width, GetParam().width);
    EXPECT_EQ(image.height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Boards, A1000Model,
                         testing::Values(Model{0x007C, 1280, 960}, Model{0x007D, 1280, 960}, Model{0x00FC, 1280, 960},
                                         Model{0x00FD, 1280, 960}, Model{0x40FC, 1280, 960}, Model{0x40FD, 1280, 960},
                                         Model{0x00EC, 1280, 960}, Model{0x00ED, 1280, 960}, Model{0x40EC, 1280, 960},
                                         Model{0x40ED, 1280, 960}, Model{0x40CC, 3200, 2748},
                                         Model{0x40CD, 3200, 2748}),
                         [](const testing::TestParamInfo<Model>& info) {
                             // GoogleTest wants names of letters, digits and underscores, no two
                             // alike. A 16-bit code needs at most four hex digits, so the name and
                             // its closing zero take 6 of the 8 bytes.
                             char name[8];
                             std::snprintf(name, sizeof name, "x%04X", info.param.code);
                             return std::string(name);
                         });

// The window counts pixels before binning. The step is the number of scene columns and rows behind
// one image sample: it divides the window's size and is also the stride of the comparison.
struct WindowCase {
    std::uint16_t code;
    int x, y, w, h;
    const char* binning;
    int bits;
    int shift;  // of the scene's columns against the window's
    int step;
};

class A1000Window : public testing::TestWithParam<WindowCase> {};

// The image is the scene at the window that the chip's registers name.
TEST_P(A1000Window, ComesFromTheRightPlace) {
    const WindowCase each = GetParam();
    OpenedCamera open({.type = each.code});
    const sim::Scene scene = blockScene(each.bits);
    open.camera.setScene(scene);
    const CCompAccess camera = find(open.base(), "Camera");
    set(camera, "Aoi/X", each.x);
    set(camera, "Aoi/Y", each.y);
    set(camera, "Aoi/W", each.w);
    set(camera, "Aoi/H", each.h);
    set(camera, "BinningMode", std::string(each.binning));
    set(camera, "PixelFormat", std::string(each.bits == 10 ? "Mono10" : "Mono8"));

    // The bit depth goes to capture() too, because a Mono10 sample takes two bytes of a line and a
    // Mono8 sample one.
    const Image image = capture(open, each.bits);
    EXPECT_EQ(image.left, each.x);
    EXPECT_EQ(image.top, each.y);
    EXPECT_EQ(image.width, each.w / each.step);
    // The division drops a remainder: 202 rows at step 4 give 50.
    EXPECT_EQ(image.height, each.h / each.step);
    // One scene sample is compared for each binned group, which is enough only if the group lies
    // within one block. The binned cases therefore start at multiples of 4, also after the shift:
    // 200 - 80 = 120.
    EXPECT_EQ(misplaced(image, scene, each.x + each.shift, each.step, each.step), 0);
}

// Some windows reach the far edges: 1264 + 16 = 1280 and 954 + 6 = 960 on the global shutter, 3824
// + 16 = 3840 and 2742 + 6 = 2748 on the large sensor, whose default image is only 3200 wide.
INSTANTIATE_TEST_SUITE_P(Boards, A1000Window,
                         testing::Values(WindowCase{kRollingShutter, 0, 0, 16, 6, "Off", 8, 0, 1},
                                         WindowCase{0x40FC, 1262, 958, 18, 6, "Off", 10, 0, 1},
                                         WindowCase{kRollingShutter, 100, 36, 334, 214, "Off", 8, 0, 1},
                                         WindowCase{kRollingShutter, 8, 4, 320, 240, "BinningHV", 8, 0, 2},
                                         WindowCase{kGlobalShutter, 1264, 954, 16, 6, "Off", 10, 0, 1},
                                         WindowCase{kGlobalShutter, 36, 12, 402, 98, "Off", 8, 0, 1},
                                         WindowCase{kGlobalShutter, 40, 20, 640, 480, "BinningHV", 8, 0, 2},
                                         WindowCase{kLargeSensor, 0, 0, 80, 6, "Off", 8, 0, 1},
                                         WindowCase{kLargeSensor, 3824, 2742, 16, 6, "Off", 10, 0, 1},
                                         WindowCase{kLargeSensor, 1000, 998, 336, 102, "Off", 8, 0, 1},
                                         // Binning on the chip starts 80 columns further left than the window says.
                                         WindowCase{kLargeSensor, 0, 0, 144, 18, "BinningHV", 8, -80, 2},
                                         WindowCase{kLargeSensor, 200, 100, 272, 202, "BinningHV", 10, -80, 2},
                                         WindowCase{kLargeSensor, 200, 100, 272, 202, "Binning3H3V", 8, -80, 4},
                                         WindowCase{kLargeSensor, 200, 100, 272, 202, "BinningHVAvg", 8, 0, 2}));

TEST(A1000Capture, HorizontalBinningAndColourBoardsGiveTheReportedSize) {
    const struct {
        std::uint16_t code;
        const char* binning;
        int width, height;
    } cases[] = {
        {kRollingShutter, "BinningH", 160, 240},
        {kRollingShutterColour, "BinningHV", 160, 120},
        {kGlobalShutterColour, "BinningH", 160, 240},
        {kGlobalShutterColour, "BinningHV", 160, 120},
    };
    // Only the size counts here. From a window of 320 x 240, BinningH halves the columns alone and
    // BinningHV halves the rows as well.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.binning);
        OpenedCamera open({.type = each.code});
        const CCompAccess camera = find(open.base(), "Camera");
        set(camera, "Aoi/W", 320);
        set(camera, "Aoi/H", 240);
        set(camera, "BinningMode", std::string(each.binning));
        const Image image = capture(open);
        EXPECT_EQ(image.width, each.width);
        EXPECT_EQ(image.height, each.height);
    }
}

TEST(A1000Capture, EveryOfferedClockAndTriggerModeGivesAFrame) {
    for (const std::uint16_t code : {kRollingShutter, kGlobalShutter, kLargeSensor}) {
        SCOPED_TRACE(code);
        OpenedCamera open({.type = code});
        const CCompAccess camera = find(open.base(), "Camera");
        set(camera, "Aoi/W", 208);
        set(camera, "Aoi/H", 62);
        // The clocks come from the property's own dictionary, so one that the driver adds is
        // covered without a change here. The last one stays set for the trigger modes that follow.
        for (const auto& [text, clock] : dictionaryOf(find(camera, "PixelClock_KHz"))) {
            SCOPED_TRACE(text);
            set(camera, "PixelClock_KHz", clock);
            EXPECT_EQ(capture(open).height, 62);
        }
        open.camera.setInput(0, true);
        for (const auto& [text, mode] : dictionaryOf(find(camera, "TriggerMode"))) {
            SCOPED_TRACE(text);
            // The level is set before the mode and the capture, so that a level trigger finds its
            // input ready: low for OnLowLevel, high for the other modes.
            open.camera.setInput(0, text != "OnLowLevel");
            set(camera, "TriggerMode", mode);
            EXPECT_EQ(capture(open).width, 208);
        }
    }
}

TEST(A1000Capture, BrightnessFollowsExposureAndGain) {
    for (const std::uint16_t code : {kRollingShutter, kGlobalShutter, kLargeSensor}) {
        SCOPED_TRACE(code);
        OpenedCamera open({.type = code});
        const CCompAccess camera = find(open.base(), "Camera");
        if (code == kLargeSensor) {
            set(camera, "Aoi/X", 320);  // to keep the chart's centre in the middle
        } else {
            set(camera, "Aoi/H", 960);
        }
        // Each call captures a new image, so it shows the settings written up to then.
        const auto centre = [&] { return centreOf(capture(open)); };
        const int standard = centre();
        // The grey has to stay clear of both ends of the 8-bit range, as a black or saturated
        // pixel could not follow the exposure.
        EXPECT_GT(standard, 60);
        EXPECT_LT(standard, 200);
        set(camera, "Expose_us", 10000);
        const int shorter = centre();
        // With a standard of 100, the shorter exposure must give 31 to 69.
        EXPECT_LT(shorter, standard * 0.7);
        EXPECT_GT(shorter, standard * 0.3);
        set(camera, "Gain_dB", 6.0);
        // 6 dB is a factor of about 2, of which the test asks for 1.25. The exposure is still the
        // short one, which leaves room for the rise.
        EXPECT_GT(centre(), shorter * 1.25);
    }
}

// The chip's own control takes the exposure that the grey centre needs, and the driver reports what the chip chose.
TEST(A1000Capture, ChipsOwnExposureControlSettlesOnTheChart) {
    for (const std::uint16_t code : {kRollingShutter, kGlobalShutter}) {
        SCOPED_TRACE(code);
        OpenedCamera open({.type = code});
        const CCompAccess camera = find(open.base(), "Camera");
        set(camera, "Expose_us", 2000);
        set(camera, "AutoControlMode", std::string("DeviceSpecific"));
        set(camera, "AutoExposeControl", 1);
        int reported_us = 0;
        int centre = 0;
        // The control gets three frames to settle, and only the values of the last one outlive the
        // loop. The requests are read by hand because capture() does not hand back the exposure
        // time.
        for (int frame = 0; frame < 3; ++frame) {
            const int number = open.capture();
            ASSERT_GE(number, 0);
            reported_us = find(open.request(number), "Info/ExposeTime_us").propReadI();
            const CCompAccess request = open.request(number);
            const int width = find(request, "Image/Width").propReadI();
            const int height = find(request, "Image/Height").propReadI();
            const int pitch = find(request, "Image/LinePitch").propReadI();
            const auto* data = static_cast<const std::uint8_t*>(find(request, "Image/Data").propReadP());
            // Rows lie a pitch apart, which need not equal the width, and each 8-bit sample is one
            // byte.
            centre = data[static_cast<std::ptrdiff_t>(height / 2) * pitch + width / 2];
            // The pixel is copied out first, since the data pointer belongs to the request that is
            // given back here.
            open.unlock(number);
        }
        // The exposure started at 2000 us, so this shows that the chip has at least doubled it.
        EXPECT_GT(reported_us, 4000);
        EXPECT_GT(centre, 60);
        EXPECT_LT(centre, 200);
    }
}

}  // namespace
}  // namespace ox::test
