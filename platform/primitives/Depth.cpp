/*
 * Shifts every sample of an image by a fixed number of bits while changing its width. The public
 * function validates the views, writes zeros itself when nothing can survive the shift, and
 * otherwise dispatches to the kernel form for this processor. The kernel works in the wider of the
 * two types: it loads and widens, shifts, then stores or narrows with saturation.
 */
#include "platform/primitives/Depth.h"

#include <algorithm>
#include <limits>

#undef HWY_TARGET_INCLUDE
// Highway includes this path again for each instruction set it compiles, so it must name this very
// file.
#define HWY_TARGET_INCLUDE "platform/primitives/Depth.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/Vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace ox::prim::HWY_NAMESPACE {

template <class From, class To>
void shift(ImageView<const From> src, ImageView<To> dst, int bits) {
    using Wide = std::conditional_t<(sizeof(From) > sizeof(To)), From, To>;
    // At most one count is nonzero, so both shifts run without a branch: bits = -4 gives left 0
    // and right 4, and 0x0FF0 becomes 0x00FF.
    const int left = std::max(bits, 0);
    const int right = std::max(-bits, 0);
    for (int y = 0; y < src.height; ++y) {
        const From* in = src.row(y);
        To* out = dst.row(y);
        forEachVector<Wide>(src.width, [&](auto d, std::size_t x) HWY_ATTR {
            hn::Vec<decltype(d)> samples;
            if constexpr (std::is_same_v<From, Wide>) {
                samples = hn::LoadU(d, in + x);
            } else {
                samples = loadPromoted(d, in + x);
            }
            samples = hn::ShiftRightSame(hn::ShiftLeftSame(samples, left), right);
            if constexpr (std::is_same_v<To, Wide>) {
                hn::StoreU(samples, d, out + x);
            } else {
                // Narrowing reads its input as signed, so large samples must be limited first.
                const hn::RebindToSigned<decltype(d)> asSigned;
                // From 16 to 8 bits with bits = -4, 0xFFFF becomes 4095 and is stored as 255.
                samples = hn::Min(samples, hn::Set(d, std::numeric_limits<To>::max()));
                storeDemoted(hn::BitCast(asSigned, samples), asSigned, out + x);
            }
        });
    }
}

}  // namespace ox::prim::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

namespace ox::prim {

template <class From, class To>
Status shift(ImageView<const From> src, ImageView<To> dst, int bits) {
    const Status status = validate(src, dst);
    // The wider type sets the limit: 8-bit samples going to 16 bits may shift left by up to 15.
    constexpr int kWidth = 8 * static_cast<int>(std::max(sizeof(From), sizeof(To)));
    if (status == Status::Ok && (bits <= -kWidth || bits >= kWidth)) {
        // Every bit is shifted out; plain shifts by so much are undefined, as the portable form's are.
        for (int y = 0; y < src.height; ++y) {
            std::fill_n(dst.row(y), src.width, To{0});
        }
    } else if (status == Status::Ok) {
        OX_DISPATCH(shift<From, To>)(src, dst, bits);
    }
    return status;
}

template Status shift(ImageView<const std::uint8_t>, ImageView<std::uint16_t>, int);
template Status shift(ImageView<const std::uint16_t>, ImageView<std::uint8_t>, int);
template Status shift(ImageView<const std::uint16_t>, ImageView<std::uint16_t>, int);
template Status shift(ImageView<const std::uint16_t>, ImageView<std::uint32_t>, int);

}  // namespace ox::prim
#endif
