#include "platform/primitives/ColourTwist.h"

#include <limits>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/primitives/ColourTwist.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/Vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace ox::prim::HWY_NAMESPACE {

// The matrix as locals of the kernel, so that the compiler knows that no stored sample changes it and keeps its
// broadcasts out of the loop.
struct Coefficients {
    explicit Coefficients(const TwistMatrix& m) {
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t j = 0; j < 4; ++j) {
                value[i][j] = m[i][j];
            }
        }
    }
    float value[3][4];
};

// A whole float below 2^23 plus 2^23 holds the whole number in the low bits of its mantissa.
constexpr float kTwoTo23 = 8388608.0f;

// One result channel of a row of pixels, one pixel a lane, in single precision and in the order that the header
// gives: each product on its own, added from the left, as the whole result plus 2^23. Rounds half up: floor(half) is
// above 0 exactly when half reaches 1, and truncation is floor from there on. A NaN from the matrix compares false
// with both limits and becomes 0.
template <class Sample, class D, class V = hn::Vec<D>>
HWY_INLINE V twistAbove2To23(D d, const float (&m)[4], V s0, V s1, V s2) {
    auto sum = hn::Mul(hn::Set(d, m[0]), s0);
    sum = hn::Add(sum, hn::Mul(hn::Set(d, m[1]), s1));
    sum = hn::Add(sum, hn::Mul(hn::Set(d, m[2]), s2));
    sum = hn::Add(sum, hn::Set(d, m[3]));
    const auto rounded = hn::Add(sum, hn::Set(d, 0.5f));
    const auto maximum = hn::Set(d, static_cast<float>(std::numeric_limits<Sample>::max()));
    const auto limited = hn::IfThenElseZero(hn::Ge(rounded, hn::Set(d, 1.0f)), hn::Min(rounded, maximum));
    // Truncation without the overflow checks of a conversion: the value lies in 0 .. 65535.
    return hn::Add(hn::Floor(limited), hn::Set(d, kTwoTo23));
}

template <class Sample, class D, class V = hn::Vec<D>>
HWY_INLINE hn::Vec<hn::RebindToSigned<D>> twistChannel(D d, const float (&m)[4], V s0, V s1, V s2) {
    const hn::RebindToSigned<D> di;
    return hn::Sub(hn::BitCast(di, twistAbove2To23<Sample>(d, m, s0, s1, s2)), hn::BitCast(di, hn::Set(d, kTwoTo23)));
}

#if HWY_TARGET != HWY_SCALAR
// Byte shuffles for pixels of four bytes, one a 32-bit lane: `samples[c]` brings byte c of each pixel to the bottom of
// its lane, `results[c]` the bottom byte of each lane to byte c; the rest of the lane becomes 0.
struct PixelBytes {
    constexpr PixelBytes() {
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < 16; ++i) {
                const int lane = i / 4, place = i % 4;
                samples[c][i] = static_cast<std::uint8_t>(place == 0 ? 4 * lane + c : 0x80);
                results[c][i] = static_cast<std::uint8_t>(place == c ? 4 * lane : 0x80);
            }
        }
    }
    alignas(16) std::uint8_t samples[3][16] = {};
    alignas(16) std::uint8_t results[3][16] = {};
};
#endif

// Samples of one channel as floats.
template <class D, class V>
HWY_INLINE hn::Vec<D> toFloat(D d, V samples) {
    return hn::ConvertTo(d, hn::PromoteTo(hn::RebindToSigned<D>(), samples));
}

