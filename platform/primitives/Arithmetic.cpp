/*
 * Adds, subtracts, multiplies or caps the samples of an image in place with one constant per
 * channel, and multiplies an image by a second image of 32-bit gains. The vector code in the first
 * part is compiled once for each instruction set that Highway targets; the part under HWY_ONCE is
 * compiled once. Public functions go through validation first and reach the vector code by
 * OX_DISPATCH only when the status is Ok. Results that pass the upper limit are clipped, and
 * differences stop at zero.
 */
#include "platform/primitives/Arithmetic.h"

#include <algorithm>
#include <limits>

#undef HWY_TARGET_INCLUDE
// Highway's foreach_target.h includes this very file again for each further target, so the path
// must follow the file when it is moved or renamed.
#define HWY_TARGET_INCLUDE "platform/primitives/Arithmetic.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/Vectors-inl.h"

#ifndef OX_PRIMITIVES_ARITHMETIC_OPS
#define OX_PRIMITIVES_ARITHMETIC_OPS
namespace ox::prim {
namespace {

// Not specific to a target, so it stands under its own include guard: the repeated passes over
// this file would otherwise define it again.
enum class Operation { Add, Subtract, Multiply, Limit };

}  // namespace
}  // namespace ox::prim
#endif

HWY_BEFORE_NAMESPACE();
namespace ox::prim::HWY_NAMESPACE {

// Works in lanes twice as wide as a sample, so that neither a sum nor a product overflows.
template <Operation Op, class Sample, int Channels, int Used>
void apply(ImageView<Sample> image, const std::array<Sample, Used>& constants, int scale) {
    using Wide = std::conditional_t<sizeof(Sample) == 1, std::uint16_t, std::uint32_t>;
    constexpr Wide kMaximum = std::numeric_limits<Sample>::max();
    // A product and the half of a large scale may pass the lane (255 x 255 + 2^14 does); the product is halved
    // first, and then the half and the scale, which rounds alike: (p + 2^(s-1)) >> s = ((p >> 1) + 2^(s-2)) >> (s-1).
    const int halved = scale > 1 ? 1 : 0;
    // The rounding term, already halved to match the product. With scale 2, 201 x 3 = 603 becomes
    // 301, plus 1 is 302, shifted by the remaining 1 is 151, the rounded value of 150.75. Scale 0
    // adds nothing, and scale 1 keeps the full product and adds 1.
    const Wide half = scale > 0 ? Wide{1} << (scale - 1 - halved) : 0;
    for (int y = 0; y < image.height; ++y) {
        Sample* row = image.row(y);
        forEachVector<Wide>(image.width, [&](auto d, std::size_t x) HWY_ATTR {
            const hn::Rebind<Sample, decltype(d)> narrow;
            // Computes one channel: widens the samples, applies the constant of that channel and
            // narrows again. Every branch must leave a result no larger than the sample type's
            // maximum.
            const auto one = [&](hn::Vec<decltype(narrow)> samples, int channel) HWY_ATTR {
                const auto wide = hn::PromoteTo(d, samples);
                const auto constant = hn::Set(d, static_cast<Wide>(constants[channel]));
                hn::Vec<decltype(d)> result;
                if constexpr (Op == Operation::Add) {
                    result = hn::Min(hn::Add(wide, constant), hn::Set(d, kMaximum));
                } else if constexpr (Op == Operation::Subtract) {
                    // Raising the sample to the constant first stops the unsigned lane from
                    // wrapping: 10 - 30 becomes 30 - 30 = 0, while 50 - 30 stays 20.
                    result = hn::Sub(hn::Max(wide, constant), constant);
                } else if constexpr (Op == Operation::Multiply) {
                    const auto product = hn::ShiftRightSame(hn::Mul(wide, constant), halved);
                    result = hn::ShiftRightSame(hn::Add(product, hn::Set(d, half)), scale - halved);
                    // The clip has to follow the shift, since a product above the maximum may
                    // still scale down into range: for bytes, 200 x 4 = 800 at scale 2 gives 200.
                    result = hn::Min(result, hn::Set(d, kMaximum));
                } else {
                    result = hn::Min(wide, constant);
                }
                // Highway narrows with saturation from signed lanes. The cast changes no value,
                // because the result is at most the sample maximum and so leaves the sign bit of
                // the wider lane clear.
                const hn::RebindToSigned<decltype(d)> asSigned;
                return hn::DemoteTo(narrow, hn::BitCast(asSigned, result));
            };
            // x counts pixels, and the samples of a pixel lie next to each other, hence the
            // factor. The interleaved loads below split them into one vector per channel.
            Sample* pixels = row + Channels * x;
            if constexpr (Channels == 1) {
                hn::StoreU(one(hn::LoadU(narrow, pixels), 0), narrow, pixels);
            } else if constexpr (Channels == 3) {
                hn::Vec<decltype(narrow)> a, b, c;
                hn::LoadInterleaved3(narrow, pixels, a, b, c);
                hn::StoreInterleaved3(one(a, 0), one(b, 1), one(c, 2), narrow, pixels);
            } else {
                hn::Vec<decltype(narrow)> a, b, c, e;
                hn::LoadInterleaved4(narrow, pixels, a, b, c, e);
                // With three constants for four channels the fourth is stored back as it was
                // loaded.
                if constexpr (Used == 4) {
                    e = one(e, 3);
                }
                hn::StoreInterleaved4(one(a, 0), one(b, 1), one(c, 2), e, narrow, pixels);
            }
        });
    }
}

// The products of a 32-bit gain and a sample reach 48 bits: each pair of 32-bit lanes multiplies into one 64-bit
// lane, the even lanes first and then the odd ones, and a result below 2^48 compares as signed.
template <class D32, class V32 = hn::Vec<D32>>
HWY_INLINE V32 multiplyLanes(D32 d, V32 samples, V32 factors, int bits, std::int64_t maximum) {
    // With a single lane there is no pair for MulEven to work on, so the product is formed in an
    // ordinary 64-bit integer.
    if constexpr (HWY_TARGET == HWY_SCALAR || hn::MaxLanes(D32()) == 1) {
        const std::uint64_t product = std::uint64_t{hn::GetLane(samples)} * hn::GetLane(factors);
        return hn::Set(d, static_cast<std::uint32_t>(std::min(product >> bits, static_cast<std::uint64_t>(maximum))));
    } else {
        const hn::Repartition<std::uint64_t, D32> d64;
        const hn::RebindToSigned<decltype(d64)> di;
        const auto limit = [&](hn::Vec<decltype(d64)> product) HWY_ATTR {
            return hn::BitCast(d64, hn::Min(hn::BitCast(di, hn::ShiftRightSame(product, bits)), hn::Set(di, maximum)));
        };
        const auto even = limit(hn::MulEven(samples, factors));
        // MulEven reads only the even lanes, so the odd ones are moved down by 32 bits into their
        // places first.
        const auto odd = limit(hn::MulEven(hn::BitCast(d, hn::ShiftRight<32>(hn::BitCast(d64, samples))),
                                           hn::BitCast(d, hn::ShiftRight<32>(hn::BitCast(d64, factors)))));
        // Each limited product is below 2^31 because bits is at most 31. It therefore fits the
        // lower half of its 64-bit lane, and the two halves combine without overlapping.
        return hn::BitCast(d, hn::Or(even, hn::ShiftLeft<32>(odd)));
    }
}

// Gains are fixed-point numbers with `bits` fractional bits, and the fraction of the result is cut
// off, not rounded. At 8 bits a gain of 384 means 1.5 and turns 100 into 150.
template <class Sample>
void multiplyRows(ImageView<const Sample> src, ImageView<const std::uint32_t> gains, ImageView<Sample> dst,
                  unsigned bits) {
    // The shift also sets the ceiling: 8 bits clip at 255, 15 bits at 32767. At 8 bits, sample 100
    // with gain 1024 gives 400 and is stored as 255.
    const std::int64_t maximum = (std::int64_t{1} << bits) - 1;
    // Below this a gain times any sample fits 32 bits, as the gains of a correction do.
    constexpr std::uint32_t kNarrowGains = std::uint32_t{1} << (32 - 8 * sizeof(Sample));
    for (int y = 0; y < src.height; ++y) {
        const Sample* in = src.row(y);
        const std::uint32_t* gain = gains.row(y);
        Sample* out = dst.row(y);
        forEachVector<std::uint32_t>(src.width, [&](auto d, std::size_t x) OX_VECTOR_BODY {
            const hn::Rebind<Sample, decltype(d)> narrow;
            readAhead(gain + x, static_cast<std::ptrdiff_t>(sizeof(std::uint32_t) * hn::Lanes(d)));
            readAhead(in + x, static_cast<std::ptrdiff_t>(sizeof(Sample) * hn::Lanes(d)));
            const auto samples = hn::PromoteTo(d, hn::LoadU(narrow, in + x));
            const auto factors = hn::LoadU(d, gain + x);
            hn::Vec<decltype(d)> result;
            // Decided for each vector: a single gain at or above the bound sends all its lanes
            // down the 64-bit path. The bound is 2^24 for bytes and 2^16 for 16-bit samples, so
            // 65535 x 65535 still takes the short path. Both paths give the same results.
            if (hn::AllTrue(d, hn::Lt(factors, hn::Set(d, kNarrowGains)))) {
                result = hn::Min(hn::ShiftRightSame(hn::Mul(samples, factors), static_cast<int>(bits)),
                                 hn::Set(d, static_cast<std::uint32_t>(maximum)));
            } else {
                result = multiplyLanes(d, samples, factors, static_cast<int>(bits), maximum);
            }
            hn::StoreU(hn::TruncateTo(narrow, result), narrow, out + x);
        });
    }
}

}  // namespace ox::prim::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

