/*
 * Computes grey, YUV and RGB samples as weighted sums in fixed point. For planar images `weigh`
 * makes one output plane from three inputs, and `transform` runs it once for each row of a 3 x 3
 * matrix. Packed pixels of four bytes have a faster path of their own, which uses the same luma
 * weights, so both give the same grey. The weights are shared by all targets and sit behind an
 * include guard, because this file is included again for each target.
 */
#include "platform/primitives/Colour.h"

#include <algorithm>

#include "platform/primitives/PackOrder.h"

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

// With 15 places the largest luma weight, 19235, still fits the signed 16-bit words that greySums
// multiplies; with 16 places it would not.
template <class Sample>
constexpr int kPlaces = sizeof(Sample) == 1 ? 15 : 16;

constexpr std::int32_t kOne = 1 << kPlaces<std::uint8_t>;
constexpr std::int32_t kNeutralChroma = 128;

constexpr std::int32_t fixedPoint(double weight) {
    return static_cast<std::int32_t>(weight * kOne + (weight < 0 ? -0.5 : 0.5));
}

// The luma weights add up to exactly one and the chroma weights to zero, so that grey stays grey.
constexpr Weights kLuma = {{9798, 19235, 3735}, kOne / 2};
// These weights have 16 places, so kOne, which is 2^15, is the half that rounds. The largest sum,
// 65535 x 65536 + 32768, still fits 32 unsigned bits.
constexpr Weights kDeepLuma = {{19595, 38470, 7471}, kOne};

// Green is derived from the two rounded weights rather than rounded itself, which makes the sum
// exactly zero. Any grey then gives 128.
constexpr Weights chroma(double red, double blue) {
    return {{fixedPoint(red), -fixedPoint(red) - fixedPoint(blue), fixedPoint(blue)}, kNeutralChroma * kOne + kOne / 2};
}

// The bias takes the 128 off both chroma inputs in advance. For Y 100, U 128 and V 138, red is 100
// + 1.14 x 10 = 111.4, stored as 111.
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
            // The shift leaves 16-bit results at 65535 or less, so reading them as signed changes
            // nothing. Results for 8 bits can be negative or above 255 at this point.
            const hn::RebindToSigned<decltype(d)> asSigned;
            storeDemoted(hn::BitCast(asSigned, hn::ShiftRight<kPlaces<Sample>>(sum)), asSigned, out + x);
        });
    }
}

#if HWY_TARGET != HWY_SCALAR
// The sums of the pixels of four bytes at `in`, one a lane, in units of 2^-15. A pixel's even bytes and its odd bytes
// are two pairs of words; each pair takes one multiply-add.
template <class D>
HWY_INLINE hn::Vec<D> greySums(D d, const std::uint8_t* in) {
    constexpr std::int32_t kRed = kLuma.of[0];
    constexpr std::int32_t kGreen = kLuma.of[1];
    constexpr std::int32_t kBlue = kLuma.of[2];
    const hn::Repartition<std::uint8_t, D> bytes;
    const hn::Repartition<std::uint16_t, D> words;
    const hn::Repartition<std::int16_t, D> pairs;
    const auto pixels = hn::BitCast(words, hn::LoadU(bytes, in));
    const auto blueRed = hn::BitCast(pairs, hn::And(pixels, hn::Set(words, 0xFF)));
    const auto greenFourth = hn::BitCast(pairs, hn::ShiftRight<8>(pixels));
    auto rest = hn::Zero(d);
    // Each word of blueRed holds blue or red, and the factor has red's weight in the upper half to
    // match. The bias goes in here only, so it counts once. For blue 10, green 20, red 30 the sum
    // is 715990 + 16384, and the shift gives 22.
    auto sum = hn::ReorderWidenMulAccumulate(d, blueRed, hn::BitCast(pairs, hn::Set(d, kRed << 16 | kBlue)),
                                             hn::Set(d, kLuma.bias), rest);
    // The upper half of this factor is 0, so the fourth byte has no influence.
    sum = hn::ReorderWidenMulAccumulate(d, greenFourth, hn::BitCast(pairs, hn::Set(d, kGreen)), sum, rest);
    return hn::ShiftRight<kPlaces<std::uint8_t>>(hn::RearrangeToOddPlusEven(sum, rest));
}
#endif

