/*
 * Fills three colour channels from a Bayer mosaic, either estimating the colours that a sample
 * lacks or leaving them at 0. The public functions report unexpected sizes, refuse those that
 * cannot be indexed, and gather their arguments in a Frame whose sample type follows from the bit
 * depth. For edge sensing, the two outermost rows and columns on each side get plain neighbour
 * means here and the interior kernels do the rest. The kernels read the border's green back from
 * the destination, so each part of the border must be written before they reach it.
 */
#include "imageproc/routines/EdgeSensing.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "imageproc/routines/EdgeSensingInterior.h"
#include "platform/os/DebugOutput.h"

namespace ox {
namespace {

// The values index Frame::dest and the sums in fromNeighbours, and Red + Blue - c turns red into
// blue and back, so their order and the start at 0 matter.
enum Colour { Red, Green, Blue };

// The colours of a 2 x 2 cell by parity: upper left, upper right, lower left, lower right.
constexpr int kCellColours[4][4] = {
    {Green, Red, Blue, Green}, {Red, Green, Green, Blue}, {Blue, Green, Green, Red}, {Green, Blue, Red, Green}};

// One conversion's images and sizes, owning neither image. The accessors check no coordinate, and
// parity must be 0 to 3 because it indexes kCellColours.
template <class Sample>
struct Frame {
    const std::uint8_t* src;
    int srcPitch;
    int parity;
    std::uint8_t* dest[3];  // red, green, blue
    std::uint8_t* zero;     // a channel that gets 0, or none
    std::ptrdiff_t destPitch;
    std::ptrdiff_t pixelStep;  // bytes
    int width, height;
    // The largest value at the bit depth, 4095 for 12 bits. It is meant for the interior's sums of
    // differences; the border's means cannot exceed their largest sample.
    std::int32_t maximum;

    std::int32_t sample(int x, int y) const {
        return reinterpret_cast<const Sample*>(src + std::ptrdiff_t{y} * srcPitch)[x];
    }
    // With parity 1, sample (3, 2) takes cell entry 2 * 0 + 1 = 1, a green.
    int colour(int x, int y) const { return kCellColours[parity][2 * (y & 1) + (x & 1)]; }
    Sample& channel(int c, int x, int y) const {
        return *reinterpret_cast<Sample*>(dest[c] + y * destPitch + x * pixelStep);
    }
    void clearZero(int x, int y) const {
        if (zero != nullptr) {
            *reinterpret_cast<Sample*>(zero + y * destPitch + x * pixelStep) = 0;
        }
    }
};

// Each colour that the sample lacks is the mean of its neighbours of that colour inside the image.
template <class Sample>
void fromNeighbours(const Frame<Sample>& f, int x, int y) {
    f.clearZero(x, y);
    // Away from the edges the neighbour counts are known, so this branch gives the values of the
    // loop below without counting.
    if (x > 0 && y > 0 && x < f.width - 1 && y < f.height - 1) {
        // All eight neighbours: two of each other colour around a green, four around a red or blue.
        const auto at = [&](int dx, int dy) { return f.sample(x + dx, y + dy); };
        const int own = f.colour(x, y);
        const std::int32_t lr = at(-1, 0) + at(1, 0), ud = at(0, -1) + at(0, 1);
        f.channel(own, x, y) = static_cast<Sample>(at(0, 0));
        if (own == Green) {
            // A green has one of the other colours on its left and right and the remaining one
            // above and below.
            f.channel(f.colour(x + 1, y), x, y) = static_cast<Sample>(lr >> 1);
            f.channel(f.colour(x, y + 1), x, y) = static_cast<Sample>(ud >> 1);
        } else {
            f.channel(Green, x, y) = static_cast<Sample>((lr + ud) >> 2);
            f.channel(Red + Blue - own, x, y) =
                static_cast<Sample>((at(-1, -1) + at(1, -1) + at(-1, 1) + at(1, 1)) >> 2);
        }
        return;
    }
    // The window is cut at the edges, not mirrored, so the counts vary: a red inside the top row
    // of a larger image has three greens and two blues.
    std::int32_t sum[3] = {}, count[3] = {};
    const int left = std::max(x - 1, 0), right = std::min(x + 1, f.width - 1);
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, f.height - 1); ++ny) {
        const Sample* row = reinterpret_cast<const Sample*>(f.src + std::ptrdiff_t{ny} * f.srcPitch);
        const int* colours = kCellColours[f.parity] + 2 * (ny & 1);
        for (int nx = left; nx <= right; ++nx) {
            const int c = colours[nx & 1];
            sum[c] += row[nx];
            ++count[c];
        }
    }
    // The sample itself was counted with its own colour, which it keeps.
    const int own = f.colour(x, y);
    for (int c = Red; c <= Blue; ++c) {
        std::int32_t value = 0;
        if (c == own) {
            value = f.sample(x, y);
        } else {
            // A colour has one to four neighbours; a division by a constant is a product.
            switch (count[c]) {
                case 1:
                    value = sum[c];
                    break;
                case 2:
                    value = sum[c] >> 1;
                    break;
                // Truncates like the shifts: greens 10, 20 and 31 give 61 / 3 = 20.
                case 3:
                    value = sum[c] / 3;
                    break;
                case 4:
                    value = sum[c] >> 2;
                    break;
                // No neighbour has this colour, as with blue in a single row of reds and greens;
                // the channel gets 0.
                default:
                    break;
            }
        }
        f.channel(c, x, y) = static_cast<Sample>(value);
    }
}

