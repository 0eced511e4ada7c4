// The pixel formats of image buffers. What each one looks like in memory is told by CImageLayout2D.
#pragma once

#include <cstdint>

namespace ox {

// The values are published in properties and stored in settings; 19 is no format.
enum TImageBufferPixelFormat : std::int32_t {
    ibpfAuto = -1,  // a choice, not a layout: has no geometry
    ibpfRaw = 0,    // likewise
    ibpfMono8 = 1,
    ibpfMono16 = 2,
    ibpfRGBx888Packed = 3,
    ibpfYUV422Packed = 4,
    ibpfRGBx888Planar = 5,
    ibpfMono10 = 6,
    ibpfMono12 = 7,
    ibpfMono14 = 8,
    ibpfRGB888Packed = 9,
    ibpfYUV444Planar = 10,
    ibpfMono32 = 11,
    ibpfYUV422Planar = 12,
    ibpfRGB101010Packed = 13,
    ibpfRGB121212Packed = 14,
    ibpfRGB141414Packed = 15,
    ibpfRGB161616Packed = 16,
    ibpfYUV422_UYVYPacked = 17,
    ibpfMono12Packed_V2 = 18,
    ibpfYUV422_10Packed = 20,
    ibpfYUV422_UYVY_10Packed = 21,
    ibpfBGR888Packed = 22,
    ibpfBGR101010Packed_V2 = 23,
    ibpfYUV444_UYVPacked = 24,
    ibpfYUV444_UYV_10Packed = 25,
    ibpfYUV444Packed = 26,
    ibpfYUV444_10Packed = 27,
    ibpfMono12Packed_V1 = 28,
};

// Values of the attribute baBayerMosaicParity: the colours of the first two pixels of the first line.
enum TBayerMosaicParity : std::int32_t {
    bmpUndefined = -1,
    bmpGreenRed = 0,
    bmpRedGreen = 1,
    bmpBlueGreen = 2,
    bmpGreenBlue = 3,
};

}  // namespace ox
