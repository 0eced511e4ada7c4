/*
 * Interpolates a Bayer mosaic linearly in integer arithmetic and writes it as grey, as four-byte
 * blue, green, red pixels, or as interleaved luma and chroma. Each conversion turns its gains into
 * fixed-point weights, then walks the samples; a sample's site code picks a stencil for each
 * colour, and the stencil values are combined into output bytes. The grey path is scalar
 * throughout, while the other two compute only the image border here and hand the inner samples of
 * inner rows to vector kernels. The Shared variants additionally rewrite one global constant
 * block, so they hold a lock from that write to the end of the conversion.
 */
#include "imageproc/routines/FixedPointColour.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <utility>

#include "imageproc/routines/FixedPoint.h"
#include "imageproc/routines/FixedPointInterior.h"

namespace ox {

// Words 0 to 17 come from the master table, 8 and 9 are then overwritten with the gains, and 18 to
// 21 are written for YUV only. The scalar code here takes its gains as arguments and does not read
// the block.
std::uint64_t kernelConstantBlock[kKernelConstantWords] = {};

namespace {

// Not recursive, so nothing called by the Shared conversions may take it again;
// loadKernelConstants therefore runs without locking.
std::mutex kernelConstantLock;

// Lane masks and constants in four 16-bit lanes, lane 0 the lowest.
constexpr std::uint64_t lanes(std::initializer_list<int> set) {
    std::uint64_t word = 0;
    for (const int lane : set) {
        // Each listed lane becomes all ones: lanes({0, 2}) gives 0x0000FFFF0000FFFF.
        word |= std::uint64_t{0xFFFF} << (16 * lane);
    }
    return word;
}

// Words 8 and 9 are zero only until refreshConstants puts the gains there, so copying this table
// again wipes them.
constexpr std::uint64_t kernelConstantMaster[18] = {
    0,
    0,
    lanes({1}),
    lanes({1}),
    lanes({0, 2}),
    lanes({0, 2}),
    lanes({1, 3}),
    lanes({1, 3}),
    0,
    0,
    lanes({2, 3}),
    lanes({0, 1, 2, 3}),
    lanes({0, 1}),
    lanes({0, 1}),
    128,
    128,
    lanes({0, 1}),
    0,
};

constexpr std::int64_t pack(std::int64_t blue, std::int64_t green, std::int64_t red) {
    // Multiplies instead of shifting because chroma weights can be negative, and shifting a
    // negative value left is undefined before C++20. pack(1, 2, 3) gives 0x0000000300020001.
    return blue + green * (std::int64_t{1} << 16) + red * (std::int64_t{1} << 32);
}

// The order is relied on as an index into gains, weights and kStencils, and as the byte offset
// inside a four-byte pixel.
enum Colour { Blue, Green, Red };

// Row and column of a neighbour, mirrored through the sample at an edge.
inline int mirrored(int i, int count) {
    // Handles one step outside the image, which is as far as the stencils reach. Index -1 becomes
    // 1 and count becomes count - 2, which keeps the index's parity and so the Bayer colour. With
    // a single row or column there is nothing to mirror to, and the sample's own index is used.
    if (i < 0) {
        return count > 1 ? 1 : 0;
    }
    if (i >= count) {
        return count > 1 ? count - 2 : 0;
    }
    return i;
}

// A view that does not own the pixels; pitch is in bytes.
struct Mosaic {
    const std::uint8_t* src;
    int pitch, width, height;

