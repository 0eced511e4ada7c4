/*
 * Converts rows between two full chroma planes and one plane of alternating U and V. The public
 * functions validate all views, then run a row kernel chosen once for the whole image. Both
 * kernels handle width / 2 pairs in vectors and a last odd pixel on its own, so they have to agree
 * on where that pixel's only sample lies.
 */
#include "platform/primitives/Chroma.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/primitives/Chroma.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/Vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace ox::prim::HWY_NAMESPACE {

template <class Sample>
void subsampleRow(const Sample* u, const Sample* v, Sample* out, int width, Rounding rounding) {
    // AverageRound rounds halves upwards. The lowest bit of left xor right is set just when the
    // sum is odd, so subtracting it rounds down instead: 10 and 13 average to 12, and 12 - 1 is
    // 11. With Nearest the mask is 0 and 12 stays.
    const Sample halfToDrop = rounding == Rounding::Down ? 1 : 0;
    forEachVector<Sample>(width / 2, [&](auto d, std::size_t pair) HWY_ATTR {
        const auto average = [&](const Sample* row) HWY_ATTR {
            hn::Vec<decltype(d)> left, right;
            hn::LoadInterleaved2(d, row + 2 * pair, left, right);
            return hn::Sub(hn::AverageRound(left, right), hn::And(hn::Xor(left, right), hn::Set(d, halfToDrop)));
        };
        hn::StoreInterleaved2(average(u), average(v), d, out + 2 * pair);
    });
    if (width % 2 != 0) {
        // A row of 5 ends as U, V, U, V, U; the last pixel's V is dropped.
        out[width - 1] = u[width - 1];
    }
}

template <class Sample>
void upsampleRow(const Sample* in, Sample* u, Sample* v, int width, Sample neutral) {
    forEachVector<Sample>(width / 2, [&](auto d, std::size_t pair) HWY_ATTR {
        hn::Vec<decltype(d)> sharedU, sharedV;
        hn::LoadInterleaved2(d, in + 2 * pair, sharedU, sharedV);
        hn::StoreInterleaved2(sharedU, sharedU, d, u + 2 * pair);
        hn::StoreInterleaved2(sharedV, sharedV, d, v + 2 * pair);
    });
    if (width % 2 != 0) {
        u[width - 1] = in[width - 1];
        // In a row of 5, in[4] is the single U and in[3] the V of the pair before. With width 1
        // there is no in[-1] to read, hence `neutral`.
        v[width - 1] = width > 1 ? in[width - 2] : neutral;
    }
}

}  // namespace ox::prim::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

namespace ox::prim {

template <class Sample>
Status subsampleChroma(ImageView<const Sample> u, ImageView<const Sample> v, ImageView<Sample> dst, Rounding rounding) {
    const Status status = validate(u, v, dst);
    const auto kernel = OX_DISPATCH(subsampleRow<Sample>);
    for (int y = 0; status == Status::Ok && y < u.height; ++y) {
        kernel(u.row(y), v.row(y), dst.row(y), u.width, rounding);
    }
    return status;
}

template <class Sample>
Status upsampleChroma(ImageView<const Sample> src, ImageView<Sample> u, ImageView<Sample> v, Sample neutral) {
    const Status status = validate(src, u, v);
    const auto kernel = OX_DISPATCH(upsampleRow<Sample>);
    for (int y = 0; status == Status::Ok && y < src.height; ++y) {
        kernel(src.row(y), u.row(y), v.row(y), src.width, neutral);
    }
    return status;
}

#define OX_INSTANTIATE(Sample)                                                                                      \
    template Status subsampleChroma(ImageView<const Sample>, ImageView<const Sample>, ImageView<Sample>, Rounding); \
    template Status upsampleChroma(ImageView<const Sample>, ImageView<Sample>, ImageView<Sample>, Sample)

OX_INSTANTIATE(std::uint8_t);
OX_INSTANTIATE(std::uint16_t);

}  // namespace ox::prim
#endif
