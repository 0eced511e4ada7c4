/*
 * Moves samples between packed pixels and planes, reorders, widens and narrows pixels, and fills
 * or copies them. The upper part holds vector kernels, compiled anew for each target Highway
 * enables; the part under HWY_ONCE is compiled once and holds the public functions. A public
 * function validates its views first and touches no sample unless the status is Ok. The kernels
 * check nothing and take their region from the source. Plain fills and copies loop over the rows
 * themselves, without a kernel.
 */
#include "platform/primitives/Channels.h"

#include <algorithm>
#include <tuple>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for the further targets, so the path must be
// that of this very file and has to follow a rename.
#define HWY_TARGET_INCLUDE "platform/primitives/Channels.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/Vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace ox::prim::HWY_NAMESPACE {

// The interleaved load takes a vector of pixels apart in one step, so lane k of each result
// belongs to pixel x + k, and all planes are written at the same x. Vectors that a channel count
// doesn't use are never read, because `if constexpr` drops their stores.
template <class Sample, std::size_t Channels>
void split(ImageView<const Sample> src, const Planes<Sample, Channels>& dst) {
    for (int y = 0; y < src.height; ++y) {
        const Sample* in = src.row(y);
        const auto out = rowsOf(dst, y);
        forEachVector<Sample>(src.width, [&](auto d, std::size_t x) HWY_ATTR {
            hn::Vec<decltype(d)> first, second, third, fourth;
            if constexpr (Channels == 2) {
                hn::LoadInterleaved2(d, in + 2 * x, first, second);
            } else if constexpr (Channels == 3) {
                hn::LoadInterleaved3(d, in + 3 * x, first, second, third);
            } else {
                hn::LoadInterleaved4(d, in + 4 * x, first, second, third, fourth);
                hn::StoreU(fourth, d, out[3] + x);
            }
            if constexpr (Channels > 2) {
                hn::StoreU(third, d, out[2] + x);
            }
            hn::StoreU(second, d, out[1] + x);
            hn::StoreU(first, d, out[0] + x);
        });
    }
}

// Three planes into pixels of four samples, the fourth of each `fourth`.
void mergeWithFourth(const Planes<const std::uint8_t, 3>& src, ImageView<std::uint8_t> dst, std::uint8_t fourth) {
    for (int y = 0; y < src[0].height; ++y) {
        const auto in = rowsOf(src, y);
        std::uint8_t* out = dst.row(y);
        forEachVector<std::uint8_t>(src[0].width, [&](auto d, std::size_t x) HWY_ATTR {
            hn::StoreInterleaved4(hn::LoadU(d, in[0] + x), hn::LoadU(d, in[1] + x), hn::LoadU(d, in[2] + x),
                                  hn::Set(d, fourth), d, out + 4 * x);
        });
    }
}

// Channels beyond the last plane keep their samples.
template <class Sample, std::size_t PlaneCount, std::size_t Channels>
void merge(const Planes<const Sample, PlaneCount>& src, ImageView<Sample> dst) {
    for (int y = 0; y < src[0].height; ++y) {
        const auto in = rowsOf(src, y);
        Sample* out = dst.row(y);
        forEachVector<Sample>(src[0].width, [&](auto d, std::size_t x) HWY_ATTR {
            const auto plane = [&](std::size_t index) HWY_ATTR { return hn::LoadU(d, in[index] + x); };
            // `Channels` picks the interleave. For four channels `PlaneCount` decides: four planes
            // overwrite whole pixels, three reach the last branch.
            if constexpr (Channels == 2) {
                hn::StoreInterleaved2(plane(0), plane(1), d, out + 2 * x);
            } else if constexpr (Channels == 3) {
                hn::StoreInterleaved3(plane(0), plane(1), plane(2), d, out + 3 * x);
            } else if constexpr (PlaneCount == 4) {
                hn::StoreInterleaved4(plane(0), plane(1), plane(2), plane(3), d, out + 4 * x);
            } else {
                // An interleaved store writes all four channels, so the fourth is read back from
                // dst and stored again unchanged. dst must therefore hold its samples before the
                // call, and nothing else may change its fourth channel meanwhile.
                hn::Vec<decltype(d)> first, second, third, kept;
                hn::LoadInterleaved4(d, out + 4 * x, first, second, third, kept);
                hn::StoreInterleaved4(plane(0), plane(1), plane(2), kept, d, out + 4 * x);
            }
        });
    }
}

