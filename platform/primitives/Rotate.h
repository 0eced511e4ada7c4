// Turns an image counter-clockwise, as it is seen, by an angle in degrees about its corner (0, 0); the image covers
// the square from (0, 0) to (width, height), and a source point (x, y) lands on
//     (x cos a + y sin a + xShift, -x sin a + y cos a + yShift).
// Each destination pixel takes the source pixel under its centre; one that no source pixel covers becomes 0.
#pragma once

#include "platform/primitives/Status.h"

namespace ox::prim {

struct Bounds {
    double xMin, yMin, xMax, yMax;
};

// Where the corners of a width x height image land with both shifts 0.
Bounds rotatedBounds(int width, int height, double angle);

// Samples have 8 or 16 bits, 1, 3 or 4 of them a pixel.
template <class Sample, int Channels>
Status rotate(ImageView<const Sample> src, ImageView<Sample> dst, double angle, double xShift, double yShift);

}  // namespace ox::prim
