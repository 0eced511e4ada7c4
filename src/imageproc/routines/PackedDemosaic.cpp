/*
 * Turns a Bayer mosaic into colour pixels at full width and half height: each pair of source rows
 * gives one output row. The public functions put their choices into a Terms (gains and cap, or
 * neither) and a Destination (packed pixels or three planes) and call convert, which picks
 * linearPacked or packedInterpolation. Those read rows through rowOf, compute colours through
 * Terms::single and Terms::pair, and write through Destination::store. Terms, Colour and Pixel
 * share the index order blue, green, red, and pitches are in bytes, also for 16-bit samples.
 */
#include "imageproc/routines/PackedDemosaic.h"

#include <algorithm>
#include <cstddef>

#include "imageproc/routines/FixedPoint.h"

namespace ox {
namespace {

enum class Mode { Linear, Interpolation };

// Scales one sample, or the mean of two, by the gain of its colour. Gains are fixed-point numbers
// in which 32 stands for one, which the shifts by 5 and 6 undo. While gained is false, gain and
// maximum are not looked at.
struct Terms {
    bool gained;
    std::int64_t gain[3];  // blue, green, red
    std::int64_t maximum;

    // Multiplies in 64 bits and then caps: gain 48 and sample 100 give 4800 >> 5 = 150, while
    // sample 200 gives 300, which becomes 255 if that is the maximum.
    std::uint32_t single(int colour, std::uint32_t s) const {
        return gained ? static_cast<std::uint32_t>(std::min(maximum, (gain[colour] * s) >> 5)) : s;
    }
    // One shift does both the halving and the scaling, so the fraction of the mean survives until
    // the end: gain 64 with samples 100 and 101 gives 64 * 201 >> 6 = 201, whereas halving first
    // would give 100 and then 200.
    std::uint32_t pair(int colour, std::uint32_t a, std::uint32_t b) const {
        return gained ? static_cast<std::uint32_t>(std::min(maximum, (gain[colour] * (a + b)) >> 6)) : (a + b) >> 1;
    }
};

// The values index Terms::gain and Pixel::channel, so their order must match both arrays.
enum Colour { Blue, Green, Red };

struct Pixel {
    std::uint32_t channel[3];  // blue, green, red
};

// Takes the gains red first and stores them blue first, to match Colour.
Terms gainedTerms(float gainR, float gainG, float gainB, std::uint32_t depth) {
    const auto fixed = [](float gain) { return fixedPointGain(gain); };
    // Depth 10 gives 1023. Depths 0 and 1 both cap at 1, and from 32 on the cap is the largest
    // value that the 32-bit results of single and pair can hold. Destination::store casts without
    // clamping, so the depth should not exceed the bits of a sample.
    const std::int64_t maximum = depth >= 32 ? 0xFFFFFFFF : depth < 2 ? 1 : (std::int64_t{1} << depth) - 1;
    return {true, {fixed(gainB), fixed(gainG), fixed(gainR)}, maximum};
}

// The maximum of 0 has no effect while gained is false; setting gained alone would turn the
// samples to 0.
constexpr Terms kPlainTerms = {false, {32, 32, 32}, 0};

// Where a pixel of output row i goes: packed pixels or three planes.
template <class Sample>
struct Destination {
    Sample* dst;
    int dstPitch;
    int pixelPitch;        // bytes; 0 for planes
    std::ptrdiff_t plane;  // bytes from one plane to the next
    bool zeroFourth;       // pixels of four bytes get 0 in their fourth

