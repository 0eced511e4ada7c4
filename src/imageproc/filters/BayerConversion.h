// The pieces of a Bayer conversion that need neither driver nor request: the image descriptor handed to the
// converter, the choice of the converter's routine for an output format and mode, and the area in which white balance
// is measured. Any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "driverbase/image/ImageLayout.h"
#include "foundation/UsageInfo.h"
#include "imageproc/routines/BayerConverter.h"
#include "imageproc/routines/Image.h"

namespace ox {

// Values of "BayerConversionMode", as the filter takes them: Auto never reaches it.
enum class BayerConversionMode : std::uint32_t {
    LinearInterpolation = 0,
    AdaptiveEdgeSensing = 1,
    Auto = 2,
    PackedInterpolation = 0x80000000,
    LinearPacked = 0x80000001,
};

// Values of "WhiteBalanceCalibration".
enum WhiteBalanceCalibration : std::uint32_t { wbcOff = 0, wbcCalibrateNextFrame = 1, wbcCalibrateContinuous = 2 };

// Values of "WBAoiMode".
enum class WhiteBalanceAoiMode : std::uint32_t { Centered = 0, Full = 1, UseAoi = 2 };

// A view of an image for the converter. Without pixels of its own to point at, it allocates and owns them.
class CImage : public TIMAGE {
public:
    explicit CImage(const CImageLayout2D& layout);
    CImage(std::uint32_t imageWidth, std::uint32_t imageHeight, std::uint16_t imageBitsPerPixel,
           std::uint16_t imageBytesPerPixel, std::uint16_t imageChannels, std::uint8_t* data);
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

private:
    void allocateIfNull();

    std::unique_ptr<std::uint8_t[]> m_owned;

    USAGE(CImage)
};

using BayerRoutine = void (BayerConverterHandle::*)(const TIMAGE& src, const TIMAGE& dst) const;

struct BayerRoute {
    BayerRoutine routine;
    bool halvesHeight;  // the routine makes one line of two
    bool gainsFirst;    // the routine applies no gains, so the mosaic is multiplied beforehand
};

// The routine that converts a mosaic of the first format into the output format. Throws EInvalidOutputFormat, which
// names `filterName`, for an output format without route or with samples of another size than the mosaic's, and
// EImageProcessing for a planar output in a mode other than the packed ones.
BayerRoute chooseBayerRoute(TImageBufferPixelFormat mosaic, TImageBufferPixelFormat output, BayerConversionMode mode,
                            bool rawToPlanes, const std::string& filterName);

struct Area {
    std::uint32_t x, y, width, height;
    bool operator==(const Area&) const = default;
};

// The area in which white balance is measured on an image of width x height, always inside it: empty when the image
// is. `user` is the area given for UseAoi.
Area whiteBalanceArea(WhiteBalanceAoiMode mode, const Area& user, int width, int height);

}  // namespace ox
