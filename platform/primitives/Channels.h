// Copies that move samples between packed and planar images without changing them. Samples have 8 or 16 bits.
// Source and destination must not overlap.
#pragma once

#include "platform/primitives/Status.h"

namespace ox::prim {

enum class ChannelOrder { Same, Reversed };

template <class Sample>
Status fill(ImageView<Sample> dst, Sample value);

// A single-channel copy. For a packed image, give it as a row of samples (`withWidth`).
template <class Sample>
Status copy(ImageView<const Sample> src, ImageView<Sample> dst);

// Copies one channel between images of any channel counts. Each view points at that channel's sample of its
// first pixel; nothing is touched behind that sample of the last pixel.
template <class Sample>
Status copyChannel(ImageView<const Sample> src, int srcChannels, ImageView<Sample> dst, int dstChannels);

// Channel i of a packed image of 2, 3 or 4 channels goes to plane i.
template <class Sample, std::size_t Channels>
Status split(ImageView<const Sample> src, const Planes<Sample, Channels>& dst);

// Plane i becomes channel i of a packed image of 2, 3 or 4 channels. The first plane gives the region.
template <class Sample, std::size_t Channels>
Status merge(const Planes<const Sample, Channels>& src, ImageView<Sample> dst);

// The same for the first three channels of four.
Status mergeKeepingFourth(const Planes<const std::uint8_t, 3>& src, ImageView<std::uint8_t> dst);
// The same with `fourth` in the fourth channel of every pixel.
Status mergeWithFourth(const Planes<const std::uint8_t, 3>& src, ImageView<std::uint8_t> dst, std::uint8_t fourth);

// Channel i of each destination pixel takes channel order[i] of the source pixel, for 3 or 4 channels. Source and
// destination may also be the same image. An order outside 0 to Channels - 1 is a bad size.
template <class Sample, std::size_t Channels>
Status swapChannels(ImageView<const Sample> src, ImageView<Sample> dst, const std::array<int, Channels>& order);

// The same for the first three channels of four; the fourth of the destination keeps its value.
Status swapChannelsKeepingFourth(ImageView<const std::uint8_t> src, ImageView<std::uint8_t> dst,
                                 const std::array<int, 3>& order);

// Sets one channel of an image of `channels` samples a pixel. The view points at that channel's sample of the
// first pixel, as for copyChannel.
template <class Sample>
Status fillChannel(ImageView<Sample> dst, int channels, Sample value);

// Copies an image of three channels into the first three of four; the fourth keeps its value.
Status widenToFour(ImageView<const std::uint8_t> src, ImageView<std::uint8_t> dst, ChannelOrder order);

// Copies the first three channels of four into an image of three.
Status dropFourth(ImageView<const std::uint8_t> src, ImageView<std::uint8_t> dst, ChannelOrder order);

}  // namespace ox::prim
