// Changes of bit depth, which are plain shifts.
#pragma once

#include "platform/primitives/Status.h"

namespace ox::prim {

// Shifts the samples of a single-channel image to the left, or to the right if `bits` is negative, at most by one less
// than the width of the wider type. Bits shifted out of that type are lost; what is too large for `To` saturates.
// It goes from 8 to 16 bits, and from 16 to 8, 16 (also in place) or 32.
template <class From, class To>
Status shift(ImageView<const From> src, ImageView<To> dst, int bits);

}  // namespace ox::prim
