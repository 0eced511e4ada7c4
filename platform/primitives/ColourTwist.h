// A 3 x 4 colour matrix applied to every pixel in place: sample i becomes
//     m[i][0] s0 + m[i][1] s1 + m[i][2] s2 + m[i][3]
// worked out in single precision, rounded to nearest and limited to the range of the sample. Samples have 8 or 16
// bits; `Channels` 3 or 4 of them make a pixel, and with 4 the fourth keeps its value.
#pragma once

#include <array>

#include "platform/primitives/Status.h"

namespace ox::prim {

using TwistMatrix = std::array<std::array<float, 4>, 3>;

template <class Sample, int Channels>
Status colourTwist(ImageView<Sample> image, const TwistMatrix& matrix);

// Three planes, sample i of a pixel in plane i.
Status colourTwist(const Planes<std::uint8_t, 3>& planes, const TwistMatrix& matrix);

}  // namespace ox::prim
