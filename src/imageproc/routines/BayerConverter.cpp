/*
 * Converts Bayer mosaics to colour, YUV, grey or planar images, for the most part by choosing a
 * kernel and handing it the region to work on. The settings sit in a BayerConverter, which the
 * handle's setters change and its conversions read; there is no lock, so a setter must not run
 * during a conversion on the same handle. Gains and offsets are kept both as numbers and as lookup
 * tables, and the two must change together. The half-size and box grey conversions loop over the
 * pixels themselves; the others work out a Region, write nothing if it is empty, and otherwise
 * call a kernel.
 */
#include "imageproc/routines/BayerConverter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/CpuSpecificProcessing.h"
#include "imageproc/routines/Demosaic.h"
#include "imageproc/routines/EdgeSensing.h"
#include "imageproc/routines/FixedPointColour.h"
#include "imageproc/routines/PackedDemosaic.h"

namespace ox {

// The new array is allocated before the old one is let go, so a failed allocation leaves table and
// count as they were. New entries are not initialised, and an unchanged count keeps the old ones;
// buildLUTs fills them in either case.
void LookupTable16::resize(std::size_t count) {
    if (count == m_count) {
        return;
    }
    std::unique_ptr<std::uint16_t[]> entries;
    if (count > 0) {
        entries.reset(new std::uint16_t[count]);
    }
    m_entries = std::move(entries);
    m_count = count;
}

// Starts with tables of 256 entries that map each value to itself. The CPU features are asked for
// once, here, and the handle's setters leave them alone.
BayerConverter::BayerConverter() {
    setGainOffset(1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 8);
    setUVWeights(1.0, 1.0);
    featureWord = getCPUFeatureFlags();
}

// Stores the numbers before building the tables, since buildLUTs reads them from the members. They
// are kept because some kernels take the gains themselves and because setBitDepth builds the
// tables anew from them.
void BayerConverter::setGainOffset(double gainRed, double offsetRed, double gainGreen, double offsetGreen,
                                   double gainBlue, double offsetBlue, std::uint32_t bitDepth) {
    gainR = gainRed;
    offsetR = offsetRed;
    gainG = gainGreen;
    offsetG = offsetGreen;
    gainB = gainBlue;
    offsetB = offsetBlue;
    buildLUTs(bitDepth);
}

void BayerConverter::buildLUTs(std::uint32_t bitDepth) {
    // A depth of 0 becomes 1 and one above 16 becomes 16, so that an entry always fits 16 bits and
    // a table has at most 65536 entries.
    const std::uint32_t bits = std::clamp<std::uint32_t>(bitDepth, 1, 16);
    const std::size_t count = std::size_t{1} << bits;
    const double maximum = static_cast<double>(count - 1);
    // The depth changes only with tables of its size, so that no conversion reads beyond one.
    lutR.resize(count);
    lutG.resize(count);
    lutB.resize(count);
    depth = bits;
    const struct {
        LookupTable16& table;
        double gain, offset;
    } channels[] = {{lutR, gainR, offsetR}, {lutG, gainG, offsetG}, {lutB, gainB, offsetB}};
    for (const auto& channel : channels) {
        std::uint16_t* entries = channel.table.entries();
        for (std::size_t i = 0; i < count; ++i) {
            // The fraction is cut off and the result limited to the depth's range. At 10 bits with
            // gain 1.5 and offset -3, entry 101 becomes 148 (from 148.5), entry 1 becomes 0 (from
            // -1.5) and entry 900 becomes 1023 (from 1347).
            const double value = std::trunc(static_cast<double>(i) * channel.gain + channel.offset);
            // A value that is not a number counts as 0.
            entries[i] = static_cast<std::uint16_t>(value > 0.0 ? std::min(value, maximum) : 0.0);
        }
    }
}

void BayerConverter::setUVWeights(double u, double v) {
    weightU = u;
    weightV = v;
}

BayerConverterHandle::BayerConverterHandle() : m_converter(std::make_unique<BayerConverter>()) {}

BayerConverterHandle::~BayerConverterHandle() = default;

void BayerConverterHandle::setGainOffset(double gainRed, double offsetRed, double gainGreen, double offsetGreen,
                                         double gainBlue, double offsetBlue, std::uint32_t bitDepth) {
    m_converter->setGainOffset(gainRed, offsetRed, gainGreen, offsetGreen, gainBlue, offsetBlue, bitDepth);
}

// Gains and offsets stay as they are. An offset counts in steps of the new depth, so 16 is a
// sixteenth of the range at 8 bits but only 1/256 of it at 12.
void BayerConverterHandle::setBitDepth(std::uint32_t bitDepth) {
    m_converter->buildLUTs(bitDepth);
}

void BayerConverterHandle::setUVWeights(double u, double v) {
    m_converter->setUVWeights(u, v);
}

// Null pointers are skipped, so a caller can ask for single values. The depth returned is the one
// in use after clamping: 20 set before comes back as 16.
void BayerConverterHandle::getGainOffset(double* gainRed, double* offsetRed, double* gainGreen, double* offsetGreen,
                                         double* gainBlue, double* offsetBlue, std::uint32_t* bitDepth) const {
    const BayerConverter& c = *m_converter;
    const std::pair<double*, double> values[] = {{gainRed, c.gainR},   {offsetRed, c.offsetR},
                                                 {gainGreen, c.gainG}, {offsetGreen, c.offsetG},
                                                 {gainBlue, c.gainB},  {offsetBlue, c.offsetB}};
    for (const auto& [to, value] : values) {
        if (to != nullptr) {
            *to = value;
        }
    }
    if (bitDepth != nullptr) {
        *bitDepth = c.depth;
    }
}

void BayerConverterHandle::setParity(std::uint32_t parity) {
    m_converter->parity = parity;
}

void BayerConverterHandle::setFourthChannel(FourthChannel fourth) {
    m_converter->fourth = fourth;
}

// A negative coordinate leaves the stored one unchanged, which allows setting just one of the two.
// The origin is not compared with an image here, as none is known yet; the conversions do that.
void BayerConverterHandle::setOrigin(std::int32_t column, std::int32_t row) {
    if (column >= 0) {
        m_converter->originX = column;
    }
    if (row >= 0) {
        m_converter->originY = static_cast<std::uint32_t>(row);
    }
}

// Either bit is enough, but the conversions differ in what they look at: convertLinearRGB32 tests
// both, convertYUV422 only the shared one and convertMono8 only the other.
bool BayerConverterHandle::hasSimdPath() const {
    return (m_converter->featureWord & (kFeatureFixedPoint | kFeatureFixedPointShared)) != 0;
}

namespace {

// What every conversion works out first: the region that both images share from the origin on, and the
// kernel's addresses. The region ends with the source, so that an origin never leads beyond it.
template <class Sample>
struct Region {
    // The origin moves the source only; the result starts at the destination's first pixel. A
    // source 640 wide with origin 100 and a destination 600 wide share min(540, 600) = 540
    // columns. The difference is taken in 64 bits, so an origin of 700 gives -60 and then 0
    // instead of a huge unsigned width.
    Region(const BayerConverter& c, const TIMAGE& source, const TIMAGE& destination) {
        const auto beyondOrigin = [](std::uint32_t size, std::int64_t origin) {
            return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{size} - origin, 0, 0x7FFFFFFF));
        };
        width = std::min(beyondOrigin(source.width, c.originX), beyondOrigin(destination.width, 0));
        height = std::min(beyondOrigin(source.height, c.originY), beyondOrigin(destination.height, 0));
        // The origin's column counts samples of type Sample. For an empty region this address can
        // lie outside the image, so empty() must be asked before it is used.
        src = reinterpret_cast<const Sample*>(imageRowAddress(source, c.originY)) + c.originX;
        srcPitch = static_cast<int>(source.pitch);
        dst = reinterpret_cast<Sample*>(destination.pData);
        dstPitch = static_cast<int>(destination.pitch);
        // Passed on as set, not adjusted for the origin. The kernels are not told the origin, so
        // the parity has to fit the pixel at which the region starts.
        parity = c.parity;
    }

