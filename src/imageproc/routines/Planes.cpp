/*
 * Sorts the samples of a Bayer mosaic by colour into the four quadrants of one destination image,
 * through one template for 8-bit and 16-bit samples.
 */
#include <cstddef>

#include "imageproc/routines/Demosaic.h"

namespace ox {
namespace {

template <class Sample>
void toPlanes(std::uint32_t parity, int width, int height, const Sample* src, int srcPitch, Sample* dst, int dstPitch) {
    constexpr int kSize = sizeof(Sample);
    if (width < 1 || height < 1 || parity > 3 || srcPitch < 1 || dstPitch < width * kSize) {
        return;
    }
    const auto bytes = [](Sample* base, std::ptrdiff_t offset) {
        return reinterpret_cast<std::uint8_t*>(base) + offset;
    };
    // Halving in samples rather than bytes keeps the right quadrants on a sample boundary: with
    // 16-bit samples and a pitch of 22 bytes, 22 / 2 / 2 = 5 samples, so they start at byte 10,
    // not 11.
    const std::ptrdiff_t right = std::ptrdiff_t{dstPitch / kSize / 2} * kSize;
    const std::ptrdiff_t lower = std::ptrdiff_t{height / 2} * dstPitch;
    // The next row of each quadrant: red, blue, green of red rows, green of blue rows.
    std::uint8_t* next[4] = {bytes(dst, 0), bytes(dst, right), bytes(dst, lower), bytes(dst, lower + right)};
    for (int y = 0; y < height; ++y) {
        const Sample* in =
            reinterpret_cast<const Sample*>(reinterpret_cast<const std::uint8_t*>(src) + std::ptrdiff_t{y} * srcPitch);
        const std::uint32_t rowPhase = bayerRowPhase(parity, y);
        const int colourQuadrant = rowPhase < 2 ? 0 : 1;
        Sample* colour = reinterpret_cast<Sample*>(next[colourQuadrant]);
        Sample* green = reinterpret_cast<Sample*>(next[colourQuadrant + 2]);
        for (int x = 0; x < width; ++x) {
            // The column's lowest bit flips the row's phase between the green and the coloured
            // site: in a row of phase 2, even columns give 2, blue, and odd ones 3, green.
            const std::uint32_t phase = rowPhase ^ (static_cast<std::uint32_t>(x) & 1);
            Sample*& to = phase == 0 || phase == 3 ? green : colour;
            *to++ = in[x];
        }
        // Only the two quadrants fed by this row move on, so red rows and blue rows each fill
        // theirs without gaps.
        next[colourQuadrant] += dstPitch;
        next[colourQuadrant + 2] += dstPitch;
    }
}

}  // namespace

void bayerToPlanes8(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                    std::uint8_t* dst, int dstPitch) {
    toPlanes(parity, width, height, src, srcPitch, dst, dstPitch);
}

void bayerToPlanes16(std::uint32_t parity, int width, int height, const std::uint16_t* src, int srcPitch,
                     std::uint16_t* dst, int dstPitch) {
    toPlanes(parity, width, height, src, srcPitch, dst, dstPitch);
}

}  // namespace ox
