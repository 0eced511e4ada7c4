/*
 * Prepares what a Bayer converter needs before it runs. Image descriptors are filled from a layout
 * or from plain numbers, with memory of their own when no pixels are given. The routine is chosen
 * from output format and mode, together with flags that tell the caller whether the height is
 * halved and whether gains must be applied beforehand. The white balance area is cut to the image
 * by one helper that treats columns and rows alike.
 */
#include "imageproc/filters/BayerConversion.h"

#include <algorithm>

#include "foundation/Error.h"

namespace ox {

CImage::CImage(const CImageLayout2D& layout) {
    pData = layout.GetDataPtr();
    pitch = static_cast<std::uint32_t>(layout.GetLinePitch(0));
    width = static_cast<std::uint32_t>(layout.GetWidth());
    height = static_cast<std::uint32_t>(layout.GetHeight());
    bytesPerPixel = static_cast<std::uint16_t>(layout.GetPixelPitch(0));
    channels = static_cast<std::uint16_t>(layout.GetChannelCount());
    // Uses the channel count set just above, so the two assignments must keep their order. Three
    // channels of 8 bits give 24.
    bitsPerPixel = static_cast<std::uint16_t>(layout.GetChannelBitDepth() * channels);
    allocateIfNull();
}

CImage::CImage(std::uint32_t imageWidth, std::uint32_t imageHeight, std::uint16_t imageBitsPerPixel,
               std::uint16_t imageBytesPerPixel, std::uint16_t imageChannels, std::uint8_t* data) {
    pData = data;
    width = imageWidth;
    height = imageHeight;
    bitsPerPixel = imageBitsPerPixel;
    bytesPerPixel = imageBytesPerPixel;
    channels = imageChannels;
    // Rows follow each other without padding, so memory passed in must be laid out that way. This
    // also matches the size that allocateIfNull reserves.
    pitch = imageBytesPerPixel * imageWidth;
    allocateIfNull();
}

void CImage::allocateIfNull() {
    if (pData == nullptr) {
        // The first factor is widened to std::size_t so that the product is not formed in 32 bits.
        const std::size_t size = std::size_t{width} * height * bytesPerPixel;
        // An empty image still gets one byte, so a null pData afterwards means that the allocation
        // failed. Failure does not throw: pData stays null and ownsData becomes false.
        m_owned.reset(new (std::nothrow) std::uint8_t[size > 0 ? size : 1]);
        pData = m_owned.get();
        ownsData = pData != nullptr;
    }
}

namespace {

// Looks at the output format first and at the mode only where it matters. Grey outputs ignore the
// mode and choose by rawToPlanes, which colour outputs ignore in turn.
BayerRoute routeFor(TImageBufferPixelFormat output, BayerConversionMode mode, bool rawToPlanes,
                    const std::string& filterName) {
    using H = BayerConverterHandle;
    // Picks among the routines for one colour format. Both packed modes halve the height. Adaptive
    // edge sensing uses the same routine for each format and is the one route that wants its gains
    // applied first. Auto and unknown modes fall to the linear routine.
    const auto colour = [mode](BayerRoutine packed, BayerRoutine linearPacked, BayerRoutine linear) -> BayerRoute {
        switch (mode) {
            case BayerConversionMode::PackedInterpolation:
                return {packed, true, false};
            case BayerConversionMode::LinearPacked:
                return {linearPacked, true, false};
            case BayerConversionMode::AdaptiveEdgeSensing:
                return {&H::convertAdaptiveEdgeSensing, false, true};
            default:
                return {linear, false, false};
        }
    };
    switch (output) {
        case ibpfMono8:
            return {rawToPlanes ? &H::rawToPlanes8 : &H::convertMono8, false, false};
        case ibpfMono10:
        case ibpfMono12:
        case ibpfMono14:
        case ibpfMono16:
            return {rawToPlanes ? &H::rawToPlanes16 : &H::convertMono16, false, false};
        case ibpfRGBx888Packed:
            return colour(&H::convertPackedInterpolation, &H::convertLinearPacked, &H::convertLinearRGB32);
        case ibpfRGB888Packed:
            return colour(&H::convertPackedInterpolation, &H::convertLinearPacked, &H::convertLinearRGB24);
        case ibpfBGR888Packed:
            // Only the linear demosaic writes red first.
            if (mode == BayerConversionMode::LinearInterpolation || mode == BayerConversionMode::Auto) {
                return {&H::convertLinearBGR24, false, false};
            }
            // Other modes leave the switch and end in the exception for an invalid output format.
            break;
        case ibpfRGB101010Packed:
        case ibpfRGB121212Packed:
        case ibpfRGB141414Packed:
        case ibpfRGB161616Packed:
            return colour(&H::convertPackedInterpolation16, &H::convertLinearPacked16, &H::convertLinearRGB48);
        case ibpfRGBx888Planar:
            if (mode == BayerConversionMode::PackedInterpolation) {
                return {&H::convertPackedInterpolationPlanar, true, false};
            }
            if (mode == BayerConversionMode::LinearPacked) {
                return {&H::convertLinearPackedPlanar, true, false};
            }
            // Auto and linear modes end here as well, since planar output has routes for the two
            // packed modes only. The exception type differs from the one for a format without
            // route.
            throw EImageProcessing("Invalid bayer conversion mode selected");
        default:
            break;
    }
    throw EInvalidOutputFormat(std::string("Invalid output format(") + CImageLayout2D::GetPixelFormatAsString(output) +
                               ") reached filter " + filterName);
}

// Whether an image of the format holds samples of more than one byte.
bool hasWideSamples(TImageBufferPixelFormat format) {
    return CImageLayout2D::GetChannelBitDepth(format) > 8;
}

}  // namespace

BayerRoute chooseBayerRoute(TImageBufferPixelFormat mosaic, TImageBufferPixelFormat output, BayerConversionMode mode,
                            bool rawToPlanes, const std::string& filterName) {
    // The route is looked up first, so an output without route is reported as such even if its
    // sample size would not match either.
    const BayerRoute route = routeFor(output, mode, rawToPlanes, filterName);
    // Each routine reads and writes samples of one size.
    if (hasWideSamples(mosaic) != hasWideSamples(output)) {
        throw EInvalidOutputFormat(std::string("Invalid output format(") +
                                   CImageLayout2D::GetPixelFormatAsString(output) + ") for input format(" +
                                   CImageLayout2D::GetPixelFormatAsString(mosaic) + ") reached filter " + filterName);
    }
    return route;
}

namespace {

// The part [first, first + length) of [0, size) that a wanted area covers.
void clip(std::int64_t first, std::int64_t length, std::int64_t size, std::uint32_t& start, std::uint32_t& count) {
    // The start is moved inside the image before the length is added, so a negative start shifts
    // the area instead of shortening it. With a size of 100, a start of -10 and a length of 50
    // give 0 and 50, while a start of 90 gives 90 and 10. A size of 0 gives an empty part at 0.
    first = std::clamp<std::int64_t>(first, 0, std::max<std::int64_t>(size - 1, 0));
    const std::int64_t last = std::clamp<std::int64_t>(first + std::max<std::int64_t>(length, 0), 0, size);
    start = static_cast<std::uint32_t>(first);
    count = static_cast<std::uint32_t>(std::max<std::int64_t>(last - first, 0));
}

}  // namespace

// Works in 64 bits, so that sums of 32-bit user values cannot wrap and differences may go negative
// until clip corrects them.
Area whiteBalanceArea(WhiteBalanceAoiMode mode, const Area& user, int width, int height) {
    constexpr std::int64_t kCentredSize = 50;
    Area area{};
    switch (mode) {
        case WhiteBalanceAoiMode::Full:
            clip(0, width, width, area.x, area.width);
            clip(0, height, height, area.y, area.height);
            break;
        case WhiteBalanceAoiMode::UseAoi:
            // A start beyond the image measures its last column or line.
            clip(user.x,
                 user.x < static_cast<std::uint32_t>(std::max(width, 0)) ? std::int64_t{user.width}
                                                                         : std::int64_t{width},
                 width, area.x, area.width);
            clip(user.y,
                 user.y < static_cast<std::uint32_t>(std::max(height, 0)) ? std::int64_t{user.height}
                                                                          : std::int64_t{height},
                 height, area.y, area.height);
            break;
        default:
            // Also serves unknown modes. A width of 640 gives columns 295 to 344. A width of 30
            // gives a start of -10, which clip turns into the whole width.
            clip((width - kCentredSize) / 2, kCentredSize, width, area.x, area.width);
            clip((height - kCentredSize) / 2, kCentredSize, height, area.y, area.height);
            break;
    }
    return area;
}

}  // namespace ox
