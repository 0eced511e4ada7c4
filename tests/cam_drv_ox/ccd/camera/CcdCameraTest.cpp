/*
 * Runs CCD cameras of many types from end to end: it opens a simulated camera by its type code,
 * sets properties, captures and compares the delivered pixels with the scene in front of the
 * sensor. The scene is small and repeats across the sensor, so the expected value of a pixel
 * follows from its position alone. Ccd wraps opening, capturing and releasing a request;
 * wrongPixels does the comparison, using the offset that the request itself reports and not the
 * one that was set.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <numeric>

#include "tests/camera/driver/CameraTesting.h"

namespace ox::test {
namespace {

// The type code is put together from a form, a family and a colour bit; width and height are what
// the defaults should deliver.
struct Model {
    std::uint16_t type;
    int width;
    int height;
};

// The CCD of each sensor-board family.
constexpr Model kFamilies[] = {
    {0x00, 640, 480}, {0x10, 640, 480}, {0x20, 1024, 768}, {0x30, 1360, 1024}, {0x40, 1600, 1200},
};

// Every CCD model: both generations, the board-level form, grey and colour.
std::vector<Model> allModels() {
    std::vector<Model> models;
    for (const std::uint16_t form : {0x0000, 0x2000, 0x0080}) {
        for (const Model& family : kFamilies) {
            for (const std::uint16_t colour : {0, 1}) {
                // Three forms, five families and two colour values make 30 models. For example
                // 0x2000 | 0x30 | 1 is 0x2031, a colour CCD of 1360 x 1024.
                models.push_back(
                    {static_cast<std::uint16_t>(form | family.type | colour), family.width, family.height});
            }
        }
    }
    return models;
}

// A scene whose samples all differ, so that a pixel from the wrong place shows.
sim::Scene numberedScene() {
    // Odd, prime sides keep the pattern out of step with windows that move by 4 columns and 2
    // rows, so a shift by one such step changes the samples.
    sim::Scene scene{.width = 13, .height = 7, .bits = 8};
    for (int i = 0; i < scene.width * scene.height; ++i) {
        // 37 is odd, so i * 37 takes 256 different values modulo 256 before it repeats, and the 91
        // samples here all differ.
        scene.samples.push_back(static_cast<std::uint16_t>((i * 37 + 5) % 256));
    }
    return scene;
}

// A copy of a finished request, independent of the driver's buffer. Rows follow each other without
// padding, so pixel (x, y) is at y * width + x. An image without pixels stands for a failed
// capture.
struct Image {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<std::uint8_t> pixels;
};

class Ccd {
public:
    explicit Ccd(std::uint16_t type) : open({.type = type, .serial = "CCD" + std::to_string(type)}) {}

    CCompAccess camera() const { return find(open.base(), "Camera"); }

    // Captures one image; an empty one when the request failed.
    Image capture() {
        const int number = open.capture();
        EXPECT_GE(number, 0);
        // A negative number means that no request was obtained, so there is nothing to read or
        // unlock.
        if (number < 0) {
            return {};
        }
        Image image;
        EXPECT_EQ(open.result(number), 0);
        if (open.result(number) == 0) {
            const CCompAccess request = open.request(number);
            image.width = find(request, "Image/Width").propReadI();
            image.height = find(request, "Image/Height").propReadI();
            image.left = find(request, "Image/OffsetX").propReadI();
            image.top = find(request, "Image/OffsetY").propReadI();
            const int pitch = find(request, "Image/LinePitch").propReadI();
            const auto* data = static_cast<const std::uint8_t*>(find(request, "Image/Data").propReadP());
            // Rows in the buffer are a pitch apart, which may be more than the width, so they are
            // copied one by one. This takes one byte per pixel; the ten-bit test reads its buffer
            // itself.
            for (int y = 0; y < image.height; ++y) {
                image.pixels.insert(image.pixels.end(), data + y * pitch, data + y * pitch + image.width);
            }
        }
        // Releases the request whether it succeeded or not. The pixels have been copied by then,
        // since the buffer belongs to the driver again afterwards.
        open.unlock(number);
        return image;
    }

    // Gives -1 when there are no pixels, which avoids a division by zero; capture has already
    // reported the failure.
    double mean() {
        const Image image = capture();
        if (image.pixels.empty()) {
            return -1;
        }
        return std::accumulate(image.pixels.begin(), image.pixels.end(), 0.0) /
               static_cast<double>(image.pixels.size());
    }

    OpenedCamera open;
};

// Pixels of the image that are not the scene at the place that the request names, with the given binning.
int wrongPixels(const Image& image, const sim::Scene& scene, int columnStep = 1, int rowStep = 1) {
    int wrong = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            int sum = 0;
            for (int dy = 0; dy < rowStep; ++dy) {
                for (int dx = 0; dx < columnStep; ++dx) {
                    // The offset counts sensor columns, not binned ones. With an offset of 16 and
                    // a step of 2, pixel 3 covers columns 22 and 23, which are scene columns 9 and
                    // 10 after the remainder by 13.
                    const int sx = image.left + x * columnStep + dx;
                    const int sy = image.top + y * rowStep + dy;
                    sum +=
                        scene.samples[static_cast<std::size_t>((sy % scene.height) * scene.width + sx % scene.width)];
                }
            }
            // A binned pixel is expected to be the average of its block, rounded down: samples 5
            // and 42 give 47 / 2 = 23. Without binning the sample has to match exactly.
            wrong +=
                image.pixels[static_cast<std::size_t>(y * image.width + x)] != sum / (columnStep * rowStep) ? 1 : 0;
        }
    }
    return wrong;
}

class CcdModelTest : public testing::TestWithParam<Model> {};

TEST_P(CcdModelTest, CapturesAtItsDefaults) {
    const Model& model = GetParam();
    Ccd ccd(model.type);
    EXPECT_EQ(ccd.open.state(), "Present");
    const Image image = ccd.capture();
    EXPECT_EQ(image.width, model.width);
    EXPECT_EQ(image.height, model.height);
}

INSTANTIATE_TEST_SUITE_P(CcdCamera, CcdModelTest, testing::ValuesIn(allModels()),
                         [](const testing::TestParamInfo<Model>& info) {
                             // The test name needs a letter, four hexadecimal digits and the
                             // closing zero, six characters in all. Type 0x00B0 becomes T00B0,
                             // which keeps the names unique and within the characters that the
                             // test library accepts.
                             char name[8];
                             std::snprintf(name, sizeof name, "T%04X", info.param.type);
                             return std::string(name);
                         });

struct Window {
    int x, y, w, h;
};

class CcdWindowTest : public testing::TestWithParam<std::uint16_t> {};

TEST_P(CcdWindowTest, ComesFromTheRightPlace) {
    Ccd ccd(GetParam());
    const sim::Scene scene = numberedScene();
    ccd.open.camera.setScene(scene);
    const int fullW = static_cast<int>(find(ccd.camera(), "Aoi/W").propReadI(-1));
    const int fullH = static_cast<int>(find(ccd.camera(), "Aoi/H").propReadI(-1));
    // The windows cover the whole image, a plain inner part, the bottom right corner up to both
    // edges, the small size of 4 x 2, and a wide strip. The same camera is used throughout, so
    // each window also has to replace the one before it completely.
    for (const Window& window : {Window{0, 0, fullW, fullH}, Window{4, 2, 100, 50},
                                 Window{fullW - 36, fullH - 6, 36, 6}, Window{52, 30, 4, 2}, Window{8, 14, 244, 98}}) {
        set(ccd.camera(), "Aoi/X", window.x);
        set(ccd.camera(), "Aoi/Y", window.y);
        set(ccd.camera(), "Aoi/W", window.w);
        set(ccd.camera(), "Aoi/H", window.h);
        // The four values were set one after another, and a mixture of old and new ones may not
        // fit the sensor; just the final combination is captured.
        const Image image = ccd.capture();
        EXPECT_EQ(image.width, window.w) << window.x << "," << window.y;
        EXPECT_EQ(image.height, window.h) << window.x << "," << window.y;
        // The reported offset is checked separately, because wrongPixels relies on it: an image
        // that is shifted and says so would otherwise pass.
        EXPECT_EQ(image.left, window.x);
        EXPECT_EQ(image.top, window.y);
        // For the window at 4, 2 the first pixel is sample 2 * 13 + 4 = 30, which is (30 * 37 + 5)
        // % 256 = 91.
        EXPECT_EQ(wrongPixels(image, scene), 0) << window.x << "," << window.y << " " << window.w << "x" << window.h;
    }
}

TEST_P(CcdWindowTest, BinsAndClocksAndTriggersGiveTheReportedFrame) {
    Ccd ccd(GetParam());
    const sim::Scene scene = numberedScene();
    ccd.open.camera.setScene(scene);
    set(ccd.camera(), "Aoi/X", 16);
    set(ccd.camera(), "Aoi/Y", 10);
    set(ccd.camera(), "Aoi/W", 200);
    set(ccd.camera(), "Aoi/H", 100);
    struct Binning {
        const char* mode;
        int columns, rows;
    };
    // Window width and height are even, so each mode divides them without a remainder: 200 x 100
    // becomes 100 x 50 with both directions binned.
    for (const Binning& binning : {Binning{"BinningH", 2, 1}, Binning{"BinningV", 1, 2}, Binning{"BinningHV", 2, 2}}) {
        set(ccd.camera(), "BinningMode", std::string(binning.mode));
        const Image image = ccd.capture();
        EXPECT_EQ(image.width, 200 / binning.columns) << binning.mode;
        EXPECT_EQ(image.height, 100 / binning.rows) << binning.mode;
        EXPECT_EQ(wrongPixels(image, scene, binning.columns, binning.rows), 0) << binning.mode;
    }
    set(ccd.camera(), "BinningMode", std::string("Off"));
    SensorDictionary clocks;
    // Goes through the clocks that this camera offers, since the list depends on the CCD. A faster
    // or slower clock may change the timing but not the picture.
    for (const auto& [name, clock] : dictionaryOf(find(ccd.camera(), "PixelClock_KHz"))) {
        set(ccd.camera(), "PixelClock_KHz", clock);
        const Image image = ccd.capture();
        EXPECT_EQ(image.height, 100) << name;
        EXPECT_EQ(wrongPixels(image, scene), 0) << name;
    }
    for (const char* mode : {"Overlapped", "NoShutter"}) {
        set(ccd.camera(), "ExposeMode", std::string(mode));
        // Two rows leave very little to divide between the blocks of the readout, while 100 rows
        // are the ordinary case. The last pass leaves the height at 100 for the triggers below.
        for (const int height : {2, 100}) {
            set(ccd.camera(), "Aoi/H", height);
            const Image image = ccd.capture();
            EXPECT_EQ(image.height, height) << mode;
            EXPECT_EQ(wrongPixels(image, scene), 0) << mode;
        }
    }
    set(ccd.camera(), "ExposeMode", std::string("Standard"));
    for (const char* mode : {"Continuous", "OnDemand", "OnLowLevel", "OnHighLevel"}) {
        set(ccd.camera(), "TriggerMode", std::string(mode));
        // The input has to stand at the level that the mode waits for before the capture begins:
        // high for OnHighLevel, low for OnLowLevel. At the opposite level the exposure would not
        // start.
        ccd.open.camera.setInput(0, std::string(mode) == "OnHighLevel");
        const Image image = ccd.capture();
        EXPECT_EQ(image.width, 200) << mode;
        EXPECT_EQ(wrongPixels(image, scene), 0) << mode;
    }
}

// Covers the smallest and the largest CCD in two forms each, and the 1360 x 1024 one in the form
// with bit 0x80.
INSTANTIATE_TEST_SUITE_P(CcdCamera, CcdWindowTest, testing::Values(0x0000, 0x0040, 0x0080, 0x00C0, 0x00B0));

TEST(CcdCamera, ColourCcdsBinToTheReportedSize) {
    struct Case {
        std::uint16_t type;
        std::vector<const char*> modes;  // what the CCD offers on a colour board
    };
    // Just the size is compared, not the pixels, as a colour image does not hold the plain average
    // that wrongPixels expects.
    const Case cases[] = {{0x0001, {"BinningH"}},
                          {0x0021, {"BinningH"}},
                          {0x00B1, {"BinningH", "BinningV", "BinningHV"}},
                          {0x0041, {"BinningH", "BinningV", "BinningHV"}}};
    for (const Case& c : cases) {
        Ccd ccd(c.type);
        set(ccd.camera(), "Aoi/X", 8);
        set(ccd.camera(), "Aoi/Y", 4);
        set(ccd.camera(), "Aoi/W", 200);
        set(ccd.camera(), "Aoi/H", 100);
        for (const char* mode : c.modes) {
            set(ccd.camera(), "BinningMode", std::string(mode));
            const Image image = ccd.capture();
            // A mode halves a direction unless it is the one that bins only the other: BinningHV
            // makes both flags true and gives 100 x 50.
            const bool columns = std::string(mode) != "BinningV";
            const bool rows = std::string(mode) != "BinningH";
            EXPECT_EQ(image.width, columns ? 100 : 200) << std::hex << c.type << " " << mode;
            EXPECT_EQ(image.height, rows ? 50 : 100) << std::hex << c.type << " " << mode;
        }
    }
}

// The largest CCD at its fastest clock needs more than the timing table to expose for 250 ms after two delays.
TEST(CcdCamera, SettingsWhoseProgramDoesNotFitFailTheRequest) {
    Ccd ccd(0x0040);
    set(ccd.camera(), "PixelClock_KHz", 48000);
    set(ccd.camera(), "Expose_us", 250000);
    set(ccd.camera(), "FrameDelay_us", 1000);
    set(ccd.camera(), "FlashToExposeDelay_us", 1000);
    // Uses the opened camera directly, because Ccd::capture would count the expected failure as an
    // error of the test.
    const int number = ccd.open.capture();
    // The failure may show in either of two places: no request is given out, or the request ends
    // with a result other than 0. In the second case it still has to be unlocked.
    if (number >= 0) {
        EXPECT_NE(ccd.open.result(number), 0);
        ccd.open.unlock(number);
    }
    set(ccd.camera(), "Expose_us", 20000);
    // The failed program must not block the camera: after a shorter exposure the same camera
    // delivers a full image, with the delays and the clock unchanged.
    const Image image = ccd.capture();
    EXPECT_EQ(image.height, 1200);
}

TEST(CcdCamera, BrightnessFollowsExposureAndGain) {
    // The same 1024 x 768 family in two forms.
    for (const std::uint16_t type : {0x0020, 0x00A0}) {
        Ccd ccd(type);
        set(ccd.camera(), "Gain_dB", 0.0);
        set(ccd.camera(), "Expose_us", 10000);
        const double shorter = ccd.mean();
        set(ccd.camera(), "Expose_us", 20000);
        const double longer = ccd.mean();
        set(ccd.camera(), "Gain_dB", 6.0);
        const double brighter = ccd.mean();
        // Twice the exposure should double the signal, and 6 dB is a factor of 10^(6 / 20), about
        // 2. Asking for 1.5 leaves room for a constant offset and for pixels that reach the top of
        // the range.
        EXPECT_GT(longer, shorter * 1.5) << std::hex << type;
        EXPECT_GT(brighter, longer * 1.5) << std::hex << type;
    }
}

// At ten bits a pixel is two bytes, and still the scene at the window's place.
TEST(CcdCamera, TenBitImagesComeFromTheRightPlace) {
    sim::Scene scene{.width = 13, .height = 7, .bits = 10};
    for (int i = 0; i < scene.width * scene.height; ++i) {
        // 149 is odd, so the 91 samples differ modulo 1024 as well. Many of them exceed 255, so a
        // lost upper byte would show.
        scene.samples.push_back(static_cast<std::uint16_t>((i * 149 + 7) % 1024));
    }
    for (const std::uint16_t type : {0x0080, 0x00C0, 0x2030}) {
        Ccd ccd(type);
        ccd.open.camera.setScene(scene);
        set(ccd.camera(), "Aoi/X", 12);
        set(ccd.camera(), "Aoi/Y", 6);
        set(ccd.camera(), "Aoi/W", 60);
        set(ccd.camera(), "Aoi/H", 10);
        set(ccd.camera(), "PixelFormat", std::string("Mono10"));
        // Captures by hand, since Ccd::capture copies one byte per pixel.
        const int number = ccd.open.capture();
        ASSERT_GE(number, 0) << std::hex << type;
        ASSERT_EQ(ccd.open.result(number), 0) << std::hex << type;
        const CCompAccess request = ccd.open.request(number);
        EXPECT_EQ(text(request, "Image/PixelFormat"), "Mono10");
        const int width = find(request, "Image/Width").propReadI();
        const int height = find(request, "Image/Height").propReadI();
        const int left = find(request, "Image/OffsetX").propReadI();
        const int top = find(request, "Image/OffsetY").propReadI();
        EXPECT_EQ(width, 60);
        EXPECT_EQ(height, 10);
        const int pitch = find(request, "Image/LinePitch").propReadI();
        const auto* data = static_cast<const std::uint8_t*>(find(request, "Image/Data").propReadP());
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint16_t value = 0;
                // The pitch is in bytes and a pixel takes two, hence 2 * x. Copying the bytes
                // avoids any demand on the alignment of the buffer.
                std::memcpy(&value, data + static_cast<std::ptrdiff_t>(y) * pitch + 2 * x, 2);
                const int sx = (left + x) % scene.width;
                const int sy = (top + y) % scene.height;
                // The first pixel of the window at 12, 6 is sample 6 * 13 + 12 = 90, so its value
                // is (90 * 149 + 7) % 1024 = 105.
                wrong += value != scene.samples[static_cast<std::size_t>(sy * scene.width + sx)] ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << std::hex << type;
        // Comes after the last pixel was read, because this loop works on the driver's buffer and
        // not on a copy.
        ccd.open.unlock(number);
    }
}

}  // namespace
}  // namespace ox::test
