// Where the stages' features stand in a setting. Applications address them by these positions.
#pragma once

#include <cstdint>

#include "driverbase/DriverEntries.h"  // ImageProcessingEntry

namespace ox {

enum class ImageDestinationEntry : std::uint16_t {
    PixelFormat = 0,
    ScalerMode = 1,
    ScalerInterpolationMode = 2,
    ImageWidth = 3,
    ImageHeight = 4,
};

}  // namespace ox
