// What a colour camera delivers through the exports: every byte of a four-byte colour image is the image's own.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/system/ModuleTesting.h"

namespace oxsphere::test {
namespace {

struct Picture {
    int result = 0;
    int width = 0, height = 0;
    std::string format;
    std::vector<std::uint8_t> bytes;
};

class ColourCapture : public ModuleTest {
protected:
    void SetUp() override {
        ox::sim::Camera& camera = plug({.type = 0x40BD, .serial = "KS000401"});
        ox::sim::Scene scene{.width = 64, .height = 48, .bits = 8};
        for (int i = 0; i < scene.width * scene.height; ++i) {
            scene.samples.push_back(static_cast<std::uint16_t>(40 + (i * 7) % 200));
        }
        camera.setScene(scene);
        ASSERT_EQ(enumerate(), 1);
        driverData = open("KS000401");
    }

    Component setting(const std::string& path) const { return at(driverData, "ImagingSubsystem/Setting/Base/" + path); }
    Component system(const std::string& path) const { return at(driverData, "System/" + path); }

    Picture capture() {
        Picture picture;
        picture.result = captureOne(driverData, [&](const Component& request) {
            picture.width = static_cast<int>(at(request, "Image/Width").readInt());
            picture.height = static_cast<int>(at(request, "Image/Height").readInt());
            picture.format = at(request, "Image/PixelFormat").valueText();
            const auto* data = static_cast<const std::uint8_t*>(at(request, "Image/Data").readPointer());
            const auto size = static_cast<std::size_t>(at(request, "Image/Size").readInt());
            if (data != nullptr) {
                picture.bytes.assign(data, data + size);
            }
        });
        return picture;
    }

    Component driverData;
};

// The channel split puts the fourth byte of each pixel into a plane of its own: the last quarter of the rows in
// Vertical mode, the last quarter of each row in Horizontal mode. A request's buffer first filled by MemoryInit keeps
// nothing of that fill once MemoryInit is off again.
TEST_F(ColourCapture, TheFourthPlaneOfTheChannelSplitIsZero) {
    ASSERT_EQ(setting("ImageDestination/PixelFormat").valueText(), "Auto");
    const Picture colour = capture();
    ASSERT_EQ(colour.result, 0);
    ASSERT_EQ(colour.format, "RGBx888Packed");
    const int width = colour.width, height = colour.height;
    ASSERT_EQ(setting("ImageProcessing/ChannelSplit/ChannelSplitEnable").writeTexts({"On"}), 0);

    struct Mode {
        const char* name;
        int width, height;
        // Whether the byte at (x, y) of the split image belongs to the fourth plane.
        bool (*fourth)(int x, int y, int width, int height);
    };
    const Mode modes[] = {
        {"Vertical", width, 4 * height, [](int, int y, int, int h) { return y >= 3 * h; }},
        {"Horizontal", 4 * width, height, [](int x, int, int w, int) { return x >= 3 * w; }},
    };
    for (const Mode& mode : modes) {
        ASSERT_EQ(setting("ImageProcessing/ChannelSplit/ChannelSplitMode").writeTexts({mode.name}), 0);
        for (const char* memoryInit : {"On", "Off"}) {
            SCOPED_TRACE(std::string(mode.name) + ", MemoryInit " + memoryInit);
            ASSERT_EQ(system("MemoryInit/MemoryInitValue").writeTexts({"171"}), 0);
            ASSERT_EQ(system("MemoryInit/MemoryInitEnable").writeTexts({memoryInit}), 0);
            const Picture split = capture();
            ASSERT_EQ(split.result, 0);
            ASSERT_EQ(split.format, "Mono8");
            ASSERT_EQ(split.width, mode.width);
            ASSERT_EQ(split.height, mode.height);
            ASSERT_EQ(split.bytes.size(), static_cast<std::size_t>(mode.width) * mode.height);
            std::size_t fourth = 0, stale = 0;
            for (int y = 0; y < mode.height; ++y) {
                for (int x = 0; x < mode.width; ++x) {
                    if (mode.fourth(x, y, width, height)) {
                        ++fourth;
                        stale += split.bytes[static_cast<std::size_t>(y) * mode.width + x] != 0 ? 1 : 0;
                    }
                }
            }
            EXPECT_EQ(fourth, static_cast<std::size_t>(width) * height);
            EXPECT_EQ(stale, 0u) << "bytes of the fourth plane that are not 0";
        }
    }
}

}  // namespace
}  // namespace oxsphere::test
