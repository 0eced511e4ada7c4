// Per-channel constants applied in place: add, subtract, multiply with a scale, and an upper limit. Samples have
// 8 or 16 bits and `Channels` 1, 3 or 4 of them make a pixel. With `Used` 3 of 4 channels the fourth keeps its
// value. Every result saturates at the limits of the sample type.
#pragma once

#include <array>
#include <cstdint>

#include "platform/primitives/Status.h"

namespace ox::prim {

template <class Sample, int Channels, int Used = Channels>
Status addConstants(ImageView<Sample> image, const std::array<Sample, Used>& constants);

// A sample below its constant becomes 0.
template <class Sample, int Channels, int Used = Channels>
Status subtractConstants(ImageView<Sample> image, const std::array<Sample, Used>& constants);

// Each sample becomes sample x constant / 2^scale, rounded to nearest with halves upwards; `scale` is 0 to 15.
template <class Sample, int Channels, int Used = Channels>
Status multiplyConstants(ImageView<Sample> image, const std::array<Sample, Used>& constants, int scale);

// Each sample above its limit becomes the limit.
template <class Sample, int Channels, int Used = Channels>
Status limitAbove(ImageView<Sample> image, const std::array<Sample, Used>& limits);

// Each sample of src becomes (sample x gain) >> shift in dst, limited to 2^shift - 1 and then cut to the sample's
// width, where gain is the same pixel's value in `gains` and `shift` counts modulo 32. A gain of 2^shift is 1; the
// product is exact for every sample and gain. dst may be src.
template <class Sample>
Status multiplyGains(ImageView<const Sample> src, ImageView<const std::uint32_t> gains, ImageView<Sample> dst,
                     unsigned shift);

}  // namespace ox::prim