// `count` pixels, streamed or stored.
inline void greyPixels(const std::uint8_t* in, std::uint8_t* out, std::ptrdiff_t count, bool stream) {
    std::ptrdiff_t x = 0;
    // Any number of pixels, one vector or lane at a time.
    const auto few = [&](std::ptrdiff_t end) {
        // `end` is a position and not a count: this covers `x` up to `end` and moves `x` there. It
        // serves the pixels before the aligned part and those after it.
        forEachVector<std::int32_t>(static_cast<int>(end - x), [&](auto d, std::size_t i) HWY_ATTR {
            const std::uint8_t* pixels = in + 4 * (x + static_cast<std::ptrdiff_t>(i));
#if HWY_TARGET == HWY_SCALAR
            const auto sum =
                hn::Set(d, kLuma.bias + kLuma.of[2] * pixels[0] + kLuma.of[1] * pixels[1] + kLuma.of[0] * pixels[2]);
            storeDemoted(hn::ShiftRight<kPlaces<std::uint8_t>>(sum), d, out + x + static_cast<std::ptrdiff_t>(i));
#else
            storeDemoted(greySums(d, pixels), d, out + x + static_cast<std::ptrdiff_t>(i));
#endif
        });
        x = end;
    };
#if HWY_TARGET != HWY_SCALAR
    // Four vectors of sums narrow to one of bytes, which a permutation of groups of four puts in order.
    const hn::ScalableTag<std::int32_t> d;
    const hn::Repartition<std::int16_t, decltype(d)> halves;
    const hn::Rebind<std::uint8_t, decltype(halves)> halfBytes;
    const hn::Repartition<std::uint8_t, decltype(d)> bytes;
    const hn::Repartition<std::uint32_t, decltype(d)> groups;
    const auto lanes = static_cast<std::ptrdiff_t>(hn::Lanes(d));
    // The number of lanes may be known only at run time, so the array has room for the most there
    // can be.
    std::int32_t order[hn::MaxLanes(groups)] = {};
    packOrder(lanes, order);
    const auto inOrder = hn::SetTableIndices(groups, order);
    // Whole vectors of results from an aligned address on, as a streaming store needs.
    const auto misaligned = static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(out) % (4 * lanes));
    // One output byte a pixel means the distance to the next aligned address is also a number of
    // pixels: with 8 lanes and an address 5 past a multiple of 32, 27 pixels go first.
    few(std::min(count, misaligned == 0 ? 0 : 4 * lanes - misaligned));
    const auto run = [&](auto store) HWY_ATTR {
        for (; x + 4 * lanes <= count; x += 4 * lanes) {
            const std::uint8_t* pixels = in + 4 * x;
            readAhead(pixels, 16 * lanes);
            const auto low = hn::ReorderDemote2To(halves, greySums(d, pixels), greySums(d, pixels + 4 * lanes));
            const auto high =
                hn::ReorderDemote2To(halves, greySums(d, pixels + 8 * lanes), greySums(d, pixels + 12 * lanes));
            // Combine takes the upper half first, so the earlier pixels in `low` come last in the
            // call.
            const auto packed = hn::Combine(bytes, hn::DemoteTo(halfBytes, high), hn::DemoteTo(halfBytes, low));
            store(hn::BitCast(bytes, hn::TableLookupLanes(hn::BitCast(groups, packed), inOrder)), out + x);
        }
    };
    withStore(bytes, stream, run);
#else
    (void)stream;
#endif
    few(count);
}

inline void bgrxToGrey(ImageView<const std::uint8_t> src, ImageView<std::uint8_t> dst) {
    forEachRun(src, 4, dst, 1, greyPixels);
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
        // The planes are finished one after another, so a destination must not be a source plane
        // that a later pass still reads.
        OX_DISPATCH(weigh<std::uint8_t>)(src, dst[i], matrix[i]);
    }
    return status;
}

}  // namespace

template <class Sample>
Status rgbToGrey(const Planes<const Sample, 3>& src, ImageView<Sample> dst) {
    const Status status = validate(src[0], src[1], src[2], dst);
    if (status == Status::Ok) {
        // The weights must match kPlaces of the sample type: kLuma shifted by 16 places would give
        // half the brightness.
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
