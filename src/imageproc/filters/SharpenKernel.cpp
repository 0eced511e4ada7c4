/*
 * Sharpens the inner pixels row by row from the three source rows around each, then copies the
 * one-pixel border. Source and destination must not be the same image, because a row is still read
 * as the upper neighbour of the next one after its result has been written.
 */
#include "imageproc/filters/SharpenKernel.h"

#include <algorithm>
#include <cstring>

namespace ox {

template <int Channels, int Used>
prim::Status sharpen3x3(prim::ImageView<const std::uint8_t> src, prim::ImageView<std::uint8_t> dst) {
    const prim::Status status = prim::validate(src, dst);
    if (status != prim::Status::Ok) {
        return status;
    }
    if (src.width < 3 || src.height < 3) {
        return prim::Status::BadSize;
    }
    const int width = src.width;
    const int height = src.height;
    for (int y = 1; y < height - 1; ++y) {
        const std::uint8_t* above = src.row(y - 1);
        const std::uint8_t* here = src.row(y);
        const std::uint8_t* below = src.row(y + 1);
        std::uint8_t* out = dst.row(y);
        // Counts samples, not pixels, so the neighbours to the left and right lie Channels samples
        // away.
        for (int x = Channels; x < (width - 1) * Channels; x += Channels) {
            for (int c = x; c < x + Used; ++c) {
                const int around = above[c - Channels] + above[c] + above[c + Channels] + here[c - Channels] +
                                   here[c + Channels] + below[c - Channels] + below[c] + below[c + Channels];
                // With 100 in the middle and 724 around it, (1600 - 724 + 4) >> 3 is 110, the
                // exact 109.5 rounded up. The clamp has to precede the cast, which would wrap.
                out[c] = static_cast<std::uint8_t>(std::clamp((16 * here[c] - around + 4) >> 3, 0, 255));
            }
            for (int c = x + Used; c < x + Channels; ++c) {
                out[c] = 0;
            }
        }
    }
    const std::size_t rowBytes = std::size_t{static_cast<unsigned>(width)} * Channels;
    std::memcpy(dst.row(0), src.row(0), rowBytes);
    std::memcpy(dst.row(height - 1), src.row(height - 1), rowBytes);
    for (int y = 1; y < height - 1; ++y) {
        std::memcpy(dst.row(y), src.row(y), Channels);
        std::memcpy(dst.row(y) + std::ptrdiff_t{width - 1} * Channels,
                    src.row(y) + std::ptrdiff_t{width - 1} * Channels, Channels);
    }
    return prim::Status::Ok;
}

// The template's body is visible only here, so another pixel layout needs its own line.
template prim::Status sharpen3x3<1, 1>(prim::ImageView<const std::uint8_t>, prim::ImageView<std::uint8_t>);
template prim::Status sharpen3x3<4, 3>(prim::ImageView<const std::uint8_t>, prim::ImageView<std::uint8_t>);

}  // namespace ox