// The border rows come first, because the kernels take the green of rows 1 and h - 2 from the
// destination.
template <class Sample>
void edgeSensing(const Frame<Sample>& f) {
    const int w = f.width, h = f.height;
    // In a small image the list can repeat a row or leave the image: height 3 gives 0, 1, 1, 2.
    // The test drops rows outside, and a repeated row gets the same values again.
    for (const int y : {0, 1, h - 2, h - 1}) {
        if (y >= 0 && y < h && (y < 2 || y >= std::max(2, h - 2))) {
            for (int x = 0; x < w; ++x) {
                fromNeighbours(f, x, y);
            }
        }
    }
    // The two columns at either end of a row between the border rows.
    const auto borderColumns = [](const void* frame, int y) {
        // The kernels' frame is the same type for both sample sizes, so the typed one returns
        // through an untyped pointer and must outlive the kernel call.
        const Frame<Sample>& of = *static_cast<const Frame<Sample>*>(frame);
        for (const int x : {0, 1, of.width - 2, of.width - 1}) {
            if (x >= 0 && x < of.width && (x < 2 || x >= std::max(2, of.width - 2))) {
                fromNeighbours(of, x, y);
            }
        }
    };
    // An interior pixel needs two samples on every side, so 5 x 5 is the smallest image that has
    // one.
    if (w > 4 && h > 4) {
        // The interior asks for each row's border columns just before it reads them, while their memory is at hand.
        const edge::Frame frame{f.src,
                                f.srcPitch,
                                static_cast<std::uint32_t>(f.parity),
                                {f.dest[0], f.dest[1], f.dest[2]},
                                f.zero,
                                f.destPitch,
                                f.pixelStep,
                                w,
                                h,
                                f.maximum,
                                borderColumns,
                                &f};
        if constexpr (sizeof(Sample) == 1) {
            edge::interior8(frame);
        } else {
            edge::interior16(frame);
        }
    } else {
        // With at most four rows this loop is empty; with at most four columns the border columns
        // are the whole row.
        for (int y = 2; y < h - 2; ++y) {
            borderColumns(&f, y);
        }
    }
}

// Writes all three channels of each pixel, so no old colour remains: a red of 200 becomes 200, 0,
// 0.
template <class Sample>
void scatter(const Frame<Sample>& f) {
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            for (int c = Red; c <= Blue; ++c) {
                f.channel(c, x, y) = static_cast<Sample>(c == f.colour(x, y) ? f.sample(x, y) : 0);
            }
            f.clearZero(x, y);
        }
    }
}

// Call it only after valid() has accepted the parity and sizes, which are cast to int here.
template <class Sample>
Frame<Sample> frame(const void* src, int srcPitch, std::uint32_t bitDepth, std::uint32_t parity, void* destR,
                    void* destG, void* destB, std::uint32_t destPitch, std::uint32_t destBytesPerSample,
                    std::uint32_t width, std::uint32_t height, void* destZero) {
    // A depth beyond the sample type is cut to it: 20 counts as 16 and gives a maximum of 65535.
    const std::uint32_t depth = std::min<std::uint32_t>(bitDepth, 8 * sizeof(Sample));
    return {static_cast<const std::uint8_t*>(src),
            srcPitch,
            static_cast<int>(parity),
            {static_cast<std::uint8_t*>(destR), static_cast<std::uint8_t*>(destG), static_cast<std::uint8_t*>(destB)},
            static_cast<std::uint8_t*>(destZero),
            std::ptrdiff_t{destPitch},
            std::ptrdiff_t{destBytesPerSample},
            static_cast<int>(width),
            static_cast<int>(height),
            static_cast<std::int32_t>((std::int64_t{1} << depth) - 1)};
}