namespace ox::prim {
namespace {

// The common entry of the four constant operations. Operations without a scale pass the default 0,
// which meets the range check. On any status but Ok the vector code is not run.
template <Operation Op, class Sample, int Channels, int Used>
Status run(ImageView<Sample> image, const std::array<Sample, Used>& constants, int scale = 0) {
    // Either each channel has a constant, or the fourth of four channels is left alone.
    static_assert(Used == Channels || (Channels == 4 && Used == 3));
    Status status = validate(image);
    if (status == Status::Ok && (scale < 0 || scale > 15)) {
        status = Status::BadSize;
    }
    if (status == Status::Ok) {
        OX_DISPATCH(apply<Op, Sample, Channels, Used>)(image, constants, scale);
    }
    return status;
}

}  // namespace

template <class Sample, int Channels, int Used>
Status addConstants(ImageView<Sample> image, const std::array<Sample, Used>& constants) {
    return run<Operation::Add, Sample, Channels, Used>(image, constants);
}

template <class Sample, int Channels, int Used>
Status subtractConstants(ImageView<Sample> image, const std::array<Sample, Used>& constants) {
    return run<Operation::Subtract, Sample, Channels, Used>(image, constants);
}

// Each result is sample x constant / 2^scale, with halves rounded up and the result clipped to the
// sample maximum. A scale outside 0 to 15 gives BadSize.
template <class Sample, int Channels, int Used>
Status multiplyConstants(ImageView<Sample> image, const std::array<Sample, Used>& constants, int scale) {
    return run<Operation::Multiply, Sample, Channels, Used>(image, constants, scale);
}

// Lowers samples above their channel's limit to that limit and leaves the others as they are.
template <class Sample, int Channels, int Used>
Status limitAbove(ImageView<Sample> image, const std::array<Sample, Used>& limits) {
    return run<Operation::Limit, Sample, Channels, Used>(image, limits);
}

template <class Sample>
Status multiplyGains(ImageView<const Sample> src, ImageView<const std::uint32_t> gains, ImageView<Sample> dst,
                     unsigned shift) {
    const Status status = validate(src, gains, dst);
    if (status == Status::Ok) {
        // The remainder keeps the shift count below the width of a 32-bit lane, so a shift of 33
        // acts as 1.
        OX_DISPATCH(multiplyRows<Sample>)(src, gains, dst, shift % 32);
    }
    return status;
}

template Status multiplyGains<std::uint8_t>(ImageView<const std::uint8_t>, ImageView<const std::uint32_t>,
                                            ImageView<std::uint8_t>, unsigned);
template Status multiplyGains<std::uint16_t>(ImageView<const std::uint16_t>, ImageView<const std::uint32_t>,
                                             ImageView<std::uint16_t>, unsigned);

// The template bodies are defined in this source file, so callers elsewhere can link only to the
// forms instantiated here. Another channel layout needs its own line in OX_INSTANTIATE.
#define OX_INSTANTIATE_FORM(Sample, Channels, Used)                                                                \
    template Status addConstants<Sample, Channels, Used>(ImageView<Sample>, const std::array<Sample, Used>&);      \
    template Status subtractConstants<Sample, Channels, Used>(ImageView<Sample>, const std::array<Sample, Used>&); \
    template Status multiplyConstants<Sample, Channels, Used>(ImageView<Sample>, const std::array<Sample, Used>&,  \
                                                              int);                                                \
    template Status limitAbove<Sample, Channels, Used>(ImageView<Sample>, const std::array<Sample, Used>&)

#define OX_INSTANTIATE(Sample)         \
    OX_INSTANTIATE_FORM(Sample, 1, 1); \
    OX_INSTANTIATE_FORM(Sample, 3, 3); \
    OX_INSTANTIATE_FORM(Sample, 4, 4); \
    OX_INSTANTIATE_FORM(Sample, 4, 3)

// A further sample type would also have to suit the choice of Wide in apply(), which gives every
// type larger than one byte 32-bit lanes.
OX_INSTANTIATE(std::uint8_t);
OX_INSTANTIATE(std::uint16_t);

}  // namespace ox::prim
#endif