// Pixels of `Channels` samples, of which the first `Used` are reordered.
template <class Sample, std::size_t Channels, std::size_t Used>
void swap(ImageView<const Sample> src, ImageView<Sample> dst, const std::array<int, Used>& order) {
    for (int y = 0; y < src.height; ++y) {
        const Sample* in = src.row(y);
        Sample* out = dst.row(y);
        forEachVector<Sample>(src.width, [&](auto d, std::size_t x) HWY_ATTR {
            // All source channels of these pixels are loaded before anything is stored, which lets
            // src and dst be the same image. Order {2, 1, 0} turns the samples 10, 20, 30 into 30,
            // 20, 10.
            hn::Vec<decltype(d)> channel[4];
            if constexpr (Channels == 3) {
                hn::LoadInterleaved3(d, in + 3 * x, channel[0], channel[1], channel[2]);
                hn::StoreInterleaved3(channel[order[0]], channel[order[1]], channel[order[2]], d, out + 3 * x);
            } else {
                hn::LoadInterleaved4(d, in + 4 * x, channel[0], channel[1], channel[2], channel[3]);
                // With `Used` 4 this is the reordered fourth channel. With `Used` 3 it is only a
                // starting value, which the load from dst below replaces with the destination's
                // own samples.
                hn::Vec<decltype(d)> fourth = channel[order[Used - 1]];
                if constexpr (Used == 3) {
                    hn::Vec<decltype(d)> first, second, third;
                    hn::LoadInterleaved4(d, out + 4 * x, first, second, third, fourth);
                }
                hn::StoreInterleaved4(channel[order[0]], channel[order[1]], channel[order[2]], fourth, d, out + 4 * x);
            }
        });
    }
}

// dst is loaded only for its fourth channel, which the interleaved store would otherwise
// overwrite. With Reversed, source samples 1, 2, 3 over a pixel whose fourth is 9 give 3, 2, 1, 9.
template <ChannelOrder Order>
void widenToFour(ImageView<const std::uint8_t> src, ImageView<std::uint8_t> dst) {
    for (int y = 0; y < src.height; ++y) {
        const std::uint8_t* in = src.row(y);
        std::uint8_t* out = dst.row(y);
        forEachVector<std::uint8_t>(src.width, [&](auto d, std::size_t x) HWY_ATTR {
            hn::Vec<decltype(d)> a, b, c, first, second, third, fourth;
            hn::LoadInterleaved3(d, in + 3 * x, a, b, c);
            hn::LoadInterleaved4(d, out + 4 * x, first, second, third, fourth);
            if constexpr (Order == ChannelOrder::Same) {
                hn::StoreInterleaved4(a, b, c, fourth, d, out + 4 * x);
            } else {
                hn::StoreInterleaved4(c, b, a, fourth, d, out + 4 * x);
            }
        });
    }
}