    bool empty() const { return width < 1 || height < 1; }

    int width, height;
    const Sample* src;
    int srcPitch;
    Sample* dst;
    int dstPitch;
    std::uint32_t parity;
};

// For the kernels that scale the samples themselves. The offsets are not part of it; they act
// through the lookup tables.
struct FloatGains {
    float red, green, blue;
};

FloatGains floatGains(const BayerConverter& c) {
    return {static_cast<float>(c.gainR), static_cast<float>(c.gainG), static_cast<float>(c.gainB)};
}

bool has(const BayerConverter& c, CpuFeature feature) {
    return (c.featureWord & feature) != 0;
}

// Chooses between the plain kernel and the one with tables. One count is enough for the three
// tables because buildLUTs gives them the same size. The choice for a fourth channel goes to the
// 8-bit kernels only.
template <class Sample>
void linearColour(const BayerConverter& c, const TIMAGE& source, const TIMAGE& destination, int step) {
    const Region<Sample> r(c, source, destination);
    if (r.empty()) {
        return;
    }
    if constexpr (sizeof(Sample) == 1) {
        if (c.unitGains()) {
            linearBayerToRGB(r.parity, r.width, r.height, r.src, r.srcPitch, r.dst, r.dstPitch, step, c.fourth);
        } else {
            linearBayerToRGB_gain(r.parity, c.lutR.entries(), c.lutG.entries(), c.lutB.entries(), r.width, r.height,
                                  r.src, r.srcPitch, r.dst, r.dstPitch, step, c.lutR.count(), c.fourth);
        }
    } else if (c.unitGains()) {
        linearBayerToRGB16(r.parity, r.width, r.height, r.src, r.srcPitch, r.dst, r.dstPitch, step);
    } else {
        linearBayerToRGB16_gain(r.parity, c.lutR.entries(), c.lutG.entries(), c.lutB.entries(), r.width, r.height,
                                r.src, r.srcPitch, r.dst, r.dstPitch, step, c.lutR.count());
    }
}

