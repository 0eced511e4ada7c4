// Exact samples for a simulated sensor to see.
#pragma once

#include <cstdint>
#include <vector>

namespace ox::sim {

// Tiled from the origin of the sensor's array, and shifted to the depth in use. Exposure, gain and offset do not
// change it; binning, and the FPGA's channel gains and look-up table, do.
struct Scene {
    int width = 0;
    int height = 0;
    int bits = 8;                     // 8 or 10
    std::vector<uint16_t> samples{};  // row by row
};

}  // namespace ox::sim
