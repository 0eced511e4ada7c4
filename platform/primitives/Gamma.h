// The forward gamma curve of television cameras, applied in place to samples of 8 or 16 bits. With x the sample
// as a share of the largest value:
//
//     x < 0.018     4.5 x
//     otherwise     1.099 x^0.45 - 0.099
//
// and the result scaled back and rounded to nearest. `Channels` 3 or 4 samples make a pixel; with 4 the fourth
// keeps its value.
#pragma once

#include "platform/primitives/Status.h"

namespace ox::prim {

template <class Sample, int Channels>
Status gammaForward(ImageView<Sample> image);

// Three planes, each of one sample a pixel.
template <class Sample>
Status gammaForward(const Planes<Sample, 3>& planes);

}  // namespace ox::prim