// For kernels that are given neither gains nor tables.
template <class Sample, class Kernel>
void oneChannel(const BayerConverter& c, const TIMAGE& source, const TIMAGE& destination, Kernel kernel) {
    const Region<Sample> r(c, source, destination);
    if (!r.empty()) {
        kernel(r.parity, r.width, r.height, r.src, r.srcPitch, r.dst, r.dstPitch);
    }
}

// Unit gains take the plain kernel, which needs no depth; otherwise the gains go along as floats,
// and the lookup tables are not used. The pixel pitch comes from the destination, so one kernel
// can serve several pixel sizes.
template <class Sample, class Plain, class Gained>
void halfHeight(const BayerConverter& c, const TIMAGE& source, const TIMAGE& destination, std::uint32_t depth,
                Plain plain, Gained gained) {
    const Region<Sample> r(c, source, destination);
    if (r.empty()) {
        return;
    }
    const int pixelPitch = destination.bytesPerPixel;
    if (c.unitGains()) {
        plain(r.parity, r.width, r.height, r.src, r.srcPitch, r.dst, r.dstPitch, pixelPitch);
    } else {
        const FloatGains g = floatGains(c);
        gained(r.parity, g.red, g.green, g.blue, r.width, r.height, r.src, r.srcPitch, r.dst, r.dstPitch, depth,
               pixelPitch);
    }
}

// The 8-bit kernels, with the converter's choice for a fourth byte.
template <void (*Plain)(std::uint32_t, int, int, const std::uint8_t*, int, std::uint8_t*, int, int, FourthChannel),
          void (*Gained)(std::uint32_t, float, float, float, int, int, const std::uint8_t*, int, std::uint8_t*, int,
                         std::uint32_t, int, FourthChannel)>
void halfHeight8(const BayerConverter& c, const TIMAGE& source, const TIMAGE& destination) {
    // halfHeight calls its kernels without a fourth-channel argument, as the 16-bit ones have
    // none; the two lambdas add it here.
    halfHeight<std::uint8_t>(
        c, source, destination, 8,
        [&c](std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
             int dstPitch,
             int pixelPitch) { Plain(parity, width, height, src, srcPitch, dst, dstPitch, pixelPitch, c.fourth); },
        [&c](std::uint32_t parity, float red, float green, float blue, int width, int height, const std::uint8_t* src,
             int srcPitch, std::uint8_t* dst, int dstPitch, std::uint32_t depth, int pixelPitch) {
            Gained(parity, red, green, blue, width, height, src, srcPitch, dst, dstPitch, depth, pixelPitch, c.fourth);
        });
}

