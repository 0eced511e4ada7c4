#include "platform/primitives/Colour.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/primitives/Colour.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/Vectors-inl.h"

#ifndef OX_PRIMITIVES_COLOUR_WEIGHTS
#define OX_PRIMITIVES_COLOUR_WEIGHTS
namespace ox::prim {
namespace {

// One output channel: the weighted sum of three inputs plus `bias`, in units of 2^-kPlaces.
struct Weights {
    std::array<std::int32_t, 3> of;
    std::int32_t bias;
};

template <class Sample>
constexpr int kPlaces = sizeof(Sample) == 1 ? 15 : 16;

constexpr std::int32_t kOne = 1 << kPlaces<std::uint8_t>;
constexpr std::int32_t kNeutralChroma = 128;

constexpr std::int32_t fixedPoint(double weight) {
    return static_cast<std::int32_t>(weight * kOne + (weight < 0 ? -0.5 : 0.5));
}

// The luma weights add up to exactly one and the chroma weights to zero, so that grey stays grey.
constexpr Weights kLuma = {{9798, 19235, 3735}, kOne / 2};
constexpr Weights kDeepLuma = {{19595, 38470, 7471}, kOne};

constexpr Weights chroma(double red, double blue) {
    return {{fixedPoint(red), -fixedPoint(red) - fixedPoint(blue), fixedPoint(blue)}, kNeutralChroma * kOne + kOne / 2};
}

constexpr Weights primary(double u, double v) {
    return {{kOne, fixedPoint(u), fixedPoint(v)}, -kNeutralChroma * (fixedPoint(u) + fixedPoint(v)) + kOne / 2};
}

constexpr std::array kRgbToYuv = {kLuma, chroma(0.492 * -0.299, 0.492 * (1 - 0.114)),
                                  chroma(0.877 * (1 - 0.299), 0.877 * -0.114)};
constexpr std::array kYuvToRgb = {primary(0, 1.140), primary(-0.394, -0.581), primary(2.032, 0)};

}  // namespace
}  // namespace ox::prim
#endif

HWY_BEFORE_NAMESPACE();
namespace ox::prim::HWY_NAMESPACE {

template <class Sample>
void weigh(const Planes<const Sample, 3>& src, ImageView<Sample> dst, Weights weights) {
    // Sums of 16-bit samples need all 32 bits, and have no negative weights.
    using Sum = std::conditional_t<sizeof(Sample) == 1, std::int32_t, std::uint32_t>;
    for (int y = 0; y < src[0].height; ++y) {
        const auto in = rowsOf(src, y);
        Sample* out = dst.row(y);
        forEachVector<Sum>(src[0].width, [&](auto d, std::size_t x) HWY_ATTR {
            const auto term = [&](std::size_t i) HWY_ATTR {
                return hn::Mul(loadPromoted(d, in[i] + x), hn::Set(d, static_cast<Sum>(weights.of[i])));
            };
            const auto bias = hn::Set(d, static_cast<Sum>(weights.bias));
            const auto sum = hn::Add(hn::Add(term(0), term(1)), hn::Add(term(2), bias));
            const hn::RebindToSigned<decltype(d)> asSigned;
            storeDemoted(hn::BitCast(asSigned, hn::ShiftRight<kPlaces<Sample>>(sum)), asSigned, out + x);
        });
    }
}

inline void bgrxToGrey(ImageView<const std::uint8_t> src, ImageView<std::uint8_t> dst) {
    constexpr std::int32_t kRed = kLuma.of[0];
    constexpr std::int32_t kGreen = kLuma.of[1];
    constexpr std::int32_t kBlue = kLuma.of[2];
    for (int y = 0; y < src.height; ++y) {
        const std::uint8_t* in = src.row(y);
        std::uint8_t* out = dst.row(y);
        forEachVector<std::int32_t>(src.width, [&](auto d, std::size_t x) HWY_ATTR {
            auto sum = hn::Set(d, kLuma.bias);
#if HWY_TARGET == HWY_SCALAR
            sum = hn::Add(sum, hn::Set(d, kBlue * in[4 * x] + kGreen * in[4 * x + 1] + kRed * in[4 * x + 2]));
#else
            // A pixel's even bytes and its odd bytes are two pairs of words; each pair takes one multiply-add.
            const hn::Repartition<std::uint8_t, decltype(d)> bytes;
            const hn::Repartition<std::uint16_t, decltype(d)> words;
            const hn::Repartition<std::int16_t, decltype(d)> pairs;
            const auto pixels = hn::BitCast(words, hn::LoadU(bytes, in + 4 * x));
            const auto blueRed = hn::BitCast(pairs, hn::And(pixels, hn::Set(words, 0xFF)));
            const auto greenFourth = hn::BitCast(pairs, hn::ShiftRight<8>(pixels));
            auto rest = hn::Zero(d);
            sum = hn::ReorderWidenMulAccumulate(d, blueRed, hn::BitCast(pairs, hn::Set(d, kRed << 16 | kBlue)), sum, rest);
            sum = hn::ReorderWidenMulAccumulate(d, greenFourth, hn::BitCast(pairs, hn::Set(d, kGreen)), sum, rest);
            sum = hn::RearrangeToOddPlusEven(sum, rest);
#endif
            storeDemoted(hn::ShiftRight<kPlaces<std::uint8_t>>(sum), d, out + x);
        });
    }
}

}  // namespace ox::prim::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

namespace ox::prim {
namespace {

Status transform(const Planes<const std::uint8_t, 3>& src, const Planes<std::uint8_t, 3>& dst,
                 const std::array<Weights, 3>& matrix) {
    const Status status = validate(src[0], src[1], src[2], dst[0], dst[1], dst[2]);
    for (std::size_t i = 0; status == Status::Ok && i < dst.size(); ++i) {
        OX_DISPATCH(weigh<std::uint8_t>)(src, dst[i], matrix[i]);
    }
    return status;
}

}  // namespace

template <class Sample>
Status rgbToGrey(const Planes<const Sample, 3>& src, ImageView<Sample> dst) {
    const Status status = validate(src[0], src[1], src[2], dst);
    if (status == Status::Ok) {
        OX_DISPATCH(weigh<Sample>)(src, dst, sizeof(Sample) == 1 ? kLuma : kDeepLuma);
    }
    return status;
}

template Status rgbToGrey(const Planes<const std::uint8_t, 3>&, ImageView<std::uint8_t>);
template Status rgbToGrey(const Planes<const std::uint16_t, 3>&, ImageView<std::uint16_t>);

Status bgrxToGrey(ImageView<const std::uint8_t> src, ImageView<std::uint8_t> dst) {
    const Status status = validate(src, dst);
    if (status == Status::Ok) {
        OX_DISPATCH(bgrxToGrey)(src, dst);
    }
    return status;
}

Status rgbToYuv(const Planes<const std::uint8_t, 3>& src, const Planes<std::uint8_t, 3>& dst) {
    return transform(src, dst, kRgbToYuv);
}

Status yuvToRgb(const Planes<const std::uint8_t, 3>& src, const Planes<std::uint8_t, 3>& dst) {
    return transform(src, dst, kYuvToRgb);
}

}  // namespace ox::prim
#endif
