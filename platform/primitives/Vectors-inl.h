// What the vector kernels share. Include it after <hwy/foreach_target.h>: it is read once for each instruction set.
#if defined(OX_PRIMITIVES_VECTORS_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef OX_PRIMITIVES_VECTORS_INL_H
#undef OX_PRIMITIVES_VECTORS_INL_H
#else
#define OX_PRIMITIVES_VECTORS_INL_H
#endif

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/primitives/ImageView.h"

#ifndef OX_VECTOR_BODY
// Marks a loop body for forEachVector that runs for every vector and should be inlined into the loop always, as
// the compiler does not always do for a lambda of some size.
#define OX_VECTOR_BODY HWY_ATTR __attribute__((always_inline))
#endif

HWY_BEFORE_NAMESPACE();
namespace ox::prim::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Whether a kernel that reads and writes this many bytes writes its results past the caches. Once an operation has
// passed more than the last-level cache holds, what it wrote first is gone before anyone reads it, and the next step
// starts there; a streaming store also spares reading each line of the destination before writing it. Streamed
// results are made visible with hwy::FlushStream before the kernel returns.
inline bool streamsPast(std::ptrdiff_t bytesTouched) {
    constexpr std::ptrdiff_t kLastLevelCache = std::ptrdiff_t{8} << 20;
    return bytesTouched >= kLastLevelCache;
}

// Calls pixels(in, out, count, stream) over the image: once for all of it when neither image has gaps between rows and
// an int counts its pixels, else for each row. The samples are bytes, `inBytes` and `outBytes` of them a pixel.
// `stream` tells whether the results go past the caches; they are visible when this returns.
template <class Pixels>
void forEachRun(ImageView<const std::uint8_t> src, int inBytes, ImageView<std::uint8_t> dst, int outBytes,
                const Pixels& pixels) {
    const std::ptrdiff_t width = src.width;
    const std::ptrdiff_t count = width * src.height;
    const bool stream = streamsPast((inBytes + outBytes) * count);
    if (src.pitch == inBytes * width && dst.pitch == outBytes * width && count <= std::numeric_limits<int>::max()) {
        pixels(src.data, dst.data, count, stream);
    } else {
        for (int y = 0; y < src.height; ++y) {
            pixels(src.row(y), dst.row(y), width, stream);
        }
    }
    if (stream) {
        hwy::FlushStream();
    }
}

#if HWY_TARGET != HWY_SCALAR
// Calls run(store), where store(v, to) writes a whole vector to an aligned address, past the caches or not.
template <class D, class Run>
HWY_INLINE void withStore(D d, bool stream, const Run& run) {
    if (stream) {
        run([&](hn::Vec<D> v, hn::TFromD<D>* to) HWY_ATTR { hn::Stream(v, d, to); });
    } else {
        run([&](hn::Vec<D> v, hn::TFromD<D>* to) HWY_ATTR { hn::Store(v, d, to); });
    }
}
#endif

// Asks for the line that holds the address `bytes` past `at`, which may lie beyond the image: asking never faults,
// and the address is formed as a number, not by pointer arithmetic past the end.
HWY_INLINE void prefetchPast(const void* at, std::ptrdiff_t bytes) {
    hwy::Prefetch(reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(at) +
                                                        static_cast<std::uintptr_t>(bytes)));
}

// Asks for the lines a little ahead of the `bytes` at `at` that a loop is about to read. One core's loop that works on
// every line keeps few misses in flight, and the processor's own prefetching falls behind it.
HWY_INLINE void readAhead(const void* at, std::ptrdiff_t bytes) {
    constexpr std::ptrdiff_t kDistance = 1024;
    constexpr std::ptrdiff_t kLine = 64;
    for (std::ptrdiff_t offset = 0; offset < bytes; offset += kLine) {
        prefetchPast(at, kDistance + offset);
    }
}

// Calls body(d, x) to cover the positions 0 to count - 1 exactly once, with hn::Lanes(d) of them a call: whole
// vectors first, then short ones, then single lanes. So one body serves the ends of rows too, touches nothing
// beyond them, and may work in place. `Lane` is the widest type that the body computes with.
template <class Lane, class Body>
HWY_INLINE void forEachVector(int count, const Body& body) {
    const auto end = static_cast<std::size_t>(count);
    std::size_t x = 0;
    const auto run = [&](auto d) HWY_ATTR {
        for (const std::size_t lanes = hn::Lanes(d); x + lanes <= end; x += lanes) {
            body(d, x);
        }
    };
    run(hn::ScalableTag<Lane>());
#if HWY_MAX_BYTES > 16
    run(hn::CappedTag<Lane, 16 / sizeof(Lane)>());
#endif
#if HWY_TARGET != HWY_SCALAR
    run(hn::CappedTag<Lane, 1>());
#endif
}