// There is no plain variant here: unit gains are passed to the same kernel as factors of 1.
template <class Gained>
void halfHeightPlanar(const BayerConverter& c, const TIMAGE& source, const TIMAGE& destination, Gained gained) {
    const Region<std::uint8_t> r(c, source, destination);
    if (!r.empty()) {
        const FloatGains g = floatGains(c);
        gained(r.parity, g.red, g.green, g.blue, r.width, r.height, r.src, r.srcPitch, r.dst, r.dstPitch, 8);
    }
}

// The channel bit depth of a 16-bit mosaic.
std::uint32_t sourceDepth(const TIMAGE& source) {
    // For example, 48 bits in 3 channels give 16, and 12 bits in one channel give 12. An image
    // that states no channels counts as 16 bits, which also avoids a division by zero.
    return source.channels > 0 ? static_cast<std::uint32_t>(int{source.bitsPerPixel} / int{source.channels}) : 16;
}

}  // namespace

void BayerConverterHandle::convertLinearRGB24(const TIMAGE& src, const TIMAGE& dst) const {
    linearColour<std::uint8_t>(*m_converter, src, dst, 3);
}

void BayerConverterHandle::convertLinearRGB32(const TIMAGE& src, const TIMAGE& dst) const {
    const BayerConverter& c = *m_converter;
    // Both fixed-point kernels take the gains as numbers, so the tables matter only on the last
    // path, when neither feature is present. If both are, the shared kernel wins.
    if (has(c, kFeatureFixedPointShared) || has(c, kFeatureFixedPoint)) {
        const Region<std::uint8_t> r(c, src, dst);
        const FloatGains g = floatGains(c);
        if (r.empty()) {
            return;
        }
        if (has(c, kFeatureFixedPointShared)) {
            // The kernel gets a writable address inside the converter although this method is
            // const, so conversions running at once on one handle would pass the same slot.
            linearBayerToRGBx_fixedShared(const_cast<void**>(&c.reserved), r.parity, g.red, g.green, g.blue, r.width,
                                          r.height, r.src, r.srcPitch, r.dst, r.dstPitch, c.fourth);
        } else {
            linearBayerToRGBx_fixed(r.parity, g.red, g.green, g.blue, r.width, r.height, r.src, r.srcPitch, r.dst,
                                    r.dstPitch, c.fourth);
        }
        return;
    }
    linearColour<std::uint8_t>(c, src, dst, 4);
}

void BayerConverterHandle::convertLinearRGB48(const TIMAGE& src, const TIMAGE& dst) const {
    linearColour<std::uint16_t>(*m_converter, src, dst, 3);
}

// Makes the same choice as linearColour, but with kernels that write blue first; linearColour has
// none of these.
void BayerConverterHandle::convertLinearBGR24(const TIMAGE& src, const TIMAGE& dst) const {
    const BayerConverter& c = *m_converter;
    const Region<std::uint8_t> r(c, src, dst);
    if (r.empty()) {
        return;
    }
    if (c.unitGains()) {
        linearBayerToBGR(r.parity, r.width, r.height, r.src, r.srcPitch, r.dst, r.dstPitch);
    } else {
        linearBayerToBGR_gain(r.parity, c.lutR.entries(), c.lutG.entries(), c.lutB.entries(), r.width, r.height, r.src,
                              r.srcPitch, r.dst, r.dstPitch, c.lutR.count());
    }
}

void BayerConverterHandle::convertAdaptiveEdgeSensing(const TIMAGE& src, const TIMAGE& dst) const {
    const BayerConverter& c = *m_converter;
    // Serves for size, pitch and parity only. Its source address counts the origin in bytes, which
    // would be wrong for samples of two bytes, so the start is worked out separately below.
    const Region<std::uint8_t> r(c, src, dst);
    if (r.empty()) {
        return;
    }
    // The region starts originX samples into its row, whatever their size.
    const std::uint8_t* start = imageRowAddress(src, c.originY) + std::ptrdiff_t{c.originX} * src.bytesPerPixel;
    std::uint8_t* blue = dst.pData;
    // A mosaic pixel is a single sample, so this is also the size of a destination sample. With 2
    // bytes, blue lies at byte 0, green at 2, red at 4 and a fourth sample at 6.
    const std::size_t s = src.bytesPerPixel;
    // A pixel of four samples has its fourth after red.
    const bool zeroFourth = c.fourth == FourthChannel::Zero && std::size_t{dst.bytesPerPixel} == 4 * s;
    adaptiveBayerToRGB_edgeSensing(start, r.srcPitch, src.bitsPerPixel, r.parity, blue + 2 * s, blue + s, blue,
                                   dst.pitch, dst.bytesPerPixel, static_cast<std::uint32_t>(r.width),
                                   static_cast<std::uint32_t>(r.height), zeroFourth ? blue + 3 * s : nullptr);
}