    // A pixelPitch above 0 selects packed pixels, blue first. It counts bytes, so three 16-bit
    // samples without padding need 6.
    void store(int row, int x, const Pixel& pixel) const {
        auto* base = reinterpret_cast<std::uint8_t*>(dst) + std::ptrdiff_t{row} * dstPitch;
        if (pixelPitch > 0) {
            auto* out = reinterpret_cast<Sample*>(base + std::ptrdiff_t{x} * pixelPitch);
            for (int c = 0; c < 3; ++c) {
                out[c] = static_cast<Sample>(pixel.channel[c]);
            }
            // The pitch is tested because with three bytes a pixel out[3] would already be the
            // next pixel's blue.
            if (zeroFourth && sizeof(Sample) == 1 && pixelPitch == 4) {
                out[3] = 0;
            }
        } else {
            for (int c = 0; c < 3; ++c) {  // planes red, green, blue
                // Channel 2, red, lands in the first plane and channel 0, blue, two planes further
                // on. The index x counts samples here, not bytes.
                reinterpret_cast<Sample*>(base + (2 - c) * plane)[x] = static_cast<Sample>(pixel.channel[c]);
            }
        }
    }
};

// The pitch is added to a byte pointer, since adding it to a 16-bit pointer would go twice as far.
template <class Sample>
const Sample* rowOf(const Sample* src, int srcPitch, int row) {
    return reinterpret_cast<const Sample*>(reinterpret_cast<const std::uint8_t*>(src) + std::ptrdiff_t{row} * srcPitch);
}

// Computes each output pixel around its own column: up and low at x supply green and one other
// colour, and the third comes from the columns beside it. Parity names the layout of the top left
// block: 0 is green, red over blue, green; 1 is red, green over green, blue; 2 is blue, green over
// green, red; 3 is green, blue over red, green.
template <class Sample>
void linearPacked(std::uint32_t parity, const Terms& t, int width, int height, const Sample* src, int srcPitch,
                  const Destination<Sample>& out) {
    // Such a parity leaves the destination untouched here, while packedInterpolation stores zeros
    // for it.
    if (parity > 3) {
        return;
    }
    // An odd last source row has no partner and is left out: height 5 gives two output rows.
    for (int i = 0; i < height / 2; ++i) {
        const Sample* up = rowOf(src, srcPitch, 2 * i);
        const Sample* low = rowOf(src, srcPitch, 2 * i + 1);
        // The lower row of the pair above has the same colour layout as low, so at an edge column
        // it can supply a second sample of the same colour. The first pair has no such row.
        const Sample* prev = i > 0 ? rowOf(src, srcPitch, 2 * i - 1) : nullptr;
        for (int x = 0; x < width; ++x) {
            // Moving by one column swaps layout 0 with 1 and 2 with 3: parity 2 takes case 2 at
            // even x and the default case at odd x.
            const std::uint32_t p = parity ^ (static_cast<std::uint32_t>(x) & 1);
            // In a mosaic of one column both are true, and beside then falls back to column 0, the
            // column itself.
            const bool first = x == 0, last = x == width - 1;
            // The neighbour that exists, at an edge column.
            const int beside = first ? std::min(1, width - 1) : x - 1;
            const int sign = first ? 1 : -1;
            // The missing colour of the row: beside the column, or the one neighbour at an edge.
            const auto across = [&](int colour, const Sample* row) {
                return first || last ? t.single(colour, row[beside]) : t.pair(colour, row[x - 1], row[x + 1]);
            };
            Pixel pixel{};
            switch (p) {
                // The missing red lies in up, and prev holds just blue and green in this layout,
                // so an edge column makes do with its one neighbour.
                case 0:
                    pixel = {{t.single(Blue, low[x]), t.single(Green, up[x]), across(Red, up)}};
                    break;
                case 1:
                    pixel = {{across(Blue, low), t.single(Green, low[x]), t.single(Red, up[x])}};
                    // An edge has one neighbour column, so blue is averaged down that column
                    // instead: with parity 1, x = 0 and i = 1 it is the mean of source rows 1 and
                    // 3 at column 1. The width test keeps x + sign inside the row.
                    if (prev != nullptr && (first || last) && width > 1) {
                        pixel.channel[Blue] = t.pair(Blue, prev[x + sign], low[x + sign]);
                    }
                    break;
                case 2:
                    pixel = {{t.single(Blue, up[x]), t.single(Green, low[x]), across(Red, low)}};
                    // The same step for red, which in this layout sits beside the column in both
                    // low and prev.
                    if (prev != nullptr && (first || last) && width > 1) {
                        pixel.channel[Red] = t.pair(Red, prev[x + sign], low[x + sign]);
                    }
                    break;
                default:
                    pixel = {{across(Blue, up), t.single(Green, up[x]), t.single(Red, low[x])}};
                    // Both rows are read at x itself, where this layout has its red, so no width
                    // test is needed. The mean replaces the single red set just above.
                    if (prev != nullptr && first) {
                        pixel.channel[Red] = t.pair(Red, prev[x], low[x]);
                    }
                    break;
            }
            out.store(i, x, pixel);
        }
    }
}

// Treats each block of two by two samples as one cell with a full colour and interpolates between
// cells along the row. Cell k lands on output column 2k, and the mean of cells k - 1 and k on
// column 2k - 1. With width 6 the columns are cell 0, mean, cell 1, mean, cell 2, cell 2.
template <class Sample>
void packedInterpolation(std::uint32_t parity, const Terms& t, int width, int height, const Sample* src, int srcPitch,
                         const Destination<Sample>& out) {
    if (width < 1) {
        return;
    }
    // A mosaic of one column makes one cell of it.
    const int cells = std::max(1, width / 2);
    for (int i = 0; i < height / 2; ++i) {
        const Sample* up = rowOf(src, srcPitch, 2 * i);
        const Sample* low = rowOf(src, srcPitch, 2 * i + 1);
        const auto cell = [&](int k) {
            // From width 2 on, right is simply left + 1; the limit matters for a single column,
            // where both become 0.
            const int left = 2 * k, right = std::min(2 * k + 1, width - 1);
            const std::uint32_t a = up[left], b = up[right], c = low[left], d = low[right];
            // The block reads a, b over c, d. Its two greens lie on a diagonal, a and d for
            // parities 0 and 3, b and c for 1 and 2, and are averaged; red and blue are single
            // samples.
            switch (parity) {
                case 0:
                    return Pixel{{t.single(Blue, c), t.pair(Green, a, d), t.single(Red, b)}};
                case 1:
                    return Pixel{{t.single(Blue, d), t.pair(Green, c, b), t.single(Red, a)}};
                case 2:
                    return Pixel{{t.single(Blue, a), t.pair(Green, c, b), t.single(Red, d)}};
                case 3:
                    return Pixel{{t.single(Blue, b), t.pair(Green, a, d), t.single(Red, c)}};
                default:
                    return Pixel{};
            }
        };
        // Carried from one step to the next, so that each cell is computed once.
        Pixel previous = cell(0);
        out.store(i, 0, previous);
        for (int k = 1; k < cells; ++k) {
            const Pixel next = cell(k);
            Pixel between{};
            for (int c = 0; c < 3; ++c) {
                // The channels are already scaled and capped, so their mean stays within the cap
                // too.
                between.channel[c] = (previous.channel[c] + next.channel[c]) >> 1;
            }
            out.store(i, 2 * k - 1, between);
            out.store(i, 2 * k, next);
            previous = next;
        }
        // The columns after the last cell have no cell to their right and repeat it. An odd width
        // above 1 has two of them: width 7 repeats cell 2 at columns 5 and 6, and source column 6
        // is not read.
        for (int x = 2 * cells - 1; x < width; ++x) {
            if (x > 0) {
                out.store(i, x, previous);
            }
        }
    }
}

// Kind is fixed at compile time, so each instance contains one of the two algorithms.
template <Mode Kind, class Sample>
void convert(std::uint32_t parity, const Terms& t, int width, int height, const Sample* src, int srcPitch,
             const Destination<Sample>& out) {
    // Without a column or a full pair of rows there is no output pixel, and the destination stays
    // untouched.
    if (width < 1 || height < 2) {
        return;
    }
    if constexpr (Kind == Mode::Linear) {
        linearPacked(parity, t, width, height, src, srcPitch, out);
    } else {
        packedInterpolation(parity, t, width, height, src, srcPitch, out);
    }
}

// The pixel pitch must be positive, because 0 would send store down the path for planes, here 0
// bytes apart. The 16-bit functions rely on the default for fourth.
template <class Sample>
Destination<Sample> packed(Sample* dst, int dstPitch, int dstPixelPitch, FourthChannel fourth = FourthChannel::Kept) {
    return {dst, dstPitch, dstPixelPitch, 0, fourth == FourthChannel::Zero};
}

// The planes lie (height / 2) rows apart, as an image of the output's height describes them.
Destination<std::uint8_t> planar(std::uint8_t* dst, int dstPitch, int height) {
    // The height is that of the mosaic: 480 with a dstPitch of 640 puts the planes 640 * 240 =
    // 153600 bytes apart, green at that offset and blue at twice it.
    return {dst, dstPitch, 0, std::ptrdiff_t{dstPitch} * (height / 2), false};
}

}  // namespace

void linearPackedBayerToRGB_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width, int height,
                                 const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch,
                                 std::uint32_t depth, int dstPixelPitch) {
    linearPackedBayerToRGB_gain(parity, gainR, gainG, gainB, width, height, src, srcPitch, dst, dstPitch, depth,
                                dstPixelPitch, FourthChannel::Kept);
}

