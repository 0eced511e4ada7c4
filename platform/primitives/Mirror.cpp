/*
 * Mirrors an image in place by swapping opposite pixels. After validation, the vertical flip swaps
 * whole rows from the outside in with plain code, and the horizontal flip goes through the
 * dispatched `mirrorRows`, which is built once for each vector target. There each row is worked
 * from both ends towards the middle: blocks of pixels are loaded from either side, reversed and
 * stored on the other, and single pixels finish what is too narrow for two blocks. No second image
 * buffer is needed.
 */
#include "platform/primitives/Mirror.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#undef HWY_TARGET_INCLUDE
// Must name this very file, since foreach_target.h includes it again for each further target.
#define HWY_TARGET_INCLUDE "platform/primitives/Mirror.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/Vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace ox::prim::HWY_NAMESPACE {

// The lanes in reverse order. Sixteen bytes take one byte shuffle; more are reversed as 16-bit pairs whose halves
// are then exchanged.
template <class D>
HWY_INLINE hn::Vec<D> reversed(D d, hn::Vec<D> v) {
#if HWY_TARGET == HWY_SCALAR
    (void)d;
    return v;
#else
    // The byte shuffle looks up within 16-byte blocks, so its table can reverse a whole vector
    // only when that vector is a single block.
    if constexpr (sizeof(hn::TFromD<D>) == 1 && hn::MaxLanes(D()) == 16) {
        alignas(16) static constexpr std::uint8_t kBackwards[16] = {15, 14, 13, 12, 11, 10, 9, 8,
                                                                    7,  6,  5,  4,  3,  2,  1, 0};
        return hn::TableLookupBytes(v, hn::Load(d, kBackwards));
    } else if constexpr (sizeof(hn::TFromD<D>) == 1) {
        const hn::Repartition<std::uint16_t, D> pairs;
        const auto turned = hn::Reverse(pairs, hn::BitCast(pairs, v));
        // For example, bytes 0 1 2 3 are the pairs (0 1) (2 3); reversing the pairs gives 2 3 0 1,
        // and exchanging the halves gives 3 2 1 0.
        return hn::BitCast(d, hn::Or(hn::ShiftLeft<8>(turned), hn::ShiftRight<8>(turned)));
    } else {
        return hn::Reverse(d, v);
    }
#endif
}

// Exchanges the pixels at `left` and `right`, each block reversed; a fourth channel that is not used stays.
template <int Channels, int Used, class D, class Sample>
HWY_INLINE void exchangeReversed(D d, Sample* left, Sample* right) {
    if constexpr (Channels == 1) {
        // Both sides are loaded before either is stored, as each store overwrites the other's
        // source.
        const auto a = hn::LoadU(d, left), b = hn::LoadU(d, right);
        hn::StoreU(reversed(d, b), d, left);
        hn::StoreU(reversed(d, a), d, right);
    } else if constexpr (Channels == 3) {
        hn::Vec<D> a0, a1, a2, b0, b1, b2;
        // Split into one vector per channel, so that reversing moves whole pixels and keeps the
        // channel order within them.
        hn::LoadInterleaved3(d, left, a0, a1, a2);
        hn::LoadInterleaved3(d, right, b0, b1, b2);
        hn::StoreInterleaved3(reversed(d, b0), reversed(d, b1), reversed(d, b2), d, left);
        hn::StoreInterleaved3(reversed(d, a0), reversed(d, a1), reversed(d, a2), d, right);
    } else {
        hn::Vec<D> a0, a1, a2, a3, b0, b1, b2, b3;
        hn::LoadInterleaved4(d, left, a0, a1, a2, a3);
        hn::LoadInterleaved4(d, right, b0, b1, b2, b3);
        // The interleaved store writes all four channels, so an unused fourth is written back to
        // its own side, unreversed.
        const auto leftFourth = Used == 4 ? reversed(d, b3) : a3;
        const auto rightFourth = Used == 4 ? reversed(d, a3) : b3;
        hn::StoreInterleaved4(reversed(d, b0), reversed(d, b1), reversed(d, b2), leftFourth, d, left);
        hn::StoreInterleaved4(reversed(d, a0), reversed(d, a1), reversed(d, a2), rightFourth, d, right);
    }
}

