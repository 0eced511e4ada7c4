/*
 * Checks captured images pixel by pixel against a known scene given to the simulated camera. A
 * test sets the scene and the "Camera" settings, captures, and reads the layout from the request
 * before it walks the data line by line using the reported pitch. Windows, bit depths, binning,
 * idle processing stages and several board types are covered this way or by their reported layout
 * alone. Other tests check layouts obtained without a trigger and the external I2C access.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "imageproc/stages/Stages.h"
#include "tests/camera/driver/CameraTesting.h"

namespace ox::test {
namespace {

// A scene whose samples all differ, so that a pixel from the wrong place shows.
sim::Scene numberedScene(int bits) {
    sim::Scene scene{.width = 13, .height = 7, .bits = bits};
    // 37 is odd and the modulus a power of two, so the 91 values cannot repeat: samples 0, 1 and 7
    // are 5, 42 and 264 % 256 = 8 at 8 bits.
    for (int i = 0; i < scene.width * scene.height; ++i) {
        scene.samples.push_back(static_cast<std::uint16_t>((i * 37 + 5) % (1 << bits)));
    }
    return scene;
}

// The small scene repeats across the whole array. Pixel (751, 479) falls on column 751 % 13 = 10
// and row 479 % 7 = 3, which is sample 3 * 13 + 10 = 49 with the value 26 at 8 bits. Coordinates
// must not be negative.
std::uint16_t sceneAt(const sim::Scene& scene, int x, int y) {
    return scene.samples[static_cast<std::size_t>((y % scene.height) * scene.width + x % scene.width)];
}

TEST(Capture, AnOpenedCameraIsPresentAndDeliversAnImage) {
    OpenedCamera open;
    EXPECT_EQ(open.state(), "Present");
    // What arrival found out about the board.
    const CCompAccess info = open.driver->GetInfoListHandle();
    EXPECT_EQ(find(info, "Camera/SensorXRes").propReadI(), 752);
    EXPECT_EQ(find(info, "Camera/SensorYRes").propReadI(), 480);
    EXPECT_EQ(text(info, "Camera/SensorColorMode"), "Grey");
    EXPECT_EQ(find(info, "Camera/UsableOptionalRAM_KB").propReadI(), 8192);
    EXPECT_TRUE(open.func().GetDigitalIOList().compIsValid());
    const int number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), 0);
    // The sensor has fitted the setting to its array.
    EXPECT_EQ(find(open.request(number), "Image/Width").propReadI(), 752);
    EXPECT_EQ(find(open.request(number), "Image/Height").propReadI(), 480);
    EXPECT_EQ(text(open.request(number), "Image/PixelFormat"), "Mono8");
}

// Position and size in pixels of the sensor array, as asked for in the "Aoi" entries.
struct Window {
    int x, y, w, h;
};

class WindowTest : public testing::TestWithParam<std::tuple<Window, int>> {};

// Whatever window is asked for, the image is the scene at the window that the sensor takes, and the request
// says which that is.
TEST_P(WindowTest, ComesBackByteForByte) {
    const auto [window, bits] = GetParam();
    OpenedCamera open;
    const sim::Scene scene = numberedScene(bits);
    open.camera.setScene(scene);
    const CCompAccess camera = find(open.base(), "Camera");
    set(camera, "Aoi/X", window.x);
    set(camera, "Aoi/Y", window.y);
    set(camera, "Aoi/W", window.w);
    set(camera, "Aoi/H", window.h);
    set(camera, "PixelFormat", std::string(bits == 10 ? "Mono10" : "Mono8"));

    const int number = open.capture();
    ASSERT_GE(number, 0);
    ASSERT_EQ(open.result(number), 0);
    const CCompAccess request = open.request(number);
    const int width = find(request, "Image/Width").propReadI();
    const int height = find(request, "Image/Height").propReadI();
    // The sensor may move or trim the window, so the comparison below starts from the reported
    // offsets and not from those asked for.
    const int left = find(request, "Image/OffsetX").propReadI();
    const int top = find(request, "Image/OffsetY").propReadI();
    EXPECT_LE(width, window.w);
    // Up to 15 columns may be lost to the fitting: 333 asked for may come back as 318 to 333. Rows
    // are not trimmed.
    EXPECT_GT(width, window.w - 16);
    EXPECT_EQ(height, window.h);
    const int pitch = find(request, "Image/LinePitch").propReadI();
    const auto* data = static_cast<const std::uint8_t*>(find(request, "Image/Data").propReadP());
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* at = data + static_cast<std::ptrdiff_t>(y) * pitch;
            std::uint16_t value = 0;
            if (bits == 10) {
                // Mono10 stores each pixel in two bytes, so pixel 5 starts at byte 10 of its line.
                // Copying avoids reading a 16-bit value through a byte pointer.
                std::memcpy(&value, at + 2 * x, 2);
            } else {
                value = at[x];
            }
            // Mismatches are counted and checked once, as a shifted full image would otherwise
            // report up to 360960 failures.
            wrong += value != sceneAt(scene, left + x, top + y) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Four windows at two depths make eight cases. The second window would end at column 3 + 750 =
// 753, one past the array, so it has to be trimmed; the last ends exactly in the corner at 752 x
// 480.
INSTANTIATE_TEST_SUITE_P(Capture, WindowTest,
                         testing::Combine(testing::Values(Window{0, 0, 752, 480}, Window{3, 2, 750, 100},
                                                          Window{101, 57, 333, 211}, Window{700, 400, 52, 80}),
                                          testing::Values(8, 10)));

// Two by two pixels of the array make one of the image: their mean, rounded down.
TEST(Capture, BinningHalvesTheImageAndAveragesThePixels) {
    OpenedCamera open;
    const sim::Scene scene = numberedScene(8);
    open.camera.setScene(scene);
    const CCompAccess camera = find(open.base(), "Camera");
    set(camera, "BinningMode", std::string("BinningHV"));
    set(camera, "Aoi/X", 0);
    set(camera, "Aoi/Y", 0);
    set(camera, "Aoi/W", 752);
    set(camera, "Aoi/H", 480);
    const int number = open.capture();
    ASSERT_GE(number, 0);
    ASSERT_EQ(open.result(number), 0);
    const CCompAccess request = open.request(number);
    const int width = find(request, "Image/Width").propReadI();
    const int height = find(request, "Image/Height").propReadI();
    EXPECT_EQ(width, 376);
    EXPECT_EQ(height, 240);
    const int pitch = find(request, "Image/LinePitch").propReadI();
    const auto* data = static_cast<const std::uint8_t*>(find(request, "Image/Data").propReadP());
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // For image pixel (6, 0) the four samples are 193, 5, 162 and 230: the sum 590 gives
            // 147, the half being dropped. The sum is an int, so it does not wrap at eight bits.
            const int sum = sceneAt(scene, 2 * x, 2 * y) + sceneAt(scene, 2 * x + 1, 2 * y) +
                            sceneAt(scene, 2 * x, 2 * y + 1) + sceneAt(scene, 2 * x + 1, 2 * y + 1);
            wrong += data[static_cast<std::ptrdiff_t>(y) * pitch + x] != sum / 4 ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The tests change the "Mode" of this control to get a layout in place of a capture.
CCompAccess requestControl(OpenedCamera& open) {
    return open.driver->GetLists().requestControls.child(0);
}

// A trial request gets the layout of an image without a capture; so does the layout request, without a request.
TEST(Capture, LayoutsComeWithoutTransfers) {
    OpenedCamera open;
    const CCompAccess camera = find(open.base(), "Camera");
    set(camera, "Aoi/W", 320);
    set(camera, "Aoi/H", 200);
    // Logging starts before both modes are tried, so the single check for triggers at the end
    // covers the two of them.
    open.camera.startLog();

    set(requestControl(open), "Mode", std::string("Trial"));
    const int number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), 0);
    EXPECT_EQ(find(open.request(number), "Image/Width").propReadI(), 320);
    EXPECT_EQ(find(open.request(number), "Image/Height").propReadI(), 200);
    // The trial request is held like one with an image and has to be unlocked as well.
    open.unlock(number);

    set(requestControl(open), "Mode", std::string("UpdateBufferLayout"));
    // This mode answers 0 and leaves no request to wait for, so capture(), which waits for one, is
    // not used. The layout appears in the info list instead.
    EXPECT_EQ(open.driver->ImageRequestSingle(0), 0);
    const CCompAccess layout = find(open.driver->GetInfoListHandle(), "CurrentRequestLayout");
    EXPECT_EQ(find(layout, "Image/Width").propReadI(), 320);
    EXPECT_EQ(find(layout, "Image/Height").propReadI(), 200);
    EXPECT_TRUE(open.camera.log(sim::isRequest(sim::kTrigger)).empty());
}

// With every processing stage in the chain, all of them idle, the application still gets the scene unchanged.
TEST(Capture, TheIdleStagesLeaveTheImageAsItCame) {
    // Passing createStage replaces the default factory, which makes no stages.
    OpenedCamera open({.type = 0x40BC}, &createStage);
    const sim::Scene scene = numberedScene(8);
    open.camera.setScene(scene);
    const int number = open.capture();
    ASSERT_GE(number, 0);
    ASSERT_EQ(open.result(number), 0);
    const CCompAccess request = open.request(number);
    const int width = find(request, "Image/Width").propReadI();
    const int height = find(request, "Image/Height").propReadI();
    const int pitch = find(request, "Image/LinePitch").propReadI();
    const auto* data = static_cast<const std::uint8_t*>(find(request, "Image/Data").propReadP());
    EXPECT_EQ(width, 752);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // No offset is added: with the window left at its default, the image has to begin at
            // the array's origin.
            wrong += data[static_cast<std::ptrdiff_t>(y) * pitch + x] != sceneAt(scene, x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Capture, AColourBoardDeliversAMosaicOfParityZero) {
    OpenedCamera open({.type = 0x40BD});
    // The board type alone makes the difference here; no setting is changed before the capture.
    EXPECT_EQ(open.func().GetColorCorrectionModel(), 0x10040001);
    EXPECT_EQ(text(open.driver->GetInfoListHandle(), "Camera/SensorColorMode"), "BayerMosaic");
    const int number = open.capture();
    ASSERT_GE(number, 0);
    ASSERT_EQ(open.result(number), 0);
    EXPECT_EQ(find(open.request(number), "Image/BayerMosaicParity").propReadI(), 0);
}

TEST(ExternalI2c, ReachesTheBoardsBus) {
    OpenedCamera open;
    open.camera.addI2cMemory(0x70, 8);
    const std::vector<std::uint8_t> written{0x12, 0x34};
    EXPECT_EQ(open.func().i2c_write_external(0x70, 3, 8, written), 0);
    const std::vector<std::uint8_t> memory = open.camera.i2cMemory(0x70);
    // The write is checked in the simulated memory, at bytes 3 and 4, before anything is read
    // back. A wrong address used by both the write and the read would otherwise go unnoticed.
    EXPECT_EQ(std::vector(memory.begin() + 3, memory.begin() + 5), written);
    std::vector<std::uint8_t> read(2);
    EXPECT_EQ(open.func().i2c_read_external(0x70, 3, 8, read), 0);
    EXPECT_EQ(read, written);
}

}  // namespace
}  // namespace ox::test

namespace ox::test {
namespace {

// The parameter is the board type that the simulated camera is built with.
class EveryBoard : public testing::TestWithParam<std::uint16_t> {};

// Whatever the board, the image that arrives is the one the buffer was laid out for.
TEST_P(EveryBoard, OpensAndCapturesTheWindowItReports) {
    OpenedCamera open({.type = GetParam()});
    ASSERT_EQ(open.state(), "Present");
    const CCompAccess camera = find(open.base(), "Camera");
    set(camera, "Aoi/X", 3);
    set(camera, "Aoi/Y", 2);
    set(camera, "Aoi/W", 301);
    set(camera, "Aoi/H", 123);
    const int number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), 0);
    const CCompAccess request = open.request(number);
    EXPECT_LE(find(request, "Image/Width").propReadI(), 301);
    // The margin is wider than in WindowTest because it has to hold for every board in the list:
    // 301 columns asked for may come back as 270 to 301.
    EXPECT_GT(find(request, "Image/Width").propReadI(), 301 - 32);
}

// A further board type is covered by adding its number here; the test body has no case that
// depends on the type.
INSTANTIATE_TEST_SUITE_P(Capture, EveryBoard,
                         testing::Values(0x40BC, 0x40BD, 0x40AC, 0x40DC, 0x40CC, 0x40EC, 0x40FC, 0x0010));

}  // namespace
}  // namespace ox::test