// Loads one sample for each of the wider lanes of `d`.
template <class D, class Sample>
HWY_INLINE hn::Vec<D> loadPromoted(D d, const Sample* from) {
    return hn::PromoteTo(d, hn::LoadU(hn::Rebind<Sample, D>(), from));
}

// Stores the signed lanes of `value` as narrower samples, saturating.
template <class D, class Sample>
HWY_INLINE void storeDemoted(hn::Vec<D> value, D /*d*/, Sample* to) {
    const hn::Rebind<Sample, D> narrow;
    hn::StoreU(hn::DemoteTo(narrow, value), narrow, to);
}

// Whether storeFourBytePairs takes vectors like those of `d`: 16-bit lanes filling one or two whole blocks.
template <class D>
constexpr bool storesFourBytePairs([[maybe_unused]] D d) {
#if HWY_TARGET == HWY_SCALAR
    return false;
#else
    return sizeof(hn::TFromD<D>) == 2 && (hn::MaxLanes(d) * 2 == 16 || hn::MaxLanes(d) * 2 == 32);
#endif
}

#if HWY_TARGET == HWY_SCALAR
// Single lanes hold no pairs: declared only, so that callers may name it under storesFourBytePairs.
template <bool KeepFourth, class D>
void storeFourBytePairs(D d, hn::Vec<D> evenBlue, hn::Vec<D> evenGreen, hn::Vec<D> evenRed, hn::Vec<D> oddBlue,
                        hn::Vec<D> oddGreen, hn::Vec<D> oddRed, std::uint8_t* to);
#else

// Stores 2 N pixels of four bytes, blue, green, red and a fourth that keeps what it held or is 0, from the values of
// the even pixels and of the odd ones, each below 256, in the N 16-bit lanes of `d`.
template <bool KeepFourth, class D>
HWY_INLINE void storeFourBytePairs(D d, hn::Vec<D> evenBlue, hn::Vec<D> evenGreen, hn::Vec<D> evenRed,
                                   hn::Vec<D> oddBlue, hn::Vec<D> oddGreen, hn::Vec<D> oddRed, std::uint8_t* to) {
    static_assert(storesFourBytePairs(D()));
    const hn::RebindToUnsigned<D> du;
    const hn::RepartitionToWide<decltype(du)> words;
    const hn::Repartition<std::uint8_t, decltype(words)> bytes;
    const auto blueGreen = [&](hn::Vec<D> blue, hn::Vec<D> green) HWY_ATTR {
        return hn::Or(hn::BitCast(du, blue), hn::ShiftLeft<8>(hn::BitCast(du, green)));
    };
    const auto evenLow = blueGreen(evenBlue, evenGreen), oddLow = blueGreen(oddBlue, oddGreen);
    const auto evenHigh = hn::BitCast(du, evenRed), oddHigh = hn::BitCast(du, oddRed);
    // Each block holds the pixels of its own lanes: first those of its lower half, then of its upper.
    const auto evenFirst = hn::ZipLower(words, evenLow, evenHigh), evenSecond = hn::ZipUpper(words, evenLow, evenHigh);
    const auto oddFirst = hn::ZipLower(words, oddLow, oddHigh), oddSecond = hn::ZipUpper(words, oddLow, oddHigh);
    auto p0 = hn::InterleaveLower(words, evenFirst, oddFirst), p1 = hn::InterleaveUpper(words, evenFirst, oddFirst);
    auto p2 = hn::InterleaveLower(words, evenSecond, oddSecond);
    auto p3 = hn::InterleaveUpper(words, evenSecond, oddSecond);
    if constexpr (hn::MaxLanes(d) * 2 == 32) {
        // The upper block's pixels follow all of the lower block's.
        const auto q0 = hn::ConcatLowerLower(words, p1, p0), q1 = hn::ConcatLowerLower(words, p3, p2);
        const auto q2 = hn::ConcatUpperUpper(words, p1, p0), q3 = hn::ConcatUpperUpper(words, p3, p2);
        p0 = q0;
        p1 = q1;
        p2 = q2;
        p3 = q3;
    }
    const auto fourth = hn::Set(words, 0xFF000000U);
    const std::size_t step = hn::Lanes(bytes);
    // Red lies in the low byte of its word, so the fourth byte of each pixel is 0 until the held one is put in.
    const auto store = [&](hn::Vec<decltype(words)> pixels, std::uint8_t* at) HWY_ATTR {
        if constexpr (KeepFourth) {
            pixels = hn::Or(hn::And(hn::BitCast(words, hn::LoadU(bytes, at)), fourth), pixels);
        }
        hn::StoreU(hn::BitCast(bytes, pixels), bytes, at);
    };
    store(p0, to);
    store(p1, to + step);
    store(p2, to + 2 * step);
    store(p3, to + 3 * step);
}
#endif

}  // namespace ox::prim::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
