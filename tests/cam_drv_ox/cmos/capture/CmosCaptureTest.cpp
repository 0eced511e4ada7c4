/*
 * CMOS boards of several sensor families run on a simulated camera, and their images are compared
 * with the scene in front of it. Parameterised tests go through board codes, windows and binning
 * modes, and plain tests cover clocks, triggers and brightness. Settings are written first and
 * then capture() takes one image, so a setting holds for the later captures of the same camera.
 * Where places matter, numberedScene() is set before the capture and misplaced() must count 0; the
 * brightness test reads the simulation's own chart instead.
 */
#include <gtest/gtest.h>

#include "tests/cam_drv_ox/cmos/capture/CapturedImage.h"

namespace ox::test {
namespace {

// A scene whose samples all differ, so that a pixel from the wrong place shows.
sim::Scene numberedScene(int bits) {
    // The odd sides keep the repeat of the scene out of step with windows and binning: an image
    // that is 32 columns off lands 3 columns further on in the scene, not on the same samples.
    sim::Scene scene{.width = 29, .height = 13, .bits = bits};
    for (int i = 0; i < scene.width * scene.height; ++i) {
        // Next to each other, samples differ by 37, and one row down by 29 * 37 = 1073, which is
        // 49 in 8 bits. In 10 bits the 377 samples are all different; in 8 bits a value comes back
        // after 256 samples, which is 8 rows and 24 columns further on.
        scene.samples.push_back(static_cast<std::uint16_t>((i * 37 + 5) % (1 << bits)));
    }
    return scene;
}

struct Model {
    std::uint16_t code;
    int width, height;
};

// The sizes are those of the image that a board gives before any setting is written. A new board
// code needs a line here to be tested at its defaults.
constexpr Model kModels[] = {
    {0x0028, 1280, 1024}, {0x1028, 1280, 1024}, {0x0029, 1280, 1024}, {0x1029, 1280, 1024}, {0x2028, 1280, 1024},
    {0x2029, 1280, 1024}, {0x00A8, 1280, 1024}, {0x10A8, 1280, 1024}, {0x00A9, 1280, 1024}, {0x10A9, 1280, 1024},
    {0x002C, 1280, 1024}, {0x202C, 1280, 1024}, {0x00AC, 1280, 1024}, {0x50AC, 1280, 1024}, {0x40AC, 1280, 1024},
    {0x005C, 2592, 1944}, {0x005D, 2592, 1944}, {0x205C, 2592, 1944}, {0x205D, 2592, 1944}, {0x00DC, 2592, 1944},
    {0x00DD, 2592, 1944}, {0x40DC, 2592, 1944}, {0x40DD, 2592, 1944}, {0x003C, 752, 480},   {0x003D, 752, 480},
    {0x203C, 752, 480},   {0x203D, 752, 480},   {0x00BC, 752, 480},   {0x00BD, 752, 480},   {0x40BC, 752, 480},
    {0x40BD, 752, 480},
};

class EveryModel : public testing::TestWithParam<Model> {};

TEST_P(EveryModel, OpensAndCapturesAtItsDefaults) {
    OpenedCamera open({.type = GetParam().code});
    EXPECT_EQ(open.state(), "Present");
    // capture() returns an empty image when no frame comes, so a failed capture also shows as a
    // width and height of 0.
    const Image image = capture(open);
    EXPECT_EQ(image.width, GetParam().width);
    EXPECT_EQ(image.height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(CmosBoards, EveryModel, testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<Model>& info) {
                             // The code makes the test's name unique, for instance x00A8, as long
                             // as no code stands in the table twice.
                             char name[8];
                             std::snprintf(name, sizeof name, "x%04X", info.param.code);
                             return std::string(name);
                         });

struct Window {
    int x, y, w, h;
};

// These windows must be ones that the sensor takes unchanged, because the test expects the
// reported place and size to equal the request. On 0x00A8 that means a left edge at a multiple of
// 4.
struct WindowCase {
    std::uint16_t code;
    Window window;
    int bits;
};

class WindowTest : public testing::TestWithParam<WindowCase> {};

// Whatever window is asked for, the image is the scene at the window that the sensor takes.
TEST_P(WindowTest, ComesBackByteForByte) {
    const auto [code, window, bits] = GetParam();
    OpenedCamera open({.type = code});
    const sim::Scene scene = numberedScene(bits);
    // The scene takes the place of the chart before the capture, and its bit depth matches the
    // pixel format set below, so samples can be compared without scaling.
    open.camera.setScene(scene);
    const CCompAccess camera = find(open.base(), "Camera");
    set(camera, "Aoi/X", window.x);
    set(camera, "Aoi/Y", window.y);
    set(camera, "Aoi/W", window.w);
    set(camera, "Aoi/H", window.h);
    set(camera, "PixelFormat", std::string(bits == 10 ? "Mono10" : "Mono8"));

    const Image image = capture(open, bits);
    EXPECT_EQ(image.left, window.x);
    EXPECT_EQ(image.top, window.y);
    EXPECT_EQ(image.width, window.w);
    EXPECT_EQ(image.height, window.h);
    // The comparison starts at the place that the image reports, which the checks above have tied
    // to the window asked for.
    EXPECT_EQ(misplaced(image, scene, image.left), 0);
}

// Several windows end exactly at the sensor's last column and row, where an offset that is one too
// large would show: 1260 + 20 = 1280 and 1020 + 4 = 1024 on 0x40AC, 2576 + 16 = 2592 and 1936 + 8
// = 1944 on 0x005C.
INSTANTIATE_TEST_SUITE_P(
    CmosBoards, WindowTest,
    testing::Values(WindowCase{0x002C, {0, 0, 20, 4}, 8}, WindowCase{0x40AC, {1260, 1020, 20, 4}, 10},
                    WindowCase{0x40AC, {100, 36, 332, 212}, 8}, WindowCase{0x005C, {2576, 1936, 16, 8}, 8},
                    WindowCase{0x40DC, {48, 24, 336, 104}, 10}, WindowCase{0x0028, {0, 0, 200, 4}, 8},
                    WindowCase{0x00A8, {1076, 1020, 204, 4}, 10}, WindowCase{0x00A8, {4, 7 * 4, 252, 124}, 8}));

// The KAC2 starts a row only at every fourth column: a window between them starts at the one before, and says so.
TEST(Kac2Window, StartsAtTheColumnThatTheChipCanTake) {
    OpenedCamera open({.type = 0x00A8});
    const sim::Scene scene = numberedScene(8);
    open.camera.setScene(scene);
    const CCompAccess camera = find(open.base(), "Camera");
    for (const int left : {6, 1075}) {
        SCOPED_TRACE(left);
        set(camera, "Aoi/X", left);
        set(camera, "Aoi/Y", 8);
        set(camera, "Aoi/W", 200);
        set(camera, "Aoi/H", 8);
        const Image image = capture(open);
        // The division rounds down to a multiple of 4: 6 becomes 4 and 1075 becomes 1072. The
        // width stays 200, so the right edge moves left by the same 2 or 3 columns.
        EXPECT_EQ(image.left, left / 4 * 4);
        EXPECT_EQ(image.width, 200);
        EXPECT_EQ(misplaced(image, scene, image.left), 0);
    }
}

// The flag cannot be told from the mode's name: BinningH skips columns on 0x002C but not on
// 0x005C.
struct BinningCase {
    std::uint16_t code;
    const char* mode;
    int stepX, stepY;
    bool skipped;  // else averaged, and only the size is checked
};

class BinningTest : public testing::TestWithParam<BinningCase> {};

TEST_P(BinningTest, GivesTheReportedSizeFromTheWindow) {
    const auto [code, mode, stepX, stepY, skipped] = GetParam();
    OpenedCamera open({.type = code});
    const sim::Scene scene = numberedScene(8);
    open.camera.setScene(scene);
    const CCompAccess camera = find(open.base(), "Camera");
    set(camera, "Aoi/X", 32);
    set(camera, "Aoi/Y", 16);
    set(camera, "Aoi/W", 256);
    set(camera, "Aoi/H", 128);
    set(camera, "BinningMode", std::string(mode));

    const Image image = capture(open);
    EXPECT_EQ(image.left, 32);
    EXPECT_EQ(image.top, 16);
    // A step of 4 turns the window of 256 x 128 into an image of 64 x 32.
    EXPECT_EQ(image.width, 256 / stepX);
    EXPECT_EQ(image.height, 128 / stepY);
    if (skipped) {
        // A skipping sensor passes on untouched samples, so image column x must equal scene column
        // 32 + stepX * x. A mean of neighbours in this scene need not equal any one of them, which
        // is why averaged modes stop at the size.
        EXPECT_EQ(misplaced(image, scene, image.left, stepX, stepY), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    CmosBoards, BinningTest,
    testing::Values(BinningCase{0x002C, "BinningH", 2, 1, true}, BinningCase{0x002C, "BinningV", 1, 2, true},
                    BinningCase{0x40AC, "BinningHV", 2, 2, true}, BinningCase{0x005C, "BinningH", 2, 1, false},
                    BinningCase{0x005C, "BinningAverageV", 1, 2, false},
                    BinningCase{0x40DC, "Binning3H3V", 4, 4, false}, BinningCase{0x40DC, "DroppingHV", 2, 2, true},
                    BinningCase{0x005C, "Dropping3H3V", 4, 4, true}, BinningCase{0x005C, "BinningV", 1, 2, false},
                    BinningCase{0x005C, "BinningHV", 2, 2, false}, BinningCase{0x005C, "BinningAverageH", 2, 1, false},
                    BinningCase{0x005C, "BinningAverageHV", 2, 2, false},
                    BinningCase{0x005C, "BinningAverage3H3V", 4, 4, false},
                    BinningCase{0x005C, "DroppingH", 2, 1, true}, BinningCase{0x005C, "DroppingV", 1, 2, true},
                    BinningCase{0x0028, "BinningH", 2, 1, false}, BinningCase{0x00A8, "BinningV", 1, 2, false},
                    BinningCase{0x00A8, "BinningHV", 2, 2, false}));

// Every pixel clock on offer, and the software trigger, give a frame of the window asked for.
TEST(CmosClocks, EveryOfferedClockAndTheSoftwareTriggerGiveAFrame) {
    for (const std::uint16_t code : {0x002C, 0x005C, 0x00A8}) {
        SCOPED_TRACE(code);
        OpenedCamera open({.type = code});
        const CCompAccess camera = find(open.base(), "Camera");
        set(camera, "Aoi/W", 320);
        set(camera, "Aoi/H", 64);
        // The dictionary names the clocks that this board offers, and each is written by its
        // number. The software trigger below then runs at the last of them.
        for (const auto& [text, clock] : dictionaryOf(find(camera, "PixelClock_KHz"))) {
            SCOPED_TRACE(text);
            set(camera, "PixelClock_KHz", clock);
            const Image image = capture(open);
            EXPECT_EQ(image.width, 320);
            EXPECT_EQ(image.height, 64);
        }
        set(camera, "TriggerMode", std::string("OnDemand"));
        EXPECT_EQ(capture(open).height, 64);
    }
}

// A frame of a level trigger waits for the input at that level; one at the other level would time out.
TEST(CmosTriggers, LevelTriggersWaitForTheirLevel) {
    for (const std::uint16_t code : {0x002C, 0x005C, 0x00A8}) {
        SCOPED_TRACE(code);
        OpenedCamera open({.type = code});
        const CCompAccess camera = find(open.base(), "Camera");
        set(camera, "Aoi/H", 64);
        set(camera, "TriggerSource", std::string("DigIn0"));
        set(camera, "TriggerMode", std::string("OnLowLevel"));
        // The input has not been touched yet, so this relies on the simulation starting with it
        // low.
        EXPECT_EQ(capture(open).height, 64);
        // The input goes high before the mode changes, so that the next frame finds the level it
        // waits for.
        open.camera.setInput(0, true);
        set(camera, "TriggerMode", std::string("OnHighLevel"));
        EXPECT_EQ(capture(open).height, 64);
    }
}

// The MT9P031 also exposes while its input is high, and runs at a set frame rate.
TEST(CmosTriggers, TheMt9p031sOwnModesGiveAFrame) {
    OpenedCamera open({.type = 0x005C});
    const CCompAccess camera = find(open.base(), "Camera");
    set(camera, "Aoi/H", 64);
    set(camera, "TriggerSource", std::string("DigIn0"));
    // OnHighExpose needs the high input for its frame, and the level stays there for the second
    // mode.
    open.camera.setInput(0, true);
    for (const char* mode : {"OnHighExpose", "FramerateControlled"}) {
        SCOPED_TRACE(mode);
        set(camera, "TriggerMode", std::string(mode));
        EXPECT_EQ(capture(open).height, 64);
    }
}

// Brightness follows exposure and gain, on the chart's grey centre.
TEST(CmosBrightness, FollowsExposureAndGain) {
    for (const std::uint16_t code : {0x002C, 0x005C, 0x00A8}) {
        SCOPED_TRACE(code);
        OpenedCamera open({.type = code});
        const CCompAccess camera = find(open.base(), "Camera");
        // The lambda captures anew at each call, so the order of calls and settings decides what
        // is measured.
        const auto centre = [&] { return centreOf(capture(open)); };
        const int standard = centre();
        EXPECT_GT(standard, 60);
        EXPECT_LT(standard, 200);
        set(camera, "Expose_us", 10000);
        const int shorter = centre();
        // Both limits count: the upper one shows that the exposure had an effect, the lower one
        // that the image did not simply go dark.
        EXPECT_LT(shorter, standard * 0.7);
        EXPECT_GT(shorter, standard * 0.3);
        set(camera, "Gain_dB", 6.0);
        // Gain is measured on top of the short exposure. With a standard below 200 that reading is
        // below 140, so the 1.25-fold value asked for stays under 175 and within 8 bits.
        EXPECT_GT(centre(), shorter * 1.25);
    }
}

}  // namespace
}  // namespace ox::test
