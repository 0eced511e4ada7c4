/*
 * Paints two crossing bars straight into the samples of the image it is given and returns that
 * same image. DoExecute first works out the top left corner of the crossing, then turns the pixel
 * format into a Route, and last hands each plane to DrawCrossHair, instantiated for samples of one
 * or two bytes. The routes of the YUV 4:2:2 formats reach the luma alone, so the chroma under the
 * bars stays. The format is checked before the layout, so an unsupported one throws even when
 * nothing would be drawn.
 */
#include "imageproc/filters/FltWatermark.h"

#include <algorithm>

namespace ox {

namespace {

// Above `high` gives `high` first, then below `low` gives `low`: with low > high, `low` wins.
int clampTo(int value, int low, int high) {
    return value > high ? high : value < low ? low : value;
}

}  // namespace

// Where the samples of a pixel lie: n of them from the first, `step` bytes from one pixel to the next.
struct CFltWatermark::Route {
    // Two-byte samples; it selects the DrawCrossHair instantiation, while the offset and step stay
    // in bytes.
    bool wide;
    int samples;
    int firstOffset;
    int step;
    // When set, each plane starts at its own channel offset and firstOffset is not read.
    bool planar;
};

CFltWatermark::CFltWatermark() : CFltBase("Watermark", false) {
    RegisterInputFormats(kWholePixelFormats);
}

void CFltWatermark::SetChannelValues(std::span<const int> values) {
    // A span shorter than four leaves the remaining samples at their earlier values.
    std::copy_n(values.begin(), std::min(values.size(), m_colorUser.size()), m_colorUser.begin());
}

void CFltWatermark::GetOutputDimension(const CImageLayout2D& image, std::uint32_t* width, std::uint32_t* height) const {
    // Either pointer may be null when the caller needs just one of the two sizes.
    if (width != nullptr) {
        *width = static_cast<std::uint32_t>(image.GetWidth());
    }
    if (height != nullptr) {
        *height = static_cast<std::uint32_t>(image.GetHeight());
    }
}

CImageLayout2D* CFltWatermark::DoExecute(CDriver* /*driver*/, CProcHead* /*request*/, CImageLayout2D* image) {
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    const int t = m_thickness;
    int x = 0;
    int y = 0;
    if (m_positionMode == static_cast<int>(WatermarkPosition::Centered)) {
        // Half the thickness is taken off so that the bar straddles the centre: w = 640 and t = 4
        // give x = 318, for columns 318 to 321.
        x = clampTo((w - t) / 2, 0, w - 1);
        y = clampTo((h - t) / 2, 0, h - 1);
    } else if (m_positionMode == static_cast<int>(WatermarkPosition::User)) {
        x = clampTo(m_positionUserX - t / 2, 0, w - 1);
        y = clampTo(m_positionUserY - t / 2, 0, h - 1);
    }

    const int pixel = image->GetBytesPerPixel();
    Route route{};
    switch (image->GetPixelFormat()) {
        case ibpfMono8:
        case ibpfYUV422Planar:
            route = {false, 1, 0, 1, false};
            break;
        case ibpfMono10:
        case ibpfMono12:
        case ibpfMono14:
        case ibpfMono16:
            route = {true, 1, 0, 2, false};
            break;
        case ibpfRGB888Packed:
        case ibpfBGR888Packed:
        case ibpfYUV444_UYVPacked:
        case ibpfYUV444Packed:
        case ibpfRGBx888Packed:
            // The step comes from the image, so a format with a fourth byte skips it and keeps its
            // value.
            route = {false, 3, 0, pixel, false};
            break;
        case ibpfRGB101010Packed:
        case ibpfRGB121212Packed:
        case ibpfRGB141414Packed:
        case ibpfRGB161616Packed:
        case ibpfYUV444_UYV_10Packed:
        case ibpfYUV444_10Packed:
            route = {true, 3, 0, 6, false};
            break;
        case ibpfYUV422Packed:
            route = {false, 1, 0, 2, false};
            break;
        case ibpfYUV422_10Packed:
            route = {true, 1, 0, 4, false};
            break;
        case ibpfYUV422_UYVYPacked:
            // Luma is the second byte of each pair here, hence the offset of 1; the 10-bit variant
            // below needs 2 for the same reason.
            route = {false, 1, 1, 2, false};
            break;
        case ibpfYUV422_UYVY_10Packed:
            route = {true, 1, 2, 4, false};
            break;
        case ibpfRGBx888Planar:
            route = {false, 1, 0, 1, true};
            break;
        default:
            throw EInvalidInputFormat(GetName());
    }
    if (m_layout == static_cast<int>(WatermarkLayout::CrossHair)) {
        const int pitch = image->GetLinePitch(0);
        const int depth = image->GetChannelBitDepth();
        const int planes = route.planar ? 3 : 1;  // the colour planes, not the fourth
        for (int plane = 0; plane < planes; ++plane) {
            std::uint8_t* first =
                image->GetDataPtr() + (route.planar ? image->GetChannelOffset(plane) : route.firstOffset);
            if (route.wide) {
                DrawCrossHair<std::uint16_t>(first, x, y, w, h, pitch, route.samples, route.step, depth);
            } else {
                DrawCrossHair<std::uint8_t>(first, x, y, w, h, pitch, route.samples, route.step, depth);
            }
        }
    }
    m_pCurrentOutput = image;
    return image;
}

template <class Sample>
void CFltWatermark::DrawCrossHair(std::uint8_t* first, int x, int y, int width, int height, int pitch, int samples,
                                  int step, int depth) const {
    const unsigned mask = depth < 2 ? 1u : (1u << depth) - 1u;
    // A quarter of the range, added with wrap-around: at depth 8 it is 64, so 100 becomes 164 and
    // 200 becomes 264 & 255 = 8. Depths below 2 are split off because the shift count would be
    // negative.
    const unsigned addend = depth < 2 ? 0u : 1u << (depth - 2);
    int t = 1;
    if (m_thicknessMode == static_cast<int>(WatermarkThickness::User)) {
        // Near the lower edge the thickness shrinks for both bars: height 100, y = 95 and
        // thickness 10 give 99 - 95 = 4. On the last line this yields 0, which the clamp raises to
        // 1.
        const int v = y + m_thickness <= height - 1 ? m_thickness : height - 1 - y;
        t = clampTo(v, 1, height - 1);
    }
    const auto paint = [&](int column, int row) {
        auto* pixel = reinterpret_cast<Sample*>(first + std::ptrdiff_t{row} * pitch + std::ptrdiff_t{column} * step);
        for (int k = 0; k < samples; ++k) {
            const unsigned s = pixel[k];
            unsigned result = (s + addend) & mask;
            if (m_colorMode == static_cast<int>(WatermarkColor::Inverted)) {
                result = ~s & mask;
            } else if (m_colorMode == static_cast<int>(WatermarkColor::User)) {
                // The cast and the mask keep the low bits instead of saturating: 300 in an 8-bit
                // image paints 44.
                result = static_cast<Sample>(m_colorUser[static_cast<std::size_t>(k)]) & mask;
            }
            pixel[k] = static_cast<Sample>(result);
        }
    };
    // Both bars end at the image's edges, however thick they are.
    const int lastColumn = std::min(x + t, width);
    for (int row = 0; row < height; ++row) {
        for (int column = x; column < lastColumn; ++column) {
            paint(column, row);
        }
    }
    const int lastRow = std::min(y + t, height);
    for (int row = y; row < lastRow; ++row) {
        for (int column = 0; column < width; ++column) {
            paint(column, row);
        }
    }
}

}  // namespace ox