template <class Sample, int Channels>
void twistPixels(ImageView<Sample> image, const TwistMatrix& matrix) {
    const Coefficients m(matrix);
    for (int y = 0; y < image.height; ++y) {
        Sample* row = image.row(y);
        forEachVector<float>(image.width, [&](auto d, std::size_t x) OX_VECTOR_BODY {
            Sample* pixels = row + Channels * x;
            readAhead(pixels, static_cast<std::ptrdiff_t>(sizeof(Sample) * Channels * hn::Lanes(d)));
            if constexpr (Channels == 4) {
                // A pixel of four bytes is one 32-bit lane.
                const hn::RebindToUnsigned<decltype(d)> du;
                auto* lanes = reinterpret_cast<std::uint32_t*>(pixels);
                const auto packed = hn::LoadU(du, lanes);
                const auto fourth = hn::And(packed, hn::Set(du, 0xFF000000u));
#if HWY_TARGET == HWY_SCALAR
                const hn::RebindToSigned<decltype(d)> di;
                const auto byte = hn::Set(du, 0xFF);
                const auto channel = [&](auto shifted)
                                         HWY_ATTR { return hn::ConvertTo(d, hn::BitCast(di, hn::And(shifted, byte))); };
                const auto s0 = channel(packed);
                const auto s1 = channel(hn::ShiftRight<8>(packed));
                const auto s2 = channel(hn::ShiftRight<16>(packed));
                const auto r0 = hn::BitCast(du, twistChannel<Sample>(d, m.value[0], s0, s1, s2));
                const auto r1 = hn::BitCast(du, twistChannel<Sample>(d, m.value[1], s0, s1, s2));
                const auto r2 = hn::BitCast(du, twistChannel<Sample>(d, m.value[2], s0, s1, s2));
                const auto result = hn::Or(hn::Or(r0, hn::ShiftLeft<8>(r1)), hn::Or(hn::ShiftLeft<16>(r2), fourth));
#else
                // Bytes move by shuffles, and become floats, and back, by way of 2^23: 2^23 + s has the bits of 2^23
                // with s in its lowest byte, so shuffles and whole-vector logic do what shifts and conversions did.
                static constexpr PixelBytes kBytes;
                const hn::Repartition<std::uint8_t, decltype(du)> bytes;
                const auto shuffle = [&](hn::Vec<decltype(du)> v, const std::uint8_t* order) HWY_ATTR {
                    return hn::BitCast(du, hn::TableLookupBytesOr0(hn::BitCast(bytes, v), hn::LoadDup128(bytes, order)));
                };
                const auto twoTo23 = hn::Set(d, kTwoTo23);
                const auto sample = [&](hn::Vec<decltype(du)> alone) HWY_ATTR {
                    return hn::Sub(hn::BitCast(d, hn::Or(alone, hn::BitCast(du, twoTo23))), twoTo23);
                };
                const auto s0 = sample(hn::And(packed, hn::Set(du, 0xFF)));
                const auto s1 = sample(shuffle(packed, kBytes.samples[1]));
                const auto s2 = sample(shuffle(packed, kBytes.samples[2]));
                const auto r0 = hn::BitCast(du, twistAbove2To23<Sample>(d, m.value[0], s0, s1, s2));
                const auto r1 = hn::BitCast(du, twistAbove2To23<Sample>(d, m.value[1], s0, s1, s2));
                const auto r2 = hn::BitCast(du, twistAbove2To23<Sample>(d, m.value[2], s0, s1, s2));
                const auto result = hn::Or(hn::Or(hn::And(r0, hn::Set(du, 0xFF)), shuffle(r1, kBytes.results[1])),
                                           hn::Or(shuffle(r2, kBytes.results[2]), fourth));
#endif
                hn::StoreU(result, du, lanes);
            } else {
                const hn::Rebind<Sample, decltype(d)> narrow;
                hn::Vec<decltype(narrow)> a, b, c;
                hn::LoadInterleaved3(narrow, pixels, a, b, c);
                const auto s0 = toFloat(d, a);
                const auto s1 = toFloat(d, b);
                const auto s2 = toFloat(d, c);
                hn::StoreInterleaved3(hn::DemoteTo(narrow, twistChannel<Sample>(d, m.value[0], s0, s1, s2)),
                                      hn::DemoteTo(narrow, twistChannel<Sample>(d, m.value[1], s0, s1, s2)),
                                      hn::DemoteTo(narrow, twistChannel<Sample>(d, m.value[2], s0, s1, s2)), narrow,
                                      pixels);
            }
        });
    }
}

inline void twistPlanes(const Planes<std::uint8_t, 3>& planes, const TwistMatrix& matrix) {
    const Coefficients m(matrix);
    for (int y = 0; y < planes[0].height; ++y) {
        const auto rows = rowsOf(planes, y);
        forEachVector<float>(planes[0].width, [&](auto d, std::size_t x) HWY_ATTR {
            const hn::Rebind<std::uint8_t, decltype(d)> narrow;
            const auto s0 = toFloat(d, hn::LoadU(narrow, rows[0] + x));
            const auto s1 = toFloat(d, hn::LoadU(narrow, rows[1] + x));
            const auto s2 = toFloat(d, hn::LoadU(narrow, rows[2] + x));
            for (std::size_t i = 0; i < 3; ++i) {
                hn::StoreU(hn::DemoteTo(narrow, twistChannel<std::uint8_t>(d, m.value[i], s0, s1, s2)), narrow,
                           rows[i] + x);
            }
        });
    }
}

}  // namespace ox::prim::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

namespace ox::prim {

template <class Sample, int Channels>
Status colourTwist(ImageView<Sample> image, const TwistMatrix& matrix) {
    static_assert(Channels == 3 || Channels == 4);
    const Status status = validate(image);
    if (status == Status::Ok) {
        OX_DISPATCH(twistPixels<Sample, Channels>)(image, matrix);
    }
    return status;
}

Status colourTwist(const Planes<std::uint8_t, 3>& planes, const TwistMatrix& matrix) {
    const Status status = validate(planes[0], planes[1], planes[2]);
    if (status == Status::Ok) {
        OX_DISPATCH(twistPlanes)(planes, matrix);
    }
    return status;
}

template Status colourTwist<std::uint8_t, 3>(ImageView<std::uint8_t>, const TwistMatrix&);
template Status colourTwist<std::uint8_t, 4>(ImageView<std::uint8_t>, const TwistMatrix&);
template Status colourTwist<std::uint16_t, 3>(ImageView<std::uint16_t>, const TwistMatrix&);

}  // namespace ox::prim
#endif
