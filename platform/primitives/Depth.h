// Changes of bit depth, which are plain shifts.
#pragma once

#include "platform/primitives/Status.h"

namespace ox::prim {

// Shifts the samples of a single-channel image to the left, or to the right if `bits` is negative. Bits shifted out of
// the wider type are lost, all of them by a shift as wide as that type; what is too large for `To` saturates.
// It goes from 8 to 16 bits, and from 16 to 8, 16 (also in place) or 32.
template <class From, class To>
Status shift(ImageView<const From> src, ImageView<To> dst, int bits);

}  // namespace ox::prim
