// The inner samples of one mosaic row for the fixed-point colour kernels, as vector kernels: samples 1 to width - 2
// of a row that has rows above and below it. Internal to the routine library.
#pragma once

#include <cstdint>

#include "imageproc/routines/FourthChannel.h"

namespace ox::fixed {

struct Row {
    const std::uint8_t* above;
    const std::uint8_t* here;
    const std::uint8_t* below;
    std::uint8_t* out;
    int width;
    std::uint32_t phase;  // of the row's first sample
};

struct Constants {
    std::int32_t gain[3];  // in steps of 1/32: blue, green, red
    std::int32_t u[3];     // chroma weights in steps of 1/1024: blue, green, red
    std::int32_t v[3];
};

// Blue, green and red into pixels of four bytes, and the fourth as told.
void innerColour(const Row& row, const Constants& constants, FourthChannel fourth);
// Y and then U (even columns) or V (odd columns) into pixels of two bytes.
void innerYuv(const Row& row, const Constants& constants);

}  // namespace ox::fixed