void BayerConverterHandle::convertYUV422(const TIMAGE& src, const TIMAGE& dst, std::uint8_t rowHook) const {
    const BayerConverter& c = *m_converter;
    const Region<std::uint8_t> r(c, src, dst);
    if (r.empty()) {
        return;
    }
    const FloatGains g = floatGains(c);
    const auto u = static_cast<float>(c.weightU), v = static_cast<float>(c.weightV);
    // Both kernels receive the same gains, weights and row hook; the shared one also gets the
    // converter's slot, as in convertLinearRGB32.
    if (has(c, kFeatureFixedPointShared)) {
        linearBayerToYUV422_fixedShared(const_cast<void**>(&c.reserved), r.parity, g.red, g.green, g.blue, u, v,
                                        rowHook, r.width, r.height, r.src, r.srcPitch, r.dst, r.dstPitch);
    } else {
        // The portable path computes the same values as the fixed-point kernel.
        linearBayerToYUV422_fixed(r.parity, g.red, g.green, g.blue, u, v, rowHook, r.width, r.height, r.src, r.srcPitch,
                                  r.dst, r.dstPitch);
    }
}

void BayerConverterHandle::convertMono8(const TIMAGE& src, const TIMAGE& dst) const {
    const BayerConverter& c = *m_converter;
    // With this feature the kernel is given the gains; the one below gets only the region and the
    // parity.
    if (has(c, kFeatureFixedPoint)) {
        const Region<std::uint8_t> r(c, src, dst);
        const FloatGains g = floatGains(c);
        if (!r.empty()) {
            linearBayerToMono8_luma(r.parity, g.red, g.green, g.blue, r.width, r.height, r.src, r.srcPitch, r.dst,
                                    r.dstPitch);
        }
        return;
    }
    oneChannel<std::uint8_t>(c, src, dst, bayerToMono8);
}

void BayerConverterHandle::convertMono16(const TIMAGE& src, const TIMAGE& dst) const {
    oneChannel<std::uint16_t>(*m_converter, src, dst, bayerToMono16);
}

void BayerConverterHandle::rawToPlanes8(const TIMAGE& src, const TIMAGE& dst) const {
    oneChannel<std::uint8_t>(*m_converter, src, dst, bayerToPlanes8);
}

void BayerConverterHandle::rawToPlanes16(const TIMAGE& src, const TIMAGE& dst) const {
    oneChannel<std::uint16_t>(*m_converter, src, dst, bayerToPlanes16);
}

void BayerConverterHandle::convertLinearPacked(const TIMAGE& src, const TIMAGE& dst) const {
    halfHeight8<linearPackedBayerToRGB, linearPackedBayerToRGB_gain>(*m_converter, src, dst);
}

void BayerConverterHandle::convertLinearPackedPlanar(const TIMAGE& src, const TIMAGE& dst) const {
    halfHeightPlanar(*m_converter, src, dst, linearPackedBayerToRGBPlanar_gain);
}

void BayerConverterHandle::convertLinearPacked16(const TIMAGE& src, const TIMAGE& dst) const {
    // The depth comes from the source image, not from the depth the tables were built for, because
    // these kernels work without the tables.
    halfHeight<std::uint16_t>(*m_converter, src, dst, sourceDepth(src), linearPackedBayerToRGB16,
                              linearPackedBayerToRGB16_gain);
}

void BayerConverterHandle::convertPackedInterpolation(const TIMAGE& src, const TIMAGE& dst) const {
    halfHeight8<packedInterpolationBayerToRGB, packedInterpolationBayerToRGB_gain>(*m_converter, src, dst);
}

void BayerConverterHandle::convertPackedInterpolationPlanar(const TIMAGE& src, const TIMAGE& dst) const {
    halfHeightPlanar(*m_converter, src, dst, packedInterpolationBayerToRGBPlanar_gain);
}

