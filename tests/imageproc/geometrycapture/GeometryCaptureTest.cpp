/*
 * Captures pictures through the whole chain of stages and checks where each source pixel ends up
 * after mirroring, scaling, turning, marking and channel splitting. The grey tests share a fixture
 * that first captures an unchanged reference picture; a test then switches a feature on through
 * its property path, captures again and compares chosen positions with the reference. One test
 * also has the result delivered into memory the application supplies, and the last uses a colour
 * camera.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "imageproc/stages/Stages.h"
#include "tests/camera/driver/CameraTesting.h"

namespace ox::test {
namespace {

// A grey picture that differs everywhere from its mirror images and turns, captured through the module's stages.
class GeometryCapture : public testing::Test {
protected:
    struct Picture {
        int width = 0, height = 0;
        std::string format;
        std::vector<std::uint8_t> pixels;

        // The checked access throws for a position outside the picture, and for every position of
        // the empty picture that a failed capture returns.
        int at(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
    };

    GeometryCapture() {
        // This capture serves only to learn the size the camera delivers. The scene is then built
        // to that size, and the second capture becomes the reference.
        const Picture first = capture();
        width = first.width;
        height = first.height;
        std::vector<std::uint16_t> samples;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Samples run from 20 to 219, rising by 3 per column and 7 per row until they
                // wrap, so a shift along either axis changes the value.
                samples.push_back(static_cast<std::uint16_t>((3 * x + 7 * y) % 200 + 20));
            }
        }
        open.camera.setScene({.width = width, .height = height, .bits = 8, .samples = samples});
        original = capture();
    }

    Picture capture() {
        const int number = open.capture();
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // and an empty picture returned.
        EXPECT_GE(number, 0);
        if (number < 0) {
            return {};
        }
        EXPECT_EQ(open.result(number), 0);
        // Size, format and pixels are read before the request is unlocked; the Picture then stands
        // on its own while further captures run.
        Picture picture{find(open.request(number), "Image/Width").propReadI(),
                        find(open.request(number), "Image/Height").propReadI(),
                        text(open.request(number), "Image/PixelFormat"), open.pixels(number)};
        open.unlock(number);
        return picture;
    }

    OpenedCamera open{{.type = 0x40BC}, &createStage};
    int width = 0, height = 0;
    Picture original;
};

TEST_F(GeometryCapture, MirrorsLeftToRight) {
    ASSERT_EQ(original.format, "Mono8");
    // If both ends of the row were equal, the corner check below would also pass on a picture that
    // was not mirrored.
    ASSERT_NE(original.at(0, 0), original.at(width - 1, 0));
    set(open.base(), "ImageProcessing/Mirror/MirrorModeGlobal", std::string("LeftRight"));
    const Picture mirrored = capture();
    ASSERT_EQ(mirrored.width, width);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 9}, std::pair{width - 1, height - 1}}) {
        EXPECT_EQ(mirrored.at(x, y), original.at(width - 1 - x, y)) << x << "," << y;
    }
}

TEST_F(GeometryCapture, ScalesToTheDestinationSize) {
    set(open.base(), "ImageDestination/ScalerMode", std::string("On"));
    set(open.base(), "ImageDestination/ImageWidth", width / 2);
    set(open.base(), "ImageDestination/ImageHeight", height / 2);
    // Output pixel (10, 3), for example, must show source pixel (21, 7).
    const Picture scaled = capture();
    ASSERT_EQ(scaled.width, width / 2);
    ASSERT_EQ(scaled.height, height / 2);
    // The nearest neighbour of output pixel (x, y) is the centre of source pixel (2x + 1, 2y + 1).
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 3}, std::pair{width / 2 - 1, height / 2 - 1}}) {
        EXPECT_EQ(scaled.at(x, y), original.at(2 * x + 1, 2 * y + 1)) << x << "," << y;
    }
}

TEST_F(GeometryCapture, TurnsAQuarterCounterClockwise) {
    set(open.base(), "ImageProcessing/!Rotation/!RotationEnable", std::string("On"));
    // Width and height change places, so output (7, 2) shows source (width - 3, 7).
    const Picture turned = capture();
    ASSERT_EQ(turned.width, height);
    ASSERT_EQ(turned.height, width);
    // The right-hand column becomes the top row.
    for (const auto& [u, v] : {std::pair{0, 0}, std::pair{7, 2}, std::pair{height - 1, width - 1}}) {
        EXPECT_EQ(turned.at(u, v), original.at(width - 1 - v, u)) << u << "," << v;
    }
}

TEST_F(GeometryCapture, DrawsACrossHairThroughTheCentre) {
    set(open.base(), "ImageProcessing/WatermarkGenerator/WatermarkEnable", std::string("On"));
    const Picture marked = capture();
    // Both lines are probed at the picture's edge, away from the crossing, where the quarter of 64
    // would be added twice. The sum wraps at 256, as samples can reach 219, and the untouched
    // neighbour shows that the vertical line ends at column x.
    const int x = (width - 1) / 2;
    const int y = (height - 1) / 2;
    EXPECT_EQ(marked.at(x, 0), (original.at(x, 0) + 64) % 256);
    EXPECT_EQ(marked.at(0, y), (original.at(0, y) + 64) % 256);
    EXPECT_EQ(marked.at(x + 1, 0), original.at(x + 1, 0));
}

TEST_F(GeometryCapture, TheApplicationsBufferGetsTheLastStagesPicture) {
    constexpr int kRequest = 1;
    set(open.base(), "ImageProcessing/Mirror/MirrorModeGlobal", std::string("TopDown"));
    set(open.base(), "ImageProcessing/!Rotation/!RotationEnable", std::string("On"));
    // Turning swaps the sides but keeps the number of bytes, so width * height is enough for the
    // result.
    std::vector<std::uint8_t> memory(static_cast<std::size_t>(width) * height, 0);
    const CCompAccess image = find(open.request(kRequest), "Image");
    // The request is configured before its memory mode, address and size are written, and unlocked
    // afterwards; only then is the next capture directed to it.
    ASSERT_EQ(open.driver->ImageRequestConfigure(kRequest), 0);
    ASSERT_EQ(appWrite(find(image, "MemoryMode"), 1), 0);
    ASSERT_EQ(appWrite(find(image, "Data"), static_cast<void*>(memory.data())), 0);
    ASSERT_EQ(appWrite(find(image, "Size"), static_cast<int>(memory.size())), 0);
    ASSERT_EQ(open.driver->ImageRequestUnlock(kRequest), 0);
    open.driver->GetLists().requestControls.child(0).child(RequestControlEntry::RequestToUse).propWriteI(kRequest);

    ASSERT_EQ(open.capture(), kRequest);
    EXPECT_EQ(find(image, "Data").propReadP(), memory.data());
    // Flipped, then turned: output (u, v) shows source (width - 1 - v, height - 1 - u).
    const auto at = [&](int u, int v) { return memory.at(static_cast<std::size_t>(v) * height + u); };
    for (const auto& [u, v] : {std::pair{0, 0}, std::pair{4, 11}, std::pair{height - 1, width - 1}}) {
        EXPECT_EQ(at(u, v), original.at(width - 1 - v, height - 1 - u)) << u << "," << v;
    }
    open.unlock(kRequest);
}

// A colour camera's picture, converted to colour and then split into its planes.
TEST(ColourChannelSplit, DeliversTheColourPlanesOneBelowTheOther) {
    OpenedCamera open{{.type = 0x40BD}, &createStage};
    // Each colour has one constant level, so interpolation between equal neighbours returns it
    // exactly: red 40, green 80, blue 120.
    open.camera.setScene({.width = 2, .height = 2, .bits = 8, .samples = {80, 40, 120, 80}});  // G R / B G
    set(open.base(), "ImageProcessing/ChannelSplit/ChannelSplitEnable", std::string("On"));
    const int number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), 0);
    EXPECT_EQ(text(open.request(number), "Image/PixelFormat"), "Mono8");
    const int width = find(open.request(number), "Image/Width").propReadI();
    const int height = find(open.request(number), "Image/Height").propReadI();
    const std::vector<std::uint8_t> pixels = open.pixels(number);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height);
    // Red, green, blue and the fourth byte, each a quarter of the lines; a pixel well inside each.
    const int plane = height / 4;
    // Skipping part * plane lines reaches the wanted plane; ten more lines and ten columns keep
    // the probe away from the borders.
    const auto at = [&](int part) { return int(pixels.at(static_cast<std::size_t>(part * plane + 10) * width + 10)); };
    EXPECT_EQ(at(0), 40);
    EXPECT_EQ(at(1), 80);
    EXPECT_EQ(at(2), 120);
    open.unlock(number);
}

}  // namespace
}  // namespace ox::test
