// A smooth test picture, so that interpolated results can be compared within a step.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace ox::test {

// Samples of `channels` a pixel, row after row, below `top`.
template <class Sample>
std::vector<Sample> smoothImage(int width, int height, int channels, int top = 255) {
    std::vector<Sample> samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const double wave = std::sin(0.11 * x + 0.5 * c) * std::cos(0.07 * y);
                samples.push_back(static_cast<Sample>(std::lround(top * (0.5 + 0.4 * wave))));
            }
        }
    }
    return samples;
}

}  // namespace ox::test
