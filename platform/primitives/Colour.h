// Conversions between RGB, grey and YUV:
//
//     Y = 0.299 R + 0.587 G + 0.114 B        R = Y + 1.140 (V - 128)
//     U = 0.492 (B - Y) + 128                G = Y - 0.394 (U - 128) - 0.581 (V - 128)
//     V = 0.877 (R - Y) + 128                B = Y + 2.032 (U - 128)
//
// The weights are held to 15 binary places (16 for 16-bit samples), and each result is rounded to nearest, once.
// Planes are given in the order red, green, blue and Y, U, V.
#pragma once

#include "platform/primitives/Status.h"

namespace ox::prim {

// For samples of 8 or 16 bits.
template <class Sample>
Status rgbToGrey(const Planes<const Sample, 3>& src, ImageView<Sample> dst);

// From pixels of four bytes: blue, green, red and one that does not count.
Status bgrxToGrey(ImageView<const std::uint8_t> src, ImageView<std::uint8_t> dst);

Status rgbToYuv(const Planes<const std::uint8_t, 3>& src, const Planes<std::uint8_t, 3>& dst);
Status yuvToRgb(const Planes<const std::uint8_t, 3>& src, const Planes<std::uint8_t, 3>& dst);

}  // namespace ox::prim
