/*
 * Holds one table of pixel formats and answers from it which formats can be converted and which
 * pairs can share a buffer. Callers look up a row for each side with findFormatTraits and pass
 * both to convertsInPlace, which decides whether a second image is needed. The table is constant,
 * so pointers and spans into it stay valid for the whole run.
 */
#include "imageproc/convert/FormatTraits.h"

#include <algorithm>

namespace ox {

namespace {

using enum ColourModel;
using enum SampleStorage;

// Blue-first memory order: the blue component (2) at place 0.
constexpr std::array<int, 4> kBlueFirst = {2, 1, 0, 3};
constexpr std::array<int, 4> kRedFirst = {0, 1, 2, 3};
constexpr std::array<int, 4> kLumaFirst = {0, 1, 2, 3};
constexpr std::array<int, 4> kChromaFirst = {1, 0, 2, 3};  // a 4:2:2 pair U Y V Y, or a 4:4:4 pixel U Y V

// The order column, not the format's name, says where each component lies: ibpfBGR888Packed has
// red at place 0. Rows without an order take the identity. The sequence of rows matters, since the
// filter registers its input formats in it.
constexpr FormatTraits kFormats[] = {
    {ibpfMono8, Grey, 8, Interleaved, 1},
    {ibpfMono10, Grey, 10, Interleaved, 1},
    {ibpfMono12, Grey, 12, Interleaved, 1},
    {ibpfMono12Packed_V1, Grey, 12, Mono12V1, 1},
    {ibpfMono12Packed_V2, Grey, 12, Mono12V2, 1},
    {ibpfMono14, Grey, 14, Interleaved, 1},
    {ibpfMono16, Grey, 16, Interleaved, 1},
    {ibpfBGR888Packed, Rgb, 8, Interleaved, 3, kRedFirst},
    {ibpfBGR101010Packed_V2, Rgb, 10, TenBitTriple, 3, kBlueFirst},  // blue in the lowest bits
    {ibpfRGB888Packed, Rgb, 8, Interleaved, 3, kBlueFirst},
    {ibpfRGBx888Packed, Rgb, 8, Interleaved, 4, kBlueFirst},
    {ibpfRGBx888Planar, Rgb, 8, Planar, 3, kRedFirst},
    {ibpfYUV422Packed, Yuv422, 8, Interleaved, 2, kLumaFirst},
    {ibpfYUV422_UYVYPacked, Yuv422, 8, Interleaved, 2, kChromaFirst},
    {ibpfYUV422_10Packed, Yuv422, 10, Interleaved, 2, kLumaFirst},
    {ibpfYUV422_UYVY_10Packed, Yuv422, 10, Interleaved, 2, kChromaFirst},
    {ibpfYUV422Planar, Yuv422, 8, Planar, 3, kLumaFirst},
    {ibpfYUV444_UYVPacked, Yuv444, 8, Interleaved, 3, kChromaFirst},
    {ibpfYUV444_UYV_10Packed, Yuv444, 10, Interleaved, 3, kChromaFirst},
    {ibpfYUV444Packed, Yuv444, 8, Interleaved, 3, kLumaFirst},
    {ibpfYUV444_10Packed, Yuv444, 10, Interleaved, 3, kLumaFirst},
    {ibpfRGB101010Packed, Rgb, 10, Interleaved, 3, kBlueFirst},
    {ibpfRGB121212Packed, Rgb, 12, Interleaved, 3, kBlueFirst},
    {ibpfRGB141414Packed, Rgb, 14, Interleaved, 3, kBlueFirst},
    {ibpfRGB161616Packed, Rgb, 16, Interleaved, 3, kBlueFirst},
};

}  // namespace

// Counts planes of a band, not FormatTraits::components: 4:2:2 has one plane for luma and one in
// which U and V alternate, even where the image itself has three planes.
int modelComponents(ColourModel model) {
    switch (model) {
        case Grey:
            return 1;
        case Yuv422:
            return 2;
        default:
            return 3;
    }
}

// Both depths must exceed 8 so that samples keep their size in memory. Mono 10 to mono 12
// qualifies, mono 8 to mono 10 does not.
bool FormatTraits::isRescaled(const FormatTraits& other) const {
    return model == other.model && storage == Interleaved && other.storage == Interleaved &&
           components == other.components && order == other.order && depth > 8 && other.depth > 8 &&
           depth != other.depth;
}

// Equal component counts keep the pixel size, so three-byte colour can swap red and blue in place
// but cannot become four-byte colour. The 10-bit 4:4:4 formats differ in order too, yet fail the
// last condition and need a second buffer.
bool FormatTraits::isReordered(const FormatTraits& other) const {
    // Whole pixels keep their place and size; only 8-bit samples, or the pairs of 4:2:2, change places.
    return model == other.model && depth == other.depth && storage == Interleaved && other.storage == Interleaved &&
           components == other.components && order != other.order && (depth == 8 || model == Yuv422);
}

// The luma case holds in one direction only, as a grey image has no room for chroma planes. The
// other two cases hold both ways.
bool convertsInPlace(const FormatTraits& from, const FormatTraits& to) {
    // The luma plane of a planar 4:2:2 image is a grey image already.
    const bool lumaPlane = from.format == ibpfYUV422Planar && to.format == ibpfMono8;
    return lumaPlane || from.isRescaled(to) || from.isReordered(to);
}

std::span<const FormatTraits> convertibleFormats() {
    return kFormats;
}

// A linear search, with null as the ordinary answer for an unlisted format, so callers test the
// result before using it.
const FormatTraits* findFormatTraits(TImageBufferPixelFormat format) {
    const auto* found = std::find_if(std::begin(kFormats), std::end(kFormats),
                                     [&](const FormatTraits& traits) { return traits.format == format; });
    return found == std::end(kFormats) ? nullptr : found;
}

}  // namespace ox
