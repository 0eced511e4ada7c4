// Maps every sample through a table given as levels and values, in place. Samples have 8 or 16 bits, 1, 3 or 4 of
// them a pixel, each channel with its own table; with `Used` 3 of 4 channels the fourth keeps its value.
//
// The levels rise. A sample from levels[k] up to below levels[k + 1] takes, by the interpolation:
//     Threshold  values[k];
//     Linear     the straight line from (levels[k], values[k]) to (levels[k + 1], values[k + 1]);
//     Cubic      the cubic through the points k - 1 to k + 2 (the nearest four at either end);
// a sample equal to the last level takes the last value, and one below the first level or above the last stays as
// it is. Results are rounded to nearest, halves upwards, and limited to the sample's range.
#pragma once

#include <array>
#include <cstdint>

#include "platform/primitives/Status.h"

namespace ox::prim {

enum class Interpolation { Threshold, Linear, Cubic };

struct LevelTable {
    const std::int32_t* values = nullptr;
    const std::int32_t* levels = nullptr;
    int count = 0;  // of levels and of values; at least 2
};

// A table with fewer than 2 levels, without values or levels, or with levels that do not rise is a bad size.
template <class Sample, int Channels, int Used = Channels>
Status lookUp(ImageView<Sample> image, const std::array<LevelTable, Used>& tables, Interpolation interpolation);

}  // namespace ox::prim