void linearPackedBayerToRGB_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width, int height,
                                 const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch,
                                 std::uint32_t depth, int dstPixelPitch, FourthChannel fourth) {
    convert<Mode::Linear>(parity, gainedTerms(gainR, gainG, gainB, depth), width, height, src, srcPitch,
                          packed(dst, dstPitch, dstPixelPitch, fourth));
}

void linearPackedBayerToRGB(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                            std::uint8_t* dst, int dstPitch, int dstPixelPitch) {
    linearPackedBayerToRGB(parity, width, height, src, srcPitch, dst, dstPitch, dstPixelPitch, FourthChannel::Kept);
}

// Needs no depth, since unscaled samples and their means cannot leave the range of the source.
void linearPackedBayerToRGB(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                            std::uint8_t* dst, int dstPitch, int dstPixelPitch, FourthChannel fourth) {
    convert<Mode::Linear>(parity, kPlainTerms, width, height, src, srcPitch,
                          packed(dst, dstPitch, dstPixelPitch, fourth));
}

// The destination must have room for three planes of height / 2 rows, each row dstPitch bytes
// long.
void linearPackedBayerToRGBPlanar_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width,
                                       int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                                       int dstPitch, std::uint32_t depth) {
    convert<Mode::Linear>(parity, gainedTerms(gainR, gainG, gainB, depth), width, height, src, srcPitch,
                          planar(dst, dstPitch, height));
}

