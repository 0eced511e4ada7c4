// Turns an image counter-clockwise, as it is seen, by an angle in degrees about its corner (0, 0); the image covers
// the square from (0, 0) to (width, height), and a source point (x, y) lands on
//     (x cos a + y sin a + xShift, -x sin a + y cos a + yShift).
// Each destination pixel takes the source pixel under its centre; one that no source pixel covers becomes 0. Whether
// a centre falls inside the source is decided by that formula in double precision; a centre inside that lies within
// 2^-22 of a pixel's edge may take the neighbour across that edge, as the pixels of a row are found by fixed-point
// steps from a point worked out exactly.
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