    std::int64_t at(int x, int y) const {
        // Widening the row before the multiplication keeps the offset of a large image from
        // overflowing int.
        return src[std::ptrdiff_t{mirrored(y, height)} * pitch + mirrored(x, width)];
    }
};

// The samples that a stencil names, after the border rule, and how many of them are distinct.
struct Terms {
    std::int64_t sum = 0;       // of all terms, repeats included
    std::int64_t distinct = 0;  // sum of the distinct ones
    int count = 0;              // distinct samples
};

template <std::size_t N>
Terms terms(const Mosaic& m, const std::pair<int, int> (&at)[N]) {
    // Samples are told apart by position after mirroring, not by value, so two equally bright
    // neighbours still count as two. At corner (0, 0) of a larger image the cross names (0, 1) and
    // (1, 0) twice each: sum has four terms, count is 2.
    Terms t;
    std::pair<int, int> seen[N];
    for (std::size_t i = 0; i < N; ++i) {
        const std::pair<int, int> where{mirrored(at[i].first, m.width), mirrored(at[i].second, m.height)};
        const std::int64_t sample = m.src[std::ptrdiff_t{where.second} * m.pitch + where.first];
        t.sum += sample;
        if (std::find(seen, seen + t.count, where) == seen + t.count) {
            seen[t.count++] = where;
            t.distinct += sample;
        }
    }
    return t;
}

// GreenAtGreen mixes the centre with its four diagonal neighbours, which are green as well; the
// others use one kind of neighbour or the sample alone.
enum class Stencil { Centre, Horizontal, Vertical, Cross, Diagonal, GreenAtGreen };

// The stencil of each colour by site code, in the order blue, green, red.
constexpr Stencil kStencils[4][3] = {
    {Stencil::Vertical, Stencil::GreenAtGreen, Stencil::Horizontal},
    {Stencil::Diagonal, Stencil::Cross, Stencil::Centre},
    {Stencil::Centre, Stencil::Cross, Stencil::Diagonal},
    {Stencil::Horizontal, Stencil::GreenAtGreen, Stencil::Vertical},
};

// Keeps a reference to the mosaic, so a Site must not outlive the walk that made it.
struct Site {
    const Mosaic& m;
    int x, y;

