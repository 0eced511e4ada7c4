// Where the stages' features stand in a setting. Applications address them by these positions.
#pragma once

#include <cstdint>

namespace ox {

enum class ImageProcessingEntry : std::uint16_t {
    DefectivePixelsFilter = 0,
    DarkCurrentFilter = 1,
    FlatFieldFilter = 2,
    TapSort = 3,
    GainOffsetKnee = 4,
    MirrorMode = 5,
    Mirror = 6,
    ColorProcessing = 7,  // the first of the Bayer conversion's ten
    ColorTwist = 17,
    Gamma = 18,
    LUTOperations = 19,
    ChannelSplit = 20,
    WatermarkGenerator = 21,
    Rotation = 22,
};

enum class ImageDestinationEntry : std::uint16_t {
    PixelFormat = 0,
    ScalerMode = 1,
    ScalerInterpolationMode = 2,
    ImageWidth = 3,
    ImageHeight = 4,
};

}  // namespace ox
