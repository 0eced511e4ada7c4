/*
 * Resamples an image to a width and height set beforehand and hands on the result in the source's
 * own pixel format. DoExecute installs an output of the configured size, and Resample then picks
 * the primitive that matches the sample width and channel layout of the source. Size and
 * interpolation are members that the setters change between runs, so they must be set before an
 * image arrives; until then the size is 0 x 0 and the interpolation nearest neighbour.
 */
#include "imageproc/filters/FltSoftScaler.h"

#include "driverbase/image/LayoutView.h"

namespace ox {

namespace {

constexpr const char* kWhere = "ox::CFltSoftScaler::DoExecute";

template <class Sample, int Channels>
void resizeWhole(const CImageLayout2D& source, CImageLayout2D& output, prim::Interpolation interpolation,
                 const char* name) {
    // Formats of 10 to 16 bits share a 16-bit sample type, so the type alone does not tell the
    // largest value. A channel depth of 12 gives (1 << 12) - 1 = 4095.
    const int maxValue = (1 << source.GetChannelBitDepth()) - 1;
    CheckPrimitive(
        prim::resize<Sample, Channels>(viewOf<const Sample>(source), viewOf<Sample>(output), interpolation, maxValue),
        kWhere, name);
}

}  // namespace

CFltSoftScaler::CFltSoftScaler() : CFltBase("SoftScaler", false) {
    // Resample needs a case for each format registered here, since its default branch throws.
    RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16, ibpfBGR888Packed, ibpfRGB888Packed,
                          ibpfRGB101010Packed, ibpfRGB121212Packed, ibpfRGB141414Packed, ibpfRGB161616Packed,
                          ibpfRGBx888Packed, ibpfRGBx888Planar, ibpfYUV422Packed, ibpfYUV422_UYVYPacked,
                          ibpfYUV444_UYVPacked, ibpfYUV444_UYV_10Packed, ibpfYUV444Packed, ibpfYUV444_10Packed});
}

void CFltSoftScaler::SetInterpolationMode(int mode) {
    // The enum has int as its fixed underlying type, so the cast is defined for any int; a 7, for
    // example, matches no enumerator and reaches the default branch.
    switch (static_cast<ScalerInterpolation>(mode)) {
        case ScalerInterpolation::NearestNeighbor:
            m_interpolation = prim::Interpolation::Nearest;
            break;
        case ScalerInterpolation::Linear:
            m_interpolation = prim::Interpolation::Linear;
            break;
        case ScalerInterpolation::Cubic:
            m_interpolation = prim::Interpolation::Cubic;
            break;
        default:
            break;
    }
}

void CFltSoftScaler::GetOutputSize(int* width, int* height) const {
    // Either pointer may be null when the caller wants only the other value.
    if (width != nullptr) {
        *width = m_width;
    }
    if (height != nullptr) {
        *height = m_height;
    }
}

CImageLayout2D* CFltSoftScaler::DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) {
    // The output is what the source is, even when it arrives in another format than the stage expected.
    CImageLayout2D& output = InstallOutput(driver, request, *image, image->GetPixelFormat(), m_width, m_height);
    Resample(*image, output);
    // The source has to stay locked until Resample has read its last sample.
    image->UnlockBuffer();
    m_pCurrentOutput = &output;
    return &output;
}

void CFltSoftScaler::Resample(const CImageLayout2D& source, CImageLayout2D& output) const {
    switch (source.GetPixelFormat()) {
        case ibpfMono8:
            resizeWhole<std::uint8_t, 1>(source, output, m_interpolation, "ippiResizeSqrPixel_8u_C1R");
            break;
        case ibpfMono10:
        case ibpfMono12:
        case ibpfMono14:
        case ibpfMono16:
            resizeWhole<std::uint16_t, 1>(source, output, m_interpolation, "ippiResizeSqrPixel_16u_C1R");
            break;
        // All four bytes are resampled as channels, the fourth like the colours.
        case ibpfRGBx888Packed:
            resizeWhole<std::uint8_t, 4>(source, output, m_interpolation, "ippiResizeSqrPixel_8u_C4R");
            break;
        case ibpfRGB888Packed:
        case ibpfBGR888Packed:
        case ibpfYUV444_UYVPacked:
        case ibpfYUV444Packed:
            resizeWhole<std::uint8_t, 3>(source, output, m_interpolation, "ippiResizeSqrPixel_8u_C3R");
            break;
        case ibpfRGB101010Packed:
        case ibpfRGB121212Packed:
        case ibpfRGB141414Packed:
        case ibpfRGB161616Packed:
        case ibpfYUV444_UYV_10Packed:
        case ibpfYUV444_10Packed:
            resizeWhole<std::uint16_t, 3>(source, output, m_interpolation, "ippiResizeSqrPixel_16u_C3R");
            break;
        case ibpfRGBx888Planar:
            // Each plane is resized as a one-channel image of its own. The limit argument is left
            // out here, as these samples are whole bytes.
            for (int plane = 0; plane < 3; ++plane) {
                CheckPrimitive(prim::resize<std::uint8_t, 1>(viewOf<const std::uint8_t>(source, plane),
                                                             viewOf<std::uint8_t>(output, plane), m_interpolation),
                               kWhere, "ippiResizeSqrPixel_8u_P3R");
            }
            break;
        case ibpfYUV422Packed:
        case ibpfYUV422_UYVYPacked:
            // In 4:2:2 two neighbouring pixels share their chroma, so the data cannot be resized
            // as independent channels. The last argument tells the two byte orders apart: true for
            // ibpfYUV422Packed, false for ibpfYUV422_UYVYPacked.
            CheckPrimitive(prim::resizeYuv422(viewOf<const std::uint8_t>(source), viewOf<std::uint8_t>(output),
                                              m_interpolation, source.GetPixelFormat() == ibpfYUV422Packed),
                           kWhere, "ippiResizeYUV422_8u_C2R");
            break;
        default:
            throw EInvalidInputFormat(GetName());
    }
}

}  // namespace ox
