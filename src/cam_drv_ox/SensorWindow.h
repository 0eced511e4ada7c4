// The part of the pixel array that a sensor reads out, and the rule by which a sensor fits a window to its chip.
#pragma once

#include <algorithm>

namespace ox {

// Left and top count pixels of the array; width and height count pixels of the image, after binning.
struct SensorWindow {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const SensorWindow&) const = default;
};

// The default rule takes every window as it is.
struct WindowRule {
    int columnStep = 1;  // left and width are rounded down to it
    int leftStep = 1;    // the left edge alone is also rounded down to it
    int minWidth = 0;
    int minHeight = 0;

    constexpr SensorWindow apply(SensorWindow window) const {
        window.left -= window.left % columnStep;
        window.left -= window.left % leftStep;
        window.width = std::max(window.width - window.width % columnStep, minWidth);
        window.height = std::max(window.height, minHeight);
        return window;
    }
};

}  // namespace ox
