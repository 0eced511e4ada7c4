/*
 * Derives an output size and a shift from the bounds of the turned image and has the rotate
 * primitive fill a new output buffer of that size. DoExecute computes the geometry once, installs
 * the output, lets Turn choose sample type and channel count from the source's pixel format, and
 * then releases the source. GetOutputDimension goes through the same calculation, so a size asked
 * for beforehand matches the delivered image as long as the angle and the input size stay the
 * same.
 */
#include "imageproc/filters/FltRotate.h"

#include <cmath>
#include <cstdlib>

#include "driverbase/image/LayoutView.h"
#include "platform/primitives/Rotate.h"

namespace ox {

namespace {

constexpr const char* kWhere = "ox::CFltRotate::DoExecute";

// Each corner coordinate is cut towards zero before the two are added.
int span(double low, double high) {
    // The two magnitudes add up to the distance between the bounds only while low is at or below
    // zero and high at or above it. Bounds of -49.9 and 86.6 give 49 + 86 = 135.
    return std::abs(static_cast<int>(std::trunc(low))) + std::abs(static_cast<int>(std::trunc(high)));
}

template <class Sample, int Channels>
void turnImage(const CImageLayout2D& source, CImageLayout2D& output, int plane, double angle, double xShift,
               double yShift, const char* name) {
    CheckPrimitive(prim::rotate<Sample, Channels>(viewOf<const Sample>(source, plane), viewOf<Sample>(output, plane),
                                                  angle, xShift, yShift),
                   kWhere, name);
}

}  // namespace

CFltRotate::CFltRotate() : CFltBase("Rotate", false) {
    // Each format listed here has a case in Turn; one added here alone would end in the exception
    // of Turn's default branch.
    RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16, ibpfBGR888Packed, ibpfRGB888Packed,
                          ibpfRGB101010Packed, ibpfRGB121212Packed, ibpfRGB141414Packed, ibpfRGB161616Packed,
                          ibpfRGBx888Packed, ibpfRGBx888Planar, ibpfYUV444_UYVPacked, ibpfYUV444_UYV_10Packed,
                          ibpfYUV444Packed, ibpfYUV444_10Packed});
}

CFltRotate::Geometry CFltRotate::outputGeometry(int width, int height) const {
    const prim::Bounds bounds = prim::rotatedBounds(width, height, m_angle);
    // The shifts are the negated minima and keep their fraction: with xMin at -49.9 the picture
    // moves by 49.9, so its lowest x comes to lie at 0.
    return {span(bounds.xMin, bounds.xMax), span(bounds.yMin, bounds.yMax), -bounds.xMin, -bounds.yMin};
}

void CFltRotate::GetOutputDimension(const CImageLayout2D& image, std::uint32_t* width, std::uint32_t* height) const {
    const Geometry geometry = outputGeometry(image.GetWidth(), image.GetHeight());
    if (width != nullptr) {
        *width = static_cast<std::uint32_t>(geometry.width);
    }
    if (height != nullptr) {
        *height = static_cast<std::uint32_t>(geometry.height);
    }
}

CImageLayout2D* CFltRotate::DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) {
    const Geometry geometry = outputGeometry(image->GetWidth(), image->GetHeight());
    SetOutputFormat(image->GetPixelFormat());
    CImageLayout2D& output = InstallOutput(driver, request, *image, GetOutputFormat(), geometry.width, geometry.height);
    Turn(*image, output, geometry);
    // Turn reads the source's memory, so the buffer is given up only after it has returned.
    image->UnlockBuffer();
    m_pCurrentOutput = &output;
    return &output;
}

void CFltRotate::Turn(const CImageLayout2D& source, CImageLayout2D& output, const Geometry& geometry) const {
    const double a = m_angle;
    const double x = geometry.xShift;
    const double y = geometry.yShift;
    switch (source.GetPixelFormat()) {
        case ibpfMono8:
            turnImage<std::uint8_t, 1>(source, output, 0, a, x, y, "ippiRotate_8u_C1R");
            break;
        case ibpfMono10:
        case ibpfMono12:
        case ibpfMono14:
        case ibpfMono16:
            turnImage<std::uint16_t, 1>(source, output, 0, a, x, y, "ippiRotate_16u_C1R");
            break;
        case ibpfRGB888Packed:
        case ibpfBGR888Packed:
        case ibpfYUV444_UYVPacked:
        case ibpfYUV444Packed:
            turnImage<std::uint8_t, 3>(source, output, 0, a, x, y, "ippiRotate_8u_C3R");
            break;
        case ibpfRGB101010Packed:
        case ibpfRGB121212Packed:
        case ibpfRGB141414Packed:
        case ibpfRGB161616Packed:
        case ibpfYUV444_UYV_10Packed:
        case ibpfYUV444_10Packed:
            turnImage<std::uint16_t, 3>(source, output, 0, a, x, y, "ippiRotate_16u_C3R");
            break;
        case ibpfRGBx888Packed:
            // The fourth byte travels with its pixel, so that no byte of the output stays unwritten.
            turnImage<std::uint8_t, 4>(source, output, 0, a, x, y, "ippiRotate_8u_AC4R");
            break;
        case ibpfRGBx888Planar:
            // The planes get the same angle and shift, so the three samples of a pixel stay
            // together.
            for (int plane = 0; plane < 3; ++plane) {
                turnImage<std::uint8_t, 1>(source, output, plane, a, x, y, "ippiRotate_8u_C1R");
            }
            break;
        default:
            throw EInvalidInputFormat(GetName());
    }
}

}  // namespace ox
