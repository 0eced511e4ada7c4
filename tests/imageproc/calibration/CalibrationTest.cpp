/*
 * Takes the dark current, flat field and defective pixel corrections through a whole driver with a
 * simulated camera. A test shows a scene with a few deviating pixels, calibrates on it, switches
 * the correction on and expects an even image. Several then save the settings, replace the driver
 * and load them again, to show that the calibration data survives. The mode is set anew after such
 * a reload, and the colour tests also select the raw format again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "imageproc/stages/Stages.h"
#include "platform/properties/PropHandling.h"
#include "tests/camera/driver/CameraTesting.h"

namespace ox::test {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 8;

// A grey camera whose driver has the module's stages, looking at a small window.
class Calibration : public testing::Test {
protected:
    // The camera is opened with a driver first, which reopen() replaces at once by one that is
    // given createStage.
    explicit Calibration(std::uint16_t type = 0x40BC) : open({.type = type}) { reopen(); }
    // Removes what saveCloseAndReopen() stored, so that no test leaves settings behind in the
    // user's storage.
    ~Calibration() override { phDeleteStoredSetting(m_stored.c_str(), StorageFlag::Native, StorageScope::User); }

    void reopen() {
        // The old driver has to be gone before the new one is built on the same device. Assigning
        // the new one directly would construct it while the old one still existed.
        open.driver.reset();
        open.driver = std::make_unique<CKestrel>(open.device, KestrelFuncParts{}, &createStage);
        // The window belongs to the driver's settings, so a new driver needs it again. The scenes
        // and the pixel indices below count on 64 x 8.
        const CCompAccess camera = find(open.base(), "Camera");
        set(camera, "Aoi/X", 0);
        set(camera, "Aoi/Y", 0);
        set(camera, "Aoi/W", kWidth);
        set(camera, "Aoi/H", kHeight);
    }

    // Saves the driver's data, closes the device and opens it again with what was saved.
    void saveCloseAndReopen() {
        // A failed ASSERT leaves this helper but not the test that called it; the checks after the
        // call still run.
        ASSERT_EQ(open.driver->SaveSettings(m_stored, StorageFlag::Native, StorageScope::User), 0);
        reopen();
        ASSERT_EQ(open.driver->LoadSettings(m_stored, StorageFlag::Native, StorageScope::User, true), 0);
    }

    // A scene of one value with a few pixels of their own.
    void show(int value, const std::vector<std::tuple<int, int, int>>& planted) {
        // Starts from an even scene and then overwrites single pixels in list order, so a later
        // entry for the same place wins. showColours() relies on that.
        std::vector<std::uint16_t> samples(kWidth * kHeight, static_cast<std::uint16_t>(value));
        for (const auto& [x, y, v] : planted) {
            samples[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint16_t>(v);
        }
        open.camera.setScene({.width = kWidth, .height = kHeight, .bits = 8, .samples = samples});
    }

    std::vector<std::uint8_t> captured() {
        const int number = open.capture();
        EXPECT_GE(number, 0);
        // A failed capture yields an empty vector, which isUniform() and showsTheField() both
        // answer with false.
        if (number < 0) {
            return {};
        }
        EXPECT_EQ(open.result(number), 0);
        EXPECT_EQ(find(open.request(number), "Image/Width").propReadI(), kWidth);
        // The pixels are fetched before the unlock, because the request's buffer may be reused
        // afterwards.
        std::vector<std::uint8_t> pixels = open.pixels(number);
        open.unlock(number);
        return pixels;
    }

    void setMode(const std::string& list, const std::string& mode) {
        set(open.base(), "ImageProcessing/" + list + "/Mode", mode);
    }

    static bool isUniform(const std::vector<std::uint8_t>& pixels, int value) {
        // all_of is true for an empty range, so emptiness is ruled out separately.
        return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [value](int p) { return p == value; });
    }

    OpenedCamera open;

private:
    // Tests run side by side: each keeps its data under a name of its own.
    const std::string m_stored =
        std::string("CalibrationTest") + testing::UnitTest::GetInstance()->current_test_info()->name();
};

// A colour camera, delivering its mosaic as it comes.
class MosaicCalibration : public Calibration {
protected:
    MosaicCalibration() : Calibration(0x40BD) { useRaw(); }

    // The pixel format is lost with the driver, so tests call this again after reopening.
    void useRaw() { set(open.base(), "ImageDestination/PixelFormat", std::string("Raw")); }

    // A field of red 200, green 100 and blue 40, in the layout G R / B G, with a few pixels of their own.
    void showColours(const std::vector<std::tuple<int, int, int>>& planted) {
        std::vector<std::tuple<int, int, int>> pixels;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                pixels.emplace_back(x, y, colourAt(x, y));
            }
        }
        // The planted pixels come after the whole field, so they replace the field's colour at
        // their places.
        pixels.insert(pixels.end(), planted.begin(), planted.end());
        show(0, pixels);
    }
    static int colourAt(int x, int y) {
        // Column parity gives bit 0 and row parity bit 1: (0,0) is 0 and green, (1,0) is 1 and
        // red, (0,1) is 2 and blue, (1,1) is 3 and green.
        const int phase = (x & 1) ^ (2 * (y & 1));
        return phase == 1 ? 200 : phase == 2 ? 40 : 100;
    }
    // Each pixel within one step of the field's colour at its place.
    static bool showsTheField(const std::vector<std::uint8_t>& pixels) {
        if (pixels.size() != static_cast<std::size_t>(kWidth * kHeight)) {
            return false;
        }
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (std::abs(pixels[static_cast<std::size_t>(y * kWidth + x)] - colourAt(x, y)) > 1) {
                    return false;
                }
            }
        }
        return true;
    }
};

TEST_F(MosaicCalibration, FlatFieldEvensOutEachColourOnItsOwn) {
    // A weak and a strong pixel in each of red and blue, so that the colours keep their means.
    const std::vector<std::tuple<int, int, int>> uneven = {{1, 0, 100}, {3, 0, 250}, {5, 0, 250},
                                                           {0, 1, 20},  {2, 1, 60},  {10, 4, 150}};
    // The three red pixels add up to 600 = 3 x 200 and the two blue ones to 80 = 2 x 40. The green
    // pixel of 150 lifts the mean of the 256 greens by about 0.2, which the tolerance of one step
    // absorbs.
    showColours(uneven);
    // Makes sure that the uncorrected image fails the check, since the later success would
    // otherwise prove nothing.
    ASSERT_FALSE(showsTheField(captured()));
    set(open.base(), "ImageProcessing/FlatFieldFilter/CalibrationImageCount", 1);
    setMode("FlatFieldFilter", "Calibrate");
    captured();
    setMode("FlatFieldFilter", "On");
    EXPECT_TRUE(showsTheField(captured()));

    saveCloseAndReopen();
    useRaw();
    setMode("FlatFieldFilter", "On");
    EXPECT_TRUE(showsTheField(captured()));
}

TEST_F(MosaicCalibration, AColouredFieldHasNoColdColour) {
    // The planted pixel lies in an even column and an odd row, so it is blue: 10 where 40 is
    // normal. Measured against the whole image, whose mean is about 110, the other blue pixels
    // would look cold as well; the count of 1 shows that they are not.
    showColours({{6, 3, 10}});
    setMode("DefectivePixelsFilter", "Calibrate cold pixel");
    captured();
    const CCompAccess found =
        find(open.driver->GetSettingTemplateHandle(), "ImageProcessing/DefectivePixelsFilter/DefectivePixelsFound");
    EXPECT_EQ(found.propReadI(), 1);
}

TEST_F(Calibration, DarkCurrentRemovesTheFixedPattern) {
    const std::vector<std::tuple<int, int, int>> hot = {{5, 1, 40}, {30, 4, 60}, {63, 7, 25}};
    show(10, hot);
    ASSERT_FALSE(isUniform(captured(), 10));
    set(open.base(), "ImageProcessing/DarkCurrentFilter/CalibrationImageCount", 2);
    setMode("DarkCurrentFilter", "Calibrate");
    // Two captures, matching the image count set above. After the second the filter leaves
    // calibration by itself and its mode reads Off.
    captured();
    captured();
    EXPECT_EQ(text(open.base(), "ImageProcessing/DarkCurrentFilter/Mode"), "Off");
    setMode("DarkCurrentFilter", "On");
    // The result is 10 and not 0: the correction takes away the excess of a hot pixel, 40 - 30 =
    // 10, and keeps the level the image has in common.
    EXPECT_TRUE(isUniform(captured(), 10));

    saveCloseAndReopen();
    setMode("DarkCurrentFilter", "On");
    EXPECT_TRUE(isUniform(captured(), 10));
}

TEST_F(Calibration, FlatFieldEvensOutTheSensitivity) {
    // Against a field of 100 these pixels need factors of about 2, 0.5 and 1.25.
    const std::vector<std::tuple<int, int, int>> uneven = {{2, 0, 50}, {40, 3, 200}, {17, 6, 80}};
    show(100, uneven);
    set(open.base(), "ImageProcessing/FlatFieldFilter/CalibrationImageCount", 1);
    setMode("FlatFieldFilter", "Calibrate");
    captured();
    EXPECT_EQ(text(open.base(), "ImageProcessing/FlatFieldFilter/Mode"), "Off");
    setMode("FlatFieldFilter", "On");
    EXPECT_TRUE(isUniform(captured(), 100));

    saveCloseAndReopen();
    setMode("FlatFieldFilter", "On");
    // Half the light: the same pixels are half as bright.
    show(50, {{2, 0, 25}, {40, 3, 100}, {17, 6, 40}});
    // Shows that the correction multiplies: 25 x 2, 100 x 0.5 and 40 x 1.25 all give 50. An added
    // difference of 50 would have turned the 25 into 75.
    EXPECT_TRUE(isUniform(captured(), 50));
}

TEST_F(Calibration, DefectivePixelsAreFoundAndReplaced) {
    // Leaky pixels are looked for in a nearly dark scene, where 200 and 90 stand out from 3.
    show(3, {{9, 2, 200}, {50, 5, 90}});
    setMode("DefectivePixelsFilter", "Calibrate leaky pixel");
    captured();
    EXPECT_EQ(text(open.base(), "ImageProcessing/DefectivePixelsFilter/Mode"), "Off");
    // The same places now stick at 255 in a brighter scene, so the correction has to work from the
    // stored positions. The neighbours to the left and right are both 120, and so is their
    // average.
    const std::vector<std::tuple<int, int, int>> stuck = {{9, 2, 255}, {50, 5, 255}};
    show(120, stuck);
    setMode("DefectivePixelsFilter", "Replace 3x1 average");
    EXPECT_TRUE(isUniform(captured(), 120));

    saveCloseAndReopen();
    setMode("DefectivePixelsFilter", "Replace 3x1 average");
    EXPECT_TRUE(isUniform(captured(), 120));
}

}  // namespace
}  // namespace ox::test