void BayerConverterHandle::convertPackedInterpolation16(const TIMAGE& src, const TIMAGE& dst) const {
    halfHeight<std::uint16_t>(*m_converter, src, dst, sourceDepth(src), packedInterpolationBayerToRGB16,
                              packedInterpolationBayerToRGB16_gain);
}

// Makes one pixel from each cell of 2 x 2 samples, without interpolation. The cell is read in a
// fixed layout, green at the upper left, blue to its right and red below it, so the parity plays
// no part; the origin has to point at such a green sample. The fourth byte is 0 whatever the
// fourth-channel setting.
void BayerConverterHandle::convertHalfSizeRGB32(const TIMAGE& src, const TIMAGE& dst) const {
    const BayerConverter& c = *m_converter;
    // Two source columns make one destination pixel, so the source is cut to twice the
    // destination's size. Signed 64-bit values keep the doubling from overflowing and let an
    // origin beyond the image end the loops at once.
    const std::int64_t w = std::min<std::int64_t>(src.width, 2 * std::int64_t{dst.width});
    const std::int64_t h = std::min<std::int64_t>(src.height, 2 * std::int64_t{dst.height});
    const std::size_t last = c.lutR.count() - 1;
    const auto entry = [last](const LookupTable16& table, std::uint8_t i) {
        // Tables for fewer than 8 bits are shorter than the range of a byte: at 6 bits, a sample
        // of 200 reads entry 63, the last one.
        return static_cast<std::uint8_t>(table.entries()[std::min<std::size_t>(i, last)]);
    };
    for (std::int64_t r = 0; r < h - c.originY - 2; r += 2) {
        const std::uint8_t* up = imageRowAddress(src, static_cast<std::uint32_t>(r + c.originY)) + c.originX;
        const std::uint8_t* low = imageRowAddress(src, static_cast<std::uint32_t>(r + c.originY + 1)) + c.originX;
        std::uint8_t* out = imageRowAddress(dst, static_cast<std::uint32_t>(r / 2));
        for (std::int64_t x = 0; x < w - c.originX - 1; x += 2, out += 4) {
            out[0] = entry(c.lutB, up[x + 1]);
            out[1] = entry(c.lutG, up[x]);
            out[2] = entry(c.lutR, low[x]);
            out[3] = 0;
        }
    }
}

// Makes a grey image at full size, in which a pixel is the mean of the 2 x 2 box that starts at
// it. Wherever such a box starts in a Bayer mosaic it holds one red, two green and one blue
// sample, so the parity is not needed. Gains and tables are not applied.
void BayerConverterHandle::convertBoxGrey8(const TIMAGE& src, const TIMAGE& dst) const {
    const BayerConverter& c = *m_converter;
    const std::int64_t width = std::min(src.width, dst.width), height = std::min(src.height, dst.height);
    const std::int64_t rowLength = width - c.originX;
    for (std::int64_t r = 0; r < height - c.originY - 3; r += 2) {
        for (const std::int64_t row : {r, r + 1}) {
            const std::uint8_t* a = imageRowAddress(src, static_cast<std::uint32_t>(row + c.originY)) + c.originX;
            const std::uint8_t* b = imageRowAddress(src, static_cast<std::uint32_t>(row + c.originY + 1)) + c.originX;
            std::uint8_t* out = imageRowAddress(dst, static_cast<std::uint32_t>(row));
            std::int64_t x = 0;
            for (; x < rowLength - 2; x += 2) {
                // The sum is formed as an int and the mean rounded down: 10, 20, 30 and 41 add up
                // to 101 and give 25.
                out[x] = static_cast<std::uint8_t>((a[x] + a[x + 1] + b[x] + b[x + 1]) >> 2);
                out[x + 1] = static_cast<std::uint8_t>((a[x + 1] + a[x + 2] + b[x + 1] + b[x + 2]) >> 2);
            }
            // The last columns have no complete pair of boxes and repeat the last mean. In a row
            // of 8 the loop above fills columns 0 to 5 and stops at x = 6, so columns 6 and 7 copy
            // column 5. A row of fewer than 3 samples has no mean to repeat, and x > 0 keeps
            // out[-1] from being read.
            for (std::int64_t end = x; x > 0 && end < std::min(x + 2, rowLength); ++end) {
                out[end] = out[x - 1];
            }
        }
    }
}

}  // namespace ox