// Each block of sixteen output bytes is gathered from the two blocks of sixteen input bytes that hold its samples.
// Output block j of a group of sixteen pixels takes from input blocks j and j + 1; an index of 0x80 gives nothing.
template <ChannelOrder Order>
struct DropFourthIndices {
    // An output byte is channel byte % 3 of pixel byte / 3. With Same, byte 11 is channel 2 of
    // pixel 3 and comes from input byte 14, so first[0][11] is 14 and second[0][11] is 0x80. Byte
    // 12 starts pixel 4 at input byte 16, which is in the next block, so first[0][12] is 0x80 and
    // second[0][12] is 0.
    constexpr DropFourthIndices() {
        for (int block = 0; block < 3; ++block) {
            for (int lane = 0; lane < 16; ++lane) {
                const int byte = 16 * block + lane;
                const int channel = byte % 3;
                const int from = 4 * (byte / 3) + (Order == ChannelOrder::Same ? channel : 2 - channel);
                // The sources of the three output blocks lie within input bytes 0 to 22, 20 to 42
                // and 40 to 62, in either order. That is always block `block` or the next, so
                // exactly one of the two tables has a real index in each lane.
                first[block][lane] = static_cast<std::uint8_t>(from / 16 == block ? from % 16 : 0x80);
                second[block][lane] = static_cast<std::uint8_t>(from / 16 == block + 1 ? from % 16 : 0x80);
            }
        }
    }
    // dropFourthPixels reads these rows with hn::Load, which needs an aligned address.
    alignas(16) std::uint8_t first[3][16] = {};
    alignas(16) std::uint8_t second[3][16] = {};
};

// Three stages share `x`: single pixels until `out` is aligned, groups of sixteen, and single
// pixels for the rest. On the scalar target only the last stage remains and `stream` has no
// effect.
template <ChannelOrder Order>
void dropFourthPixels(const std::uint8_t* in, std::uint8_t* out, std::ptrdiff_t count, bool stream) {
    constexpr int kFirst = Order == ChannelOrder::Same ? 0 : 2;
    std::ptrdiff_t x = 0;
    const auto one = [&](std::ptrdiff_t i) {
        out[3 * i] = in[4 * i + kFirst];
        out[3 * i + 1] = in[4 * i + 1];
        out[3 * i + 2] = in[4 * i + 2 - kFirst];
    };
#if HWY_TARGET != HWY_SCALAR
    constexpr std::ptrdiff_t kGroup = 16;  // pixels: four blocks in, three out
    static constexpr DropFourthIndices<Order> kIndices;
    const hn::CappedTag<std::uint8_t, 16> block;
    // Whole output blocks from an aligned address on: a streaming store needs it, and no store splits a line.
    for (; x < count && reinterpret_cast<std::uintptr_t>(out + 3 * x) % 16 != 0; ++x) {
        // Steps of 3 bytes reach a multiple of 16 after at most 15 pixels, as 3 and 16 have no
        // common factor. From a remainder of 4 it takes 4 pixels: 4 + 12 = 16.
        one(x);
    }
    const auto gather = [&](const hn::Vec<decltype(block)>& a, const hn::Vec<decltype(block)>& b, int j) HWY_ATTR {
        // In each lane one lookup gives the sample and the other gives 0, so Or joins the two
        // without a mask.
        return hn::Or(hn::TableLookupBytesOr0(a, hn::Load(block, kIndices.first[j])),
                      hn::TableLookupBytesOr0(b, hn::Load(block, kIndices.second[j])));
    };
    const auto run = [&](auto store) HWY_ATTR {
        // A group writes 48 bytes, a multiple of 16, so the alignment reached above holds for all
        // its stores. Only whole groups are taken, which keeps loads and stores within `count`
        // pixels: of 20 left, 16 go here and 4 to the last loop.
        for (; x + kGroup <= count; x += kGroup) {
            const std::uint8_t* from = in + 4 * x;
            readAhead(from, 4 * kGroup);
            const auto a = hn::LoadU(block, from), b = hn::LoadU(block, from + 16);
            const auto c = hn::LoadU(block, from + 32), e = hn::LoadU(block, from + 48);
            std::uint8_t* to = out + 3 * x;
            store(gather(a, b, 0), to);
            store(gather(b, c, 1), to + 16);
            store(gather(c, e, 2), to + 32);
        }
    };
    withStore(block, stream, run);
#else
    (void)stream;
#endif
    for (; x < count; ++x) {
        one(x);
    }
}

