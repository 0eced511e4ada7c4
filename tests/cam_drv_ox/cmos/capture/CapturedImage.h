// Capturing one image from a simulated CMOS board and comparing it with the scene in front of the camera.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/camera/driver/CameraTesting.h"

namespace ox::test {

struct Image {
    int width = 0, height = 0, left = 0, top = 0;
    std::vector<std::uint16_t> samples;  // row by row
};

// The scene repeats beyond its edges, on both sides.
inline std::uint16_t sceneAt(const sim::Scene& scene, int x, int y) {
    const auto wrap = [](int value, int size) { return (value % size + size) % size; };
    return scene.samples[static_cast<std::size_t>(wrap(y, scene.height) * scene.width + wrap(x, scene.width))];
}

// Captures one image and takes its samples out of the request.
inline Image capture(OpenedCamera& open, int bits = 8) {
    const int number = open.capture();
    EXPECT_GE(number, 0);
    if (number < 0) {
        return {};
    }
    EXPECT_EQ(open.result(number), 0);
    const CCompAccess request = open.request(number);
    Image image{find(request, "Image/Width").propReadI(),
                find(request, "Image/Height").propReadI(),
                find(request, "Image/OffsetX").propReadI(),
                find(request, "Image/OffsetY").propReadI(),
                {}};
    const int pitch = find(request, "Image/LinePitch").propReadI();
    const auto* data = static_cast<const std::uint8_t*>(find(request, "Image/Data").propReadP());
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* line = data + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = 0; x < image.width; ++x) {
            std::uint16_t value = line[x];
            if (bits == 10) {
                std::memcpy(&value, line + 2 * x, 2);
            }
            image.samples.push_back(value);
        }
    }
    open.unlock(number);
    return image;
}

// The samples that differ from the scene, read from column `left` and the image's top row on, at every
// `stepX`-th column and `stepY`-th row.
inline int misplaced(const Image& image, const sim::Scene& scene, int left, int stepX = 1, int stepY = 1) {
    int wrong = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint16_t expected = sceneAt(scene, left + stepX * x, image.top + stepY * y);
            wrong += image.samples[static_cast<std::size_t>(y * image.width + x)] != expected ? 1 : 0;
        }
    }
    return wrong;
}

// The sample at the middle of the image, or 0 when there is none.
inline int centreOf(const Image& image) {
    return image.samples.empty()
               ? 0
               : image.samples[static_cast<std::size_t>(image.height / 2 * image.width + image.width / 2)];
}

}  // namespace ox::test
