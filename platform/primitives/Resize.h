// Resamples an image to the size of the destination view. Output pixel centres map onto the source's: a source
// coordinate is (x + 0.5) * source width / destination width - 0.5, and samples beyond the edge repeat the edge.
// Cubic interpolation uses the coefficient -0.75. Results are clamped to 0 .. maxValue. Nearest neighbour copies
// samples; the weighted sums of the other modes are worked out in fixed point (8-bit samples) or single precision
// (16-bit), so that a result may be one step off the exactly rounded sum, though a uniform image stays uniform.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/primitives/Status.h"

namespace ox::prim {

enum class Interpolation { Nearest, Linear, Cubic };

// Samples have 8 or 16 bits, 1, 3 or 4 of them a pixel.
template <class Sample, int Channels>
Status resize(ImageView<const Sample> src, ImageView<Sample> dst, Interpolation interpolation,
              int maxValue = std::numeric_limits<Sample>::max());

// Each channel of an image of `channels` samples a pixel as a plane of its own: the views point at the channel's
// sample of the first pixel, as for copyChannel.
template <class Sample>
Status resizeChannel(ImageView<const Sample> src, int srcChannels, ImageView<Sample> dst, int dstChannels,
                     Interpolation interpolation, int maxValue = std::numeric_limits<Sample>::max());

// YUV 4:2:2 of one byte a sample, widths in pixels: luminance at full width, each chroma at half. `lumaFirst` is
// Y U Y V order, otherwise U Y V Y. On an odd width the last pixel carries a U sample only.
Status resizeYuv422(ImageView<const std::uint8_t> src, ImageView<std::uint8_t> dst, Interpolation interpolation,
                    bool lumaFirst);

}  // namespace ox::prim