// The 4 and the 3 are the bytes of a pixel on either side.
template <ChannelOrder Order>
void dropFourth(ImageView<const std::uint8_t> src, ImageView<std::uint8_t> dst) {
    forEachRun(src, 4, dst, 3, dropFourthPixels<Order>);
}

}  // namespace ox::prim::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

namespace ox::prim {

template <class Sample>
Status fill(ImageView<Sample> dst, Sample value) {
    const Status status = validate(dst);
    // The status is part of the loop condition, so a failed validation skips all rows and is
    // returned as it is. The other loops over rows below work the same way.
    for (int y = 0; status == Status::Ok && y < dst.height; ++y) {
        std::fill_n(dst.row(y), dst.width, value);
    }
    return status;
}

template <class Sample>
Status copy(ImageView<const Sample> src, ImageView<Sample> dst) {
    const Status status = validate(src, dst);
    for (int y = 0; status == Status::Ok && y < src.height; ++y) {
        std::copy_n(src.row(y), src.width, dst.row(y));
    }
    return status;
}

template <class Sample>
Status copyChannel(ImageView<const Sample> src, int srcChannels, ImageView<Sample> dst, int dstChannels) {
    const Status status = validate(src, dst);
    for (int y = 0; status == Status::Ok && y < src.height; ++y) {
        const Sample* in = src.row(y);
        Sample* out = dst.row(y);
        for (std::ptrdiff_t x = 0; x < src.width; ++x) {
            // The channel counts act as strides: from 3 channels to 4, pixel 2 goes from in[6] to
            // out[8]. The samples in between are not written.
            out[x * dstChannels] = in[x * srcChannels];
        }
    }
    return status;
}

template <class Sample, std::size_t Channels>
Status split(ImageView<const Sample> src, const Planes<Sample, Channels>& dst) {
    const Status status = std::apply([&](const auto&... planes) { return validate(src, planes...); }, dst);
    if (status == Status::Ok) {
        OX_DISPATCH(split<Sample, Channels>)(src, dst);
    }
    return status;
}

namespace {

// `Channels` comes first because the arguments can't supply it: callers name it and the rest is
// deduced. merge passes its number of planes; mergeKeepingFourth passes 4 with three planes, which
// selects the kernel's branch that reads dst.
template <std::size_t Channels, class Sample, std::size_t PlaneCount>
Status mergeInto(const Planes<const Sample, PlaneCount>& src, ImageView<Sample> dst) {
    const Status status = std::apply([&](const auto&... planes) { return validate(planes..., dst); }, src);
    if (status == Status::Ok) {
        OX_DISPATCH(merge<Sample, PlaneCount, Channels>)(src, dst);
    }
    return status;
}

}  // namespace

template <class Sample, std::size_t Channels>
Status merge(const Planes<const Sample, Channels>& src, ImageView<Sample> dst) {
    return mergeInto<Channels>(src, dst);
}

Status mergeKeepingFourth(const Planes<const std::uint8_t, 3>& src, ImageView<std::uint8_t> dst) {
    return mergeInto<4>(src, dst);
}

Status mergeWithFourth(const Planes<const std::uint8_t, 3>& src, ImageView<std::uint8_t> dst, std::uint8_t fourth) {
    const Status status = std::apply([&](const auto&... planes) { return validate(planes..., dst); }, src);
    if (status == Status::Ok) {
        OX_DISPATCH(mergeWithFourth)(src, dst, fourth);
    }
    return status;
}

namespace {

template <class Sample, std::size_t Channels, std::size_t Used>
Status swapInto(ImageView<const Sample> src, ImageView<Sample> dst, const std::array<int, Used>& order) {
    Status status = validate(src, dst);
    // The kernel uses the entries as array indices unchecked, so they are tested here. Entries may
    // repeat, and with three used of four channels an entry of 3 is valid: it copies the source's
    // fourth channel into one of the first three.
    if (status == Status::Ok &&
        std::any_of(order.begin(), order.end(), [](int i) { return i < 0 || i >= int{Channels}; })) {
        status = Status::BadSize;
    }
    if (status == Status::Ok) {
        OX_DISPATCH(swap<Sample, Channels, Used>)(src, dst, order);
    }
    return status;
}

}  // namespace

template <class Sample, std::size_t Channels>
Status swapChannels(ImageView<const Sample> src, ImageView<Sample> dst, const std::array<int, Channels>& order) {
    return swapInto<Sample, Channels, Channels>(src, dst, order);
}

Status swapChannelsKeepingFourth(ImageView<const std::uint8_t> src, ImageView<std::uint8_t> dst,
                                 const std::array<int, 3>& order) {
    return swapInto<std::uint8_t, 4, 3>(src, dst, order);
}

template <class Sample>
Status fillChannel(ImageView<Sample> dst, int channels, Sample value) {
    Status status = validate(dst);
    // A stride of 0 would write one sample over and over, and a negative one would run backwards
    // out of the row.
    if (status == Status::Ok && channels < 1) {
        status = Status::BadSize;
    }
    for (int y = 0; status == Status::Ok && y < dst.height; ++y) {
        Sample* out = dst.row(y);
        for (std::ptrdiff_t x = 0; x < dst.width; ++x) {
            out[x * channels] = value;
        }
    }
    return status;
}

Status widenToFour(ImageView<const std::uint8_t> src, ImageView<std::uint8_t> dst, ChannelOrder order) {
    const Status status = validate(src, dst);
    if (status == Status::Ok) {
        // The order is a template argument of the kernel, so it is decided once here and not for
        // each vector. dropFourth does the same.
        const auto kernel = order == ChannelOrder::Same ? OX_DISPATCH(widenToFour<ChannelOrder::Same>)
                                                        : OX_DISPATCH(widenToFour<ChannelOrder::Reversed>);
        kernel(src, dst);
    }
    return status;
}

Status dropFourth(ImageView<const std::uint8_t> src, ImageView<std::uint8_t> dst, ChannelOrder order) {
    const Status status = validate(src, dst);
    if (status == Status::Ok) {
        const auto kernel = order == ChannelOrder::Same ? OX_DISPATCH(dropFourth<ChannelOrder::Same>)
                                                        : OX_DISPATCH(dropFourth<ChannelOrder::Reversed>);
        kernel(src, dst);
    }
    return status;
}

// The template bodies are in this file alone, so callers elsewhere can link only to the
// combinations listed from here on. A new sample type or channel count needs its own entry.
#define OX_INSTANTIATE_PACKED(Sample, Channels)                                      \
    template Status split(ImageView<const Sample>, const Planes<Sample, Channels>&); \
    template Status merge(const Planes<const Sample, Channels>&, ImageView<Sample>)

#define OX_INSTANTIATE_SWAP(Sample, Channels) \
    template Status swapChannels(ImageView<const Sample>, ImageView<Sample>, const std::array<int, Channels>&)

#define OX_INSTANTIATE(Sample)                                                         \
    template Status fill(ImageView<Sample>, Sample);                                   \
    template Status copy(ImageView<const Sample>, ImageView<Sample>);                  \
    template Status copyChannel(ImageView<const Sample>, int, ImageView<Sample>, int); \
    template Status fillChannel(ImageView<Sample>, int, Sample);                       \
    OX_INSTANTIATE_PACKED(Sample, 2);                                                  \
    OX_INSTANTIATE_PACKED(Sample, 3);                                                  \
    OX_INSTANTIATE_PACKED(Sample, 4);                                                  \
    OX_INSTANTIATE_SWAP(Sample, 3);                                                    \
    OX_INSTANTIATE_SWAP(Sample, 4)

OX_INSTANTIATE(std::uint8_t);
OX_INSTANTIATE(std::uint16_t);

}  // namespace ox::prim
#endif
