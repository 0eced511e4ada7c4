/*
 * Interpolates the missing colours of a mosaic row's inner samples in 32-bit lanes, applies the
 * gains and stores four-byte colour pixels or luma with alternating chroma. One template holds
 * both forms, so they share the same stencil and clipping. The two entry functions at the end pick
 * the instantiation and pass the row to the vector target dispatched to. Nothing is kept between
 * calls.
 */
#include "imageproc/routines/FixedPointInterior.h"

#undef HWY_TARGET_INCLUDE
// Highway includes this path again for each further target, so it must keep naming this very file.
#define HWY_TARGET_INCLUDE "imageproc/routines/FixedPointInterior.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/Vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace ox::fixed::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using ox::prim::HWY_NAMESPACE::forEachVector;

// Blue, green and red, or Y and chroma.
template <bool Yuv, FourthChannel Fourth = FourthChannel::Kept>
void inner(const Row& row, const Constants& k) {
    // Parity of the green columns: phases 0 and 3 start on green, which puts green on the even
    // columns.
    const std::int32_t greens = row.phase == 0 || row.phase == 3 ? 0 : 1;
    const bool redRow = row.phase < 2;
    const std::int32_t ownGain = redRow ? k.gain[2] : k.gain[0];
    const std::int32_t otherGain = redRow ? k.gain[0] : k.gain[2];
    // Offset 0 is column 1, so the reads at x - 1 and x + 1 stay within the row.
    forEachVector<std::int32_t>(row.width - 2, [&](auto d, std::size_t offset) HWY_ATTR {
        const std::size_t x = offset + 1;
        const hn::Rebind<std::uint8_t, decltype(d)> bytes;
        const auto at = [&](const std::uint8_t* samples, std::size_t i)
                            HWY_ATTR { return hn::PromoteTo(d, hn::LoadU(bytes, samples + i)); };
        const auto c = at(row.here, x);
        const auto lr = hn::Add(at(row.here, x - 1), at(row.here, x + 1));
        const auto ud = hn::Add(at(row.above, x), at(row.below, x));
        const auto diagonal = hn::Add(hn::Add(at(row.above, x - 1), at(row.above, x + 1)),
                                      hn::Add(at(row.below, x - 1), at(row.below, x + 1)));
        const auto isGreen =
            hn::Eq(hn::And(hn::Iota(d, static_cast<std::int32_t>(x)), hn::Set(d, 1)), hn::Set(d, greens));
        const auto limit = hn::Set(d, 255);
        // The shift joins the gain's 5 fraction bits with the averaging: 5 for one sample, 6 for
        // two, 7 for four. With gain 48 and lr 203, 9744 >> 6 gives 152.
        const auto scaled = [&](std::int32_t gain, hn::Vec<decltype(d)> sum, int shift)
                                HWY_ATTR { return hn::ShiftRightSame(hn::Mul(hn::Set(d, gain), sum), shift); };
        const auto own = hn::Min(limit, hn::IfThenElse(isGreen, scaled(ownGain, lr, 6), scaled(ownGain, c, 5)));
        const auto other =
            hn::Min(limit, hn::IfThenElse(isGreen, scaled(otherGain, ud, 6), scaled(otherGain, diagonal, 7)));
        // At a green sample the diagonals are first reduced to their mean, which then counts as
        // much as the centre.
        const auto green =
            hn::Min(limit, hn::IfThenElse(isGreen, scaled(k.gain[1], hn::Add(hn::ShiftRight<2>(diagonal), c), 6),
                                          scaled(k.gain[1], hn::Add(lr, ud), 7)));
        const auto red = redRow ? own : other;
        const auto blue = redRow ? other : own;
        if constexpr (!Yuv) {
            hn::Vec<decltype(bytes)> b, g, r, fourth = hn::Zero(bytes);
            std::uint8_t* pixels = row.out + 4 * x;
            if constexpr (Fourth == FourthChannel::Kept) {
                // Only the fourth bytes read here are used; the pixels must therefore be readable
                // before the store.
                hn::LoadInterleaved4(bytes, pixels, b, g, r, fourth);
            }
            hn::StoreInterleaved4(hn::DemoteTo(bytes, blue), hn::DemoteTo(bytes, green), hn::DemoteTo(bytes, red),
                                  fourth, bytes, pixels);
        } else {
            const auto weigh = [&](const std::int32_t* w) HWY_ATTR {
                return hn::Add(hn::Add(hn::Mul(hn::Set(d, w[2]), red), hn::Mul(hn::Set(d, w[1]), green)),
                               hn::Mul(hn::Set(d, w[0]), blue));
            };
            // Blue, green, red in steps of 1/1024. They sum to 1023, so 255 in all three gives
            // 254.
            const std::int32_t luma[3] = {116, 601, 306};
            const auto y = hn::Min(limit, hn::ShiftRight<10>(weigh(luma)));
            const auto even = hn::Eq(hn::And(hn::Iota(d, static_cast<std::int32_t>(x)), hn::Set(d, 1)), hn::Zero(d));
            // Centres chroma on 128 after the shift; the narrowing store saturates what falls
            // outside a byte.
            const auto neutral = hn::Set(d, 128 * 1024);
            const auto chroma = hn::ShiftRight<10>(hn::Add(hn::IfThenElse(even, weigh(k.u), weigh(k.v)), neutral));
            hn::StoreInterleaved2(hn::DemoteTo(bytes, y), hn::DemoteTo(bytes, chroma), bytes, row.out + 2 * x);
        }
    });
}

}  // namespace ox::fixed::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

namespace ox::fixed {

// Turns the run-time choice into a template argument, so the vector loop has no branch on it.
void innerColour(const Row& row, const Constants& constants, FourthChannel fourth) {
    if (fourth == FourthChannel::Zero) {
        OX_DISPATCH(inner<false, FourthChannel::Zero>)(row, constants);
    } else {
        OX_DISPATCH(inner<false, FourthChannel::Kept>)(row, constants);
    }
}

void innerYuv(const Row& row, const Constants& constants) {
    OX_DISPATCH(inner<true>)(row, constants);
}

}  // namespace ox::fixed
#endif
