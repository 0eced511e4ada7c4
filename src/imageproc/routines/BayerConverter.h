// The state of the library's demosaic conversions, behind a one-pointer handle: the per-channel gains and offsets,
// the three look-up tables built from them for a bit depth, the source's Bayer parity, the U and V weights of YUV
// output, the region's origin in the source and the processor feature word that would select fixed-point kernels.
// A converter must not be reconfigured while a conversion with it runs; conversions with different converters may
// run at the same time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imageproc/routines/FourthChannel.h"
#include "imageproc/routines/Image.h"

namespace ox {

// An owning array of 16-bit entries, whose contents are not initialised.
class LookupTable16 {
public:
    LookupTable16() = default;
    explicit LookupTable16(std::size_t count) { resize(count); }

    // Keeps the old entries when the new ones cannot be allocated.
    void resize(std::size_t count);
    std::uint16_t* entries() const { return m_entries.get(); }
    std::size_t count() const { return m_count; }

private:
    std::unique_ptr<std::uint16_t[]> m_entries;
    std::size_t m_count = 0;
};

// The processor features that select the fixed-point kernels.
enum CpuFeature : std::uint32_t {
    kFeatureFixedPoint = 1U << 23,
    kFeatureFixedPointShared = 1U << 26,
};

struct BayerConverter {
    BayerConverter();

    void setGainOffset(double gainRed, double offsetRed, double gainGreen, double offsetGreen, double gainBlue,
                       double offsetBlue, std::uint32_t bitDepth);
    // Entry i of each table is trunc(i x gain + offset), limited to 0 ... 2^depth - 1. Depths above 16 are taken
    // as 16, and below 1 as 1.
    void buildLUTs(std::uint32_t bitDepth);
    void setUVWeights(double u, double v);

    bool unitGains() const { return gainR == 1.0 && gainG == 1.0 && gainB == 1.0; }

    std::int32_t originX = 0;  // samples
    std::uint32_t originY = 0;
    LookupTable16 lutR, lutG, lutB;
    std::uint32_t depth = 0;
    double gainR = 1.0, gainG = 1.0, gainB = 1.0;
    double offsetR = 0.0, offsetG = 0.0, offsetB = 0.0;
    double weightU = 1.0, weightV = 1.0;
    std::uint32_t parity = 0;
    FourthChannel fourth = FourthChannel::Kept;  // of 4-byte colour pixels
    std::uint32_t featureWord = 0;
    void* reserved = nullptr;  // the opaque argument of the locked fixed-point kernels
};

class BayerConverterHandle {
public:
    BayerConverterHandle();
    BayerConverterHandle(const BayerConverterHandle&) = delete;
    BayerConverterHandle& operator=(const BayerConverterHandle&) = delete;
    ~BayerConverterHandle();

    void setGainOffset(double gainRed, double offsetRed, double gainGreen, double offsetGreen, double gainBlue,
                       double offsetBlue, std::uint32_t bitDepth);
    void setBitDepth(std::uint32_t bitDepth);
    void setUVWeights(double u, double v);
    // Writes each value whose address is given.
    void getGainOffset(double* gainRed, double* offsetRed, double* gainGreen, double* offsetGreen, double* gainBlue,
                       double* offsetBlue, std::uint32_t* bitDepth) const;
    void setParity(std::uint32_t parity);
    // What the conversions into 4-byte colour do with each pixel's fourth byte: keep it, as they do unless told
    // otherwise, or write 0.
    void setFourthChannel(FourthChannel fourth);
    // A negative coordinate stays as it was.
    void setOrigin(std::int32_t column, std::int32_t row);
    bool hasSimdPath() const;

    // Each conversion fills the region that both images share, from the origin on; the rest of the destination
    // stays as it was. Colour is stored blue, green, red; a fourth byte as setFourthChannel says. When the three
    // gains are exactly 1 neither the tables nor the offsets are applied.
    void convertLinearRGB24(const TIMAGE& src, const TIMAGE& dst) const;
    void convertLinearRGB32(const TIMAGE& src, const TIMAGE& dst) const;
    void convertLinearRGB48(const TIMAGE& src, const TIMAGE& dst) const;
    // Pixels of three bytes red, green, blue, with the values of convertLinearRGB24.
    void convertLinearBGR24(const TIMAGE& src, const TIMAGE& dst) const;
    // No gains are applied.
    void convertAdaptiveEdgeSensing(const TIMAGE& src, const TIMAGE& dst) const;
    // Gains and weights are applied, in steps of 1/32 and 1/1024.
    void convertYUV422(const TIMAGE& src, const TIMAGE& dst, std::uint8_t rowHook) const;
    void convertMono8(const TIMAGE& src, const TIMAGE& dst) const;
    void convertMono16(const TIMAGE& src, const TIMAGE& dst) const;
    void rawToPlanes8(const TIMAGE& src, const TIMAGE& dst) const;
    void rawToPlanes16(const TIMAGE& src, const TIMAGE& dst) const;
    // The half-height modes fill height / 2 rows.
    void convertLinearPacked(const TIMAGE& src, const TIMAGE& dst) const;
    void convertLinearPackedPlanar(const TIMAGE& src, const TIMAGE& dst) const;
    void convertLinearPacked16(const TIMAGE& src, const TIMAGE& dst) const;
    void convertPackedInterpolation(const TIMAGE& src, const TIMAGE& dst) const;
    void convertPackedInterpolationPlanar(const TIMAGE& src, const TIMAGE& dst) const;
    void convertPackedInterpolation16(const TIMAGE& src, const TIMAGE& dst) const;
    // A half-size 4-byte image from the cells G B / R G, through the tables, whatever the parity.
    void convertHalfSizeRGB32(const TIMAGE& src, const TIMAGE& dst) const;
    // Each sample the mean of the 2 x 2 block that it starts.
    void convertBoxGrey8(const TIMAGE& src, const TIMAGE& dst) const;

    const BayerConverter& converter() const { return *m_converter; }

private:
    std::unique_ptr<BayerConverter> m_converter;
};

}  // namespace ox