    std::int64_t centre() const { return m.at(x, y); }
    Terms of(Stencil stencil) const {
        switch (stencil) {
            case Stencil::Horizontal:
                return terms(m, {{x - 1, y}, {x + 1, y}});
            case Stencil::Vertical:
                return terms(m, {{x, y - 1}, {x, y + 1}});
            case Stencil::Cross:
                return terms(m, {{x, y - 1}, {x, y + 1}, {x - 1, y}, {x + 1, y}});
            // Diagonal lands here. Callers deal with Centre and GreenAtGreen themselves, since
            // neither is a plain list of neighbours.
            default:
                return terms(m, {{x - 1, y - 1}, {x + 1, y - 1}, {x - 1, y + 1}, {x + 1, y + 1}});
        }
    }
    std::uint32_t code(std::uint32_t parity) const {
        // Bit 0 flips with the column and bit 1 with the row. Parity 0 gives codes 0, 1 on even
        // rows and 2, 3 on odd ones: green, red, then blue, green.
        return parity ^ (static_cast<std::uint32_t>(x) & 1) ^ (2 * (static_cast<std::uint32_t>(y) & 1));
    }
};

// The sum of a stencil's samples after the border rule, repeats included.
std::int64_t sumOf(const Site& site, Stencil stencil) {
    // Repeats need no tracking here because colourValue divides by a fixed number of terms: at the
    // left edge the right neighbour simply counts twice.
    const Mosaic& m = site.m;
    const int x = site.x, y = site.y;
    switch (stencil) {
        case Stencil::Horizontal:
            return m.at(x - 1, y) + m.at(x + 1, y);
        case Stencil::Vertical:
            return m.at(x, y - 1) + m.at(x, y + 1);
        case Stencil::Cross:
            return m.at(x, y - 1) + m.at(x, y + 1) + m.at(x - 1, y) + m.at(x + 1, y);
        default:
            return m.at(x - 1, y - 1) + m.at(x + 1, y - 1) + m.at(x - 1, y + 1) + m.at(x + 1, y + 1);
    }
}

// The value of a stencil for the colour kernels: the mean in steps of the gain g / 32, limited to 255.
std::int64_t colourValue(const Site& site, Stencil stencil, std::int64_t g) {
    // The shift removes the 32 of the gain and the number of terms together: 5 bits for one
    // sample, 6 for two, 7 for four. With g = 48 (gain 1.5) and neighbours 100 and 101, 48 * 201
    // >> 6 gives 150. No lower limit is needed, as gains and samples are not negative.
    std::int64_t v = 0;
    switch (stencil) {
        case Stencil::Centre:
            v = (g * site.centre()) >> 5;
            break;
        case Stencil::Horizontal:
        case Stencil::Vertical:
            v = (g * sumOf(site, stencil)) >> 6;
            break;
        case Stencil::Cross:
        case Stencil::Diagonal:
            v = (g * sumOf(site, stencil)) >> 7;
            break;
        case Stencil::GreenAtGreen:
            // The diagonal mean is truncated before the centre is added, and merging the shifts
            // would change results: with g = 48, centre 1 and diagonals summing to 3 this gives 0,
            // a single shift by 8 would give 1.
            v = (g * ((sumOf(site, Stencil::Diagonal) >> 2) + site.centre())) >> 6;
            break;
    }
    return std::min<std::int64_t>(255, v);
}

// The grey kernel's term: the weight is shifted by the number of distinct samples before it multiplies.
std::int64_t lumaTerm(const Site& site, Stencil stencil, std::int64_t w) {
    // Shifting the weight first loses its low bits: an inner cross with w = 601 uses 150 per
    // sample, 600 in total. Keep this order, as multiplying first would alter the output.
    switch (stencil) {
        case Stencil::Centre:
            return w * site.centre();
        case Stencil::Horizontal:
        case Stencil::Vertical: {
            const Terms t = site.of(stencil);
            return t.count == 1 ? w * t.distinct : (w >> 1) * t.distinct;
        }
        case Stencil::Cross:
        case Stencil::Diagonal: {
            const Terms t = site.of(stencil);
            // Three distinct samples occur for a cross at a straight edge, where the mirrored one
            // is counted twice and the divisor stays 4. At a corner two remain and each gets half
            // the weight.
            return t.count >= 3 ? (w >> 2) * t.sum : t.count == 2 ? (w >> 1) * t.distinct : w * t.distinct;
        }
        case Stencil::GreenAtGreen: {
            const Terms t = site.of(Stencil::Diagonal);
            const std::int64_t s = site.centre();
            // The centre keeps half the weight and the diagonals share the other half. Their
            // positions pair columns with rows, so there are 4 distinct ones inside, 2 at an edge
            // and 1 at a corner.
            return t.count >= 3   ? (w >> 1) * s + (w >> 3) * t.sum
                   : t.count == 2 ? (w >> 1) * s + (w >> 2) * t.distinct
                                  : (w >> 1) * (s + t.distinct);
        }
    }
    return 0;
}

struct ColourGains {
    std::int64_t g[3];  // blue, green, red
};

ColourGains colourGains(float gainR, float gainG, float gainB) {
    // The arguments arrive as red, green, blue and are stored in Colour order.
    return {{fixedPointGain(gainB), fixedPointGain(gainG), fixedPointGain(gainR)}};
}

bool usable(std::uint32_t parity, int width, int height) {
    // The site code indexes the four rows of kStencils, so parity must fit in two bits. A refused
    // call returns with the destination untouched.
    return parity <= 3 && width >= 1 && height >= 1;
}

template <class PerSample>
void walk(const Mosaic& m, std::uint8_t* dst, int dstPitch, const PerSample& perSample) {
    for (int y = 0; y < m.height; ++y) {
        std::uint8_t* row = dst + std::ptrdiff_t{y} * dstPitch;
        for (int x = 0; x < m.width; ++x) {
            perSample(Site{m, x, y}, row, x);
        }
    }
}

// The same with the inner samples of the inner rows, which no border rule touches, left to `innerRow`.
template <class PerSample, class InnerRow, class RowDone>
void walk(const Mosaic& m, std::uint32_t parity, std::uint8_t* dst, int dstPitch, const PerSample& perSample,
          const InnerRow& innerRow, const RowDone& rowDone) {
    for (int y = 0; y < m.height; ++y) {
        std::uint8_t* row = dst + std::ptrdiff_t{y} * dstPitch;
        // Rows qualify only if they have a neighbour above and below and at least one sample
        // between the two edge columns.
        const bool inner = y > 0 && y < m.height - 1 && m.width > 2;
        // On an inner row x jumps from 0 straight to the last column; with width 5 it visits 0 and
        // 4 and leaves 1 to 3 to innerRow. Other rows are visited in full.
        for (int x = 0; x < m.width; x = inner && x == 0 ? m.width - 1 : x + 1) {
            perSample(Site{m, x, y}, row, x);
        }
        if (inner) {
            const std::uint8_t* here = m.src + std::ptrdiff_t{y} * m.pitch;
            // Only the row bit is folded into the parity, giving the site code of the row's even
            // columns: parity 1 on row 3 becomes 3.
            innerRow(fixed::Row{here - m.pitch, here, here + m.pitch, row, m.width,
                                parity ^ (2 * (static_cast<std::uint32_t>(y) & 1))});
        }
        // Comes after both the edge samples and innerRow, so the callback sees a finished row.
        rowDone(row);
    }
}

struct Chroma {
    std::int64_t u[3];  // blue, green, red
    std::int64_t v[3];
};

// c x weight in steps of 1/1024, truncated. Weights beyond +-1024 are held there, and one not a number counts as 0.
std::int32_t weighted(double coefficient, float weight) {
    const double value = coefficient * static_cast<double>(weight) * 1024.0;
    // The self-comparison fails only for a NaN, which clamp would not catch. Clamping precedes the
    // cast because converting an out-of-range double to an integer is undefined.
    return value == value ? static_cast<std::int32_t>(std::clamp(value, -1048576.0, 1048576.0)) : 0;
}

Chroma chroma(float weightU, float weightV) {
    // Each set of coefficients sums to zero, so grey stays close to neutral. At weight 1 the U set
    // truncates to 446, -295 and -150.
    return {{weighted(0.436, weightU), weighted(-0.289, weightU), weighted(-0.147, weightU)},
            {weighted(-0.1, weightV), weighted(-0.515, weightV), weighted(0.615, weightV)}};
}

fixed::Constants vectorConstants(const ColourGains& gains, const Chroma* yuv) {
    // Value-initialised, with chroma left at 0 for the colour conversion. The casts fit, since
    // gains and chroma weights are held within 2^20 in size.
    fixed::Constants k{};
    for (int colour = Blue; colour <= Red; ++colour) {
        k.gain[colour] = static_cast<std::int32_t>(gains.g[colour]);
        k.u[colour] = yuv != nullptr ? static_cast<std::int32_t>(yuv->u[colour]) : 0;
        k.v[colour] = yuv != nullptr ? static_cast<std::int32_t>(yuv->v[colour]) : 0;
    }
    return k;
}

void refreshConstants(std::uint32_t parity, const ColourGains& gains, const Chroma* yuv) {
    // Must come first, because the copy also covers words 8 and 9. The caller holds
    // kernelConstantLock.
    loadKernelConstants();
    kernelConstantBlock[8] = kernelConstantBlock[9] = pack(gains.g[Blue], gains.g[Green], gains.g[Red]);
    // Without chroma, words 18 to 21 keep whatever an earlier YUV call stored.
    if (yuv != nullptr) {
        kernelConstantBlock[18] = kernelConstantBlock[19] = pack(116, 601, 306);
        kernelConstantBlock[20] = pack(yuv->u[Blue], yuv->u[Green], yuv->u[Red]);
        kernelConstantBlock[21] = pack(yuv->v[Blue], yuv->v[Green], yuv->v[Red]);
        // For even parities word 20 ends up with the V weights and word 21 with the U weights; odd
        // parities keep U first.
        if (parity == 0 || parity == 2) {
            std::swap(kernelConstantBlock[20], kernelConstantBlock[21]);
        }
    }
}

}  // namespace

std::int32_t clampShift10(std::int32_t v) {
    // The shift rounds towards minus infinity, so small negative sums become -1 and are then
    // raised to 0.
    return std::clamp(v >> 10, 0, 255);
}

void yuvRowHook(std::uint8_t* /*row*/, int /*width*/) {}

void flatFieldFastSlot(const std::uint8_t*, int, const std::uint16_t*, int, std::uint8_t*, int, int, int,
                       std::uint32_t) {}

void loadKernelConstants() {
    std::copy(std::begin(kernelConstantMaster), std::end(kernelConstantMaster), kernelConstantBlock);
}

void linearBayerToMono8_luma(std::uint32_t parity, float gainR, float gainG, float gainB, int width, int height,
                             const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch) {
    if (!usable(parity, width, height)) {
        return;
    }
    // The gain goes straight into the luma weight in steps of 1/1024, without the coarser 1/32
    // steps of the colour path.
    const auto weight = [](double coefficient, float gain) { return std::int64_t{weighted(coefficient, gain)}; };
    const std::int64_t w[3] = {weight(0.114, gainB), weight(0.587, gainG), weight(0.299, gainR)};
    walk(Mosaic{src, srcPitch, width, height}, dst, dstPitch, [&](const Site& site, std::uint8_t* row, int x) {
        std::int64_t sum = 0;
        for (int colour = Blue; colour <= Red; ++colour) {
            sum += lumaTerm(site, kStencils[site.code(parity)][colour], w[colour]);
        }
        // The cast cannot overflow: three weights of at most 2^20 times 255 stay near 802 million.
        row[x] = static_cast<std::uint8_t>(clampShift10(static_cast<std::int32_t>(sum)));
    });
}

void linearBayerToRGBx_fixed(std::uint32_t parity, float gainR, float gainG, float gainB, int width, int height,
                             const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch) {
    linearBayerToRGBx_fixed(parity, gainR, gainG, gainB, width, height, src, srcPitch, dst, dstPitch,
                            FourthChannel::Kept);
}

void linearBayerToRGBx_fixed(std::uint32_t parity, float gainR, float gainG, float gainB, int width, int height,
                             const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch,
                             FourthChannel fourth) {
    if (!usable(parity, width, height)) {
        return;
    }
    const ColourGains gains = colourGains(gainR, gainG, gainB);
    // Built from the same gains as the scalar border, so both parts of the picture use the same
    // 1/32 steps.
    const fixed::Constants constants = vectorConstants(gains, nullptr);
    walk(
        Mosaic{src, srcPitch, width, height}, parity, dst, dstPitch,
        [&](const Site& site, std::uint8_t* row, int x) {
            for (int colour = Blue; colour <= Red; ++colour) {
                row[4 * x + colour] =
                    static_cast<std::uint8_t>(colourValue(site, kStencils[site.code(parity)][colour], gains.g[colour]));
            }
            // With Kept, this border code leaves the fourth byte as the caller had it.
            if (fourth == FourthChannel::Zero) {
                row[4 * x + 3] = 0;
            }
        },
        [&](const fixed::Row& row) { fixed::innerColour(row, constants, fourth); }, [](std::uint8_t*) {});
}

void linearBayerToRGBx_fixedCopy(std::uint32_t parity, float gainR, float gainG, float gainB, int width, int height,
                                 const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch) {
    linearBayerToRGBx_fixed(parity, gainR, gainG, gainB, width, height, src, srcPitch, dst, dstPitch);
}

void linearBayerToRGBx_fixedShared(void* opaque, std::uint32_t parity, float gainR, float gainG, float gainB, int width,
                                   int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch) {
    linearBayerToRGBx_fixedShared(opaque, parity, gainR, gainG, gainB, width, height, src, srcPitch, dst, dstPitch,
                                  FourthChannel::Kept);
}

void linearBayerToRGBx_fixedShared(void* /*opaque*/, std::uint32_t parity, float gainR, float gainG, float gainB,
                                   int width, int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                                   int dstPitch, FourthChannel fourth) {
    // Held until the conversion returns, so Shared calls run one after another and none changes
    // the block during another.
    const std::lock_guard locker(kernelConstantLock);
    refreshConstants(parity, colourGains(gainR, gainG, gainB), nullptr);
    linearBayerToRGBx_fixed(parity, gainR, gainG, gainB, width, height, src, srcPitch, dst, dstPitch, fourth);
}

void linearBayerToRGBx_GRBG(int width, int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                            int dstPitch) {
    // A gain of 1 becomes 32, so a sample's own colour passes through unchanged: 32 * s >> 5 is s.
    linearBayerToRGBx_fixed(0, 1.0f, 1.0f, 1.0f, width, height, src, srcPitch, dst, dstPitch);
}

void linearBayerToRGBx_GRBGCopy(int width, int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                                int dstPitch) {
    linearBayerToRGBx_GRBG(width, height, src, srcPitch, dst, dstPitch);
}

void linearBayerToYUV422_fixed(std::uint32_t parity, float gainR, float gainG, float gainB, float weightU,
                               float weightV, std::uint32_t rowHook, int width, int height, const std::uint8_t* src,
                               int srcPitch, std::uint8_t* dst, int dstPitch) {
    if (!usable(parity, width, height)) {
        return;
    }
    const ColourGains gains = colourGains(gainR, gainG, gainB);
    const Chroma c = chroma(weightU, weightV);
    // The chroma midpoint 128 in steps of 1/1024, added before the shift.
    constexpr std::int64_t kNeutral = 128 * 1024;
    const fixed::Constants constants = vectorConstants(gains, &c);
    walk(
        Mosaic{src, srcPitch, width, height}, parity, dst, dstPitch,
        [&](const Site& site, std::uint8_t* row, int x) {
            std::int64_t value[3];
            for (int colour = Blue; colour <= Red; ++colour) {
                value[colour] = colourValue(site, kStencils[site.code(parity)][colour], gains.g[colour]);
            }
            // Even columns store U and odd ones V, each from its own sample and not averaged over
            // the pair, so the bytes run Y, U, Y, V.
            const std::int64_t* k = x % 2 == 0 ? c.u : c.v;
            // The weights add up to 1023, so full white gives 1023 * 255 >> 10 = 254.
            row[2 * x] = static_cast<std::uint8_t>(
                std::min<std::int64_t>(255, (306 * value[Red] + 601 * value[Green] + 116 * value[Blue]) >> 10));
            // The colours are already limited to 255 here. Pure blue at weight 1 gives (446 * 255
            // + 131072) >> 10 = 239.
            const std::int64_t chromaValue =
                (k[Red] * value[Red] + k[Green] * value[Green] + k[Blue] * value[Blue] + kNeutral) >> 10;
            row[2 * x + 1] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(chromaValue, 0, 255));
        },
        [&](const fixed::Row& row) { fixed::innerYuv(row, constants); },
        [&](std::uint8_t* row) {
            // Any nonzero value switches the call on; the value itself is not passed along.
            if (rowHook != 0) {
                yuvRowHook(row, width);
            }
        });
}

void linearBayerToYUV422_fixedShared(void* /*opaque*/, std::uint32_t parity, float gainR, float gainG, float gainB,
                                     float weightU, float weightV, std::uint32_t rowHook, int width, int height,
                                     const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch) {
    const std::lock_guard locker(kernelConstantLock);
    const Chroma c = chroma(weightU, weightV);
    // The chroma weights computed here serve only the block; the conversion derives its own from
    // the same arguments.
    refreshConstants(parity, colourGains(gainR, gainG, gainB), &c);
    linearBayerToYUV422_fixed(parity, gainR, gainG, gainB, weightU, weightV, rowHook, width, height, src, srcPitch, dst,
                              dstPitch);
}

}  // namespace ox
