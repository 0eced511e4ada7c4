// Between full chroma planes and the chroma of a 4:2:2 image. The latter is one plane as wide as the image, in which
// each pair of pixels holds its U and then its V; the last pixel of an odd row has only a U. Samples have 8 or 16 bits.
#pragma once

#include "platform/primitives/Status.h"

namespace ox::prim {

enum class Rounding { Down, Nearest };

// Averages the U and the V of each pair of pixels.
template <class Sample>
Status subsampleChroma(ImageView<const Sample> u, ImageView<const Sample> v, ImageView<Sample> dst, Rounding rounding);

// Gives both pixels of a pair its U and V. A last, single pixel takes the V before it, or `neutral` if there is none.
template <class Sample>
Status upsampleChroma(ImageView<const Sample> src, ImageView<Sample> u, ImageView<Sample> v, Sample neutral);

}  // namespace ox::prim
