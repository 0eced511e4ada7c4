// The 3 x 3 sharpening of the sharpen filter: each inner sample becomes (16 c - the sum of its eight neighbours) / 8,
// that is twice itself minus the mean around it, rounded to nearest with halves upwards and saturated. The samples
// of the one-pixel border are copied unchanged. Any thread.
#pragma once

#include <cstdint>

#include "platform/primitives/Status.h"

namespace ox {

// Pixels of `Channels` bytes of which the first `Used` are sharpened; the others are copied at the border and are 0
// inside. An image narrower or lower than 3 pixels has no inside: BadSize, nothing written.
template <int Channels, int Used>
prim::Status sharpen3x3(prim::ImageView<const std::uint8_t> src, prim::ImageView<std::uint8_t> dst);

}  // namespace ox
