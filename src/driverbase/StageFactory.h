// How the driver core gets the processing stages, which it does not know itself.
#pragma once

#include <functional>
#include <memory>

namespace ox {

class CDriver;
class CFuncObj;

// Listed in the order in which an image passes the links. The numbers give the order in which the
// driver initialises, reloads and releases them.
enum class StageId : int {
    Device = 0,
    DefectivePixels = 1,
    DarkCurrent = 2,
    FlatField = 3,
    GainOffsetKnee = 6,
    Mirror = 5,
    BayerConversion = 7,
    ColorTwist = 9,
    Gamma = 8,
    LUT = 4,
    SoftScaler = 10,
    ChannelSplit = 13,
    Watermark = 12,
    Rotation = 14,
    FormatConvert = 11,
    Buffer = 15,
};

// Asked once for every id between Device and Buffer, when the setting template has its lists
// "ImageProcessing" and "ImageDestination". A stage for which it answers null is left out.
using StageFactory = std::function<std::unique_ptr<CFuncObj>(StageId id, CDriver* driver)>;

}  // namespace ox