// Single bytes go sixteen at a time, where reversing takes one shuffle within a block instead of several across
// blocks; they are bound by memory either way.
template <class Sample, int Channels>
using MirrorTag =
    std::conditional_t<sizeof(Sample) == 1 && Channels == 1, hn::CappedTag<Sample, 16>, hn::ScalableTag<Sample>>;

template <class Sample, int Channels, int Used>
void mirrorRows(ImageView<Sample> image) {
    const MirrorTag<Sample, Channels> d;
    const std::ptrdiff_t lanes = static_cast<std::ptrdiff_t>(hn::Lanes(d));
    const std::ptrdiff_t n = image.width;
    for (int y = 0; y < image.height; ++y) {
        Sample* row = image.row(y);
        std::ptrdiff_t k = 0;
        // Runs only while the two blocks do not overlap. With n = 10 and 4 lanes, k = 0 exchanges
        // pixels 0-3 with 6-9; k = 4 would need 16 pixels, so the loop below swaps 4 and 5.
        for (; 2 * (k + lanes) <= n; k += lanes) {
            Sample* left = row + Channels * k;
            Sample* right = row + Channels * (n - k - lanes);
            // The same places of the next row, which the loop reaches soon.
            prefetchPast(left, image.pitch);
            prefetchPast(right, image.pitch);
            exchangeReversed<Channels, Used>(d, left, right);
        }
        // With an odd width, i and j meet at the middle pixel, which stays.
        for (std::ptrdiff_t i = k, j = n - 1 - k; i < j; ++i, --j) {
            std::swap_ranges(row + Channels * i, row + Channels * i + Used, row + Channels * j);
        }
    }
}

}  // namespace ox::prim::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

namespace ox::prim {

template <class Sample, int Channels, int Used>
Status mirror(ImageView<Sample> image, Axis axis) {
    static_assert(Used == Channels || (Channels == 4 && Used == 3));
    const Status status = validate(image);
    if (status != Status::Ok) {
        return status;
    }
    if (axis != Axis::LeftToRight) {
        // The middle row of an odd height is its own mirror image and is left alone.
        for (int y = 0, other = image.height - 1; y < other; ++y, --other) {
            Sample* a = image.row(y);
            Sample* b = image.row(other);
            if constexpr (Used == Channels) {
                // Covers the row's pixels only, not the rest of the pitch; the product is formed
                // in ptrdiff_t so that it cannot overflow int.
                std::swap_ranges(a, a + std::ptrdiff_t{Channels} * image.width, b);
            } else {
                for (std::ptrdiff_t x = 0; x < image.width; ++x) {
                    std::swap_ranges(a + Channels * x, a + Channels * x + Used, b + Channels * x);
                }
            }
        }
    }
    // `Both` passes this test and the one above, so the two flips together turn the image by 180
    // degrees.
    if (axis != Axis::TopToBottom) {
        OX_DISPATCH(mirrorRows<Sample, Channels, Used>)(image);
    }
    return status;
}

// The template is defined here and not in the header, so callers can link only against the
// combinations listed.
#define OX_INSTANTIATE(Sample)                                     \
    template Status mirror<Sample, 1, 1>(ImageView<Sample>, Axis); \
    template Status mirror<Sample, 3, 3>(ImageView<Sample>, Axis); \
    template Status mirror<Sample, 4, 4>(ImageView<Sample>, Axis); \
    template Status mirror<Sample, 4, 3>(ImageView<Sample>, Axis)

OX_INSTANTIATE(std::uint8_t);
OX_INSTANTIATE(std::uint16_t);

}  // namespace ox::prim
#endif
