// Mirrors an image in place. Samples have 8 or 16 bits, 1, 3 or 4 of them a pixel; with `Used` 3 of 4 channels the
// fourth of each pixel stays where it is.
#pragma once

#include "platform/primitives/Status.h"

namespace ox::prim {

enum class Axis {
    TopToBottom,  // about the horizontal axis: the first row becomes the last
    LeftToRight,  // about the vertical axis: the first column becomes the last
    Both,
};

template <class Sample, int Channels, int Used = Channels>
Status mirror(ImageView<Sample> image, Axis axis);

}  // namespace ox::prim