// Callers pass the bit depth twice: first to choose the sample type, then among the arguments,
// from which frame() derives the maximum. Run is a class template because a function template
// cannot be a template argument.
template <template <class> class Run, class... Arguments>
void bySampleSize(std::uint32_t bitDepth, const Arguments&... arguments) {
    if (bitDepth <= 8) {
        Run<std::uint8_t>{}(frame<std::uint8_t>(arguments...));
    } else {
        Run<std::uint16_t>{}(frame<std::uint16_t>(arguments...));
    }
}

template <class Sample>
struct RunEdgeSensing {
    void operator()(const Frame<Sample>& f) const { edgeSensing(f); }
};

template <class Sample>
struct RunScatter {
    void operator()(const Frame<Sample>& f) const { scatter(f); }
};

// The upper limits keep the sizes positive as int. A refused call writes nothing.
bool valid(std::uint32_t parity, std::uint32_t width, std::uint32_t height) {
    return parity <= 3 && width >= 1 && height >= 1 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF;
}

}  // namespace

// Without an address for the zero channel, a fourth sample in each pixel keeps its value.
void adaptiveBayerToRGB_edgeSensing(const void* src, int srcPitch, std::uint32_t bitDepth, std::uint32_t parity,
                                    void* destR, void* destG, void* destB, std::uint32_t destPitch,
                                    std::uint32_t destBytesPerSample, std::uint32_t width, std::uint32_t height) {
    adaptiveBayerToRGB_edgeSensing(src, srcPitch, bitDepth, parity, destR, destG, destB, destPitch, destBytesPerSample,
                                   width, height, nullptr);
}

void adaptiveBayerToRGB_edgeSensing(const void* src, int srcPitch, std::uint32_t bitDepth, std::uint32_t parity,
                                    void* destR, void* destG, void* destB, std::uint32_t destPitch,
                                    std::uint32_t destBytesPerSample, std::uint32_t width, std::uint32_t height,
                                    void* destZero) {
    // A mismatch is reported, but the given pitch is still used: 5 pixels of 3 bytes in rows of 16
    // bytes are stepped by 16.
    if (destBytesPerSample * width != destPitch) {
        os::reportAssertion(
            "destBytesPerSample * width == destPitch && \"adaptiveBayerToRGB_edgeSensing : invalid pitch\"");
    }
    // Widths 1 and 2 are reported and still converted. Those from 0x80000000 on turn negative
    // here, so they are reported too, and valid() then refuses them.
    if (static_cast<std::int32_t>(width) <= 2) {
        os::reportAssertion("width > 2 && \"adaptiveBayerToRGB_edgeSensing : width must be > 2\"");
    }
    if (static_cast<std::int32_t>(height) <= 2) {
        os::reportAssertion("height > 2 && \"adaptiveBayerToRGB_edgeSensing : height must be > 2\"");
    }
    if (valid(parity, width, height)) {
        bySampleSize<RunEdgeSensing>(bitDepth, src, srcPitch, bitDepth, parity, destR, destG, destB, destPitch,
                                     destBytesPerSample, width, height, destZero);
    }
}

void adaptiveBayerToRGB(const void* src, int srcPitch, std::uint32_t bitDepth, std::uint32_t parity, void* destR,
                        void* destG, void* destB, std::uint32_t destPitch, std::uint32_t destBytesPerSample,
                        std::uint32_t width, std::uint32_t height) {
    if (destBytesPerSample * width != destPitch) {
        os::reportAssertion("destBytesPerSample * width == destPitch && \"invalid pitch\"");
    }
    // No minimum of 3 applies here, since scatter reads no neighbours.
    if (valid(parity, width, height)) {
        bySampleSize<RunScatter>(bitDepth, src, srcPitch, bitDepth, parity, destR, destG, destB, destPitch,
                                 destBytesPerSample, width, height, nullptr);
    }
}

}  // namespace ox
