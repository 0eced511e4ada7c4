// The pictures that the simulator draws itself, all of 10 bits.
#pragma once

#include "simulator/optics/Picture.h"

namespace ox::sim {

// At this exposure and a gain of 1, the chart's grey patch fills this share of the range, and nothing is saturated.
constexpr double kChartExposure_us = 20000;
constexpr double kChartGrey = 0.45;

// Colour patches along the top, a star on the left and line pairs on the right of the grey patch, which covers the
// central 64 x 64 pixels and more, and grey steps along the bottom.
Scene drawChart(Size array, bool mosaic);

// The FPGA's test patterns, to be tiled. The ramp rises by one 8-bit step for each column.
Scene drawGreyRamp();
Scene drawColourBars();  // always a mosaic

}  // namespace ox::sim