// A source row of 640 samples without padding has a srcPitch of 1280.
void linearPackedBayerToRGB16_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width, int height,
                                   const std::uint16_t* src, int srcPitch, std::uint16_t* dst, int dstPitch,
                                   std::uint32_t depth, int dstPixelPitch) {
    convert<Mode::Linear>(parity, gainedTerms(gainR, gainG, gainB, depth), width, height, src, srcPitch,
                          packed(dst, dstPitch, dstPixelPitch));
}

void linearPackedBayerToRGB16(std::uint32_t parity, int width, int height, const std::uint16_t* src, int srcPitch,
                              std::uint16_t* dst, int dstPitch, int dstPixelPitch) {
    convert<Mode::Linear>(parity, kPlainTerms, width, height, src, srcPitch, packed(dst, dstPitch, dstPixelPitch));
}

void packedInterpolationBayerToRGB_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width,
                                        int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                                        int dstPitch, std::uint32_t depth, int dstPixelPitch) {
    packedInterpolationBayerToRGB_gain(parity, gainR, gainG, gainB, width, height, src, srcPitch, dst, dstPitch, depth,
                                       dstPixelPitch, FourthChannel::Kept);
}

// Gain and cap apply to each cell before cells are averaged, so a capped cell lowers the mean
// beside it: 300 capped to 255 next to 101 gives 178, not 200.
void packedInterpolationBayerToRGB_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width,
                                        int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                                        int dstPitch, std::uint32_t depth, int dstPixelPitch, FourthChannel fourth) {
    convert<Mode::Interpolation>(parity, gainedTerms(gainR, gainG, gainB, depth), width, height, src, srcPitch,
                                 packed(dst, dstPitch, dstPixelPitch, fourth));
}

void packedInterpolationBayerToRGB(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                                   std::uint8_t* dst, int dstPitch, int dstPixelPitch) {
    packedInterpolationBayerToRGB(parity, width, height, src, srcPitch, dst, dstPitch, dstPixelPitch,
                                  FourthChannel::Kept);
}

void packedInterpolationBayerToRGB(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                                   std::uint8_t* dst, int dstPitch, int dstPixelPitch, FourthChannel fourth) {
    convert<Mode::Interpolation>(parity, kPlainTerms, width, height, src, srcPitch,
                                 packed(dst, dstPitch, dstPixelPitch, fourth));
}

void packedInterpolationBayerToRGBPlanar_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width,
                                              int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                                              int dstPitch, std::uint32_t depth) {
    convert<Mode::Interpolation>(parity, gainedTerms(gainR, gainG, gainB, depth), width, height, src, srcPitch,
                                 planar(dst, dstPitch, height));
}

// The depth describes the samples, not their storage: 12-bit samples in 16-bit words need depth 12
// to be capped at 4095.
void packedInterpolationBayerToRGB16_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width,
                                          int height, const std::uint16_t* src, int srcPitch, std::uint16_t* dst,
                                          int dstPitch, std::uint32_t depth, int dstPixelPitch) {
    convert<Mode::Interpolation>(parity, gainedTerms(gainR, gainG, gainB, depth), width, height, src, srcPitch,
                                 packed(dst, dstPitch, dstPixelPitch));
}

void packedInterpolationBayerToRGB16(std::uint32_t parity, int width, int height, const std::uint16_t* src,
                                     int srcPitch, std::uint16_t* dst, int dstPitch, int dstPixelPitch) {
    convert<Mode::Interpolation>(parity, kPlainTerms, width, height, src, srcPitch,
                                 packed(dst, dstPitch, dstPixelPitch));
}

}  // namespace ox
