/*
 * Works on 8-bit samples in two independent groups. The line routines step raw pointers by strides
 * and check no bounds; upsampleCheckerboard8 completes the even rows in place and then hands the
 * image to interpolateOddRows8, which builds odd rows from them through averageLinesContiguous8
 * and averageLines8. The region routines first turn x, y, w and h into a clipped Region, so their
 * loops stay within the image's rows and columns. The mark functions write into the pixel memory
 * although the image is passed as const; estimateGreyWorld only reads it.
 */
#include "imageproc/routines/LinesAndRegions.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace ox {
namespace {

struct Region {
    int left, top, right, bottom;  // right and bottom exclusive
};

// The sums are formed in 64 bits so that x + w cannot overflow an int, and each edge is clamped on
// its own. With image width 100, x = -3 and w = 10 give left 0 and right 7; a negative w counts as
// 0 and leaves the region empty.
Region clipped(const TIMAGE& image, int x, int y, int w, int h) {
    const auto limit = [](std::int64_t v, std::uint32_t size) {
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, std::min<std::uint32_t>(size, 0x7FFFFFFF)));
    };
    return {limit(x, image.width), limit(y, image.height), limit(std::int64_t{x} + std::max(w, 0), image.width),
            limit(std::int64_t{y} + std::max(h, 0), image.height)};
}

// From the first position at or after `from` whose parity is `parity`.
int firstOfParity(int from, int parity) {
    return (from & 1) == parity ? from : from + 1;
}

void mark(const TIMAGE& image, const Region& r, int rowParity, int columnParity) {
    for (int row = firstOfParity(r.top, rowParity); row < r.bottom; row += 2) {
        std::uint8_t* samples = imageRowAddress(image, static_cast<std::uint32_t>(row));
        for (int column = firstOfParity(r.left, columnParity); column < r.right; column += 2) {
            samples[column] = 255;
        }
    }
}

}  // namespace

void averageLines8(const std::uint8_t* a, int strideA, const std::uint8_t* b, int strideB, std::uint8_t* out,
                   int strideOut, int count) {
    // The sum is an int, so 255 + 255 does not wrap, and the shift rounds down: 10 and 13 give 11.
    for (int i = 0; i < count; ++i, a += strideA, b += strideB, out += strideOut) {
        *out = static_cast<std::uint8_t>((*a + *b) >> 1);
    }
}

void copyLine8(const std::uint8_t* src, int strideSrc, std::uint8_t* dst, int strideDst, int count) {
    for (int i = 0; i < count; ++i, src += strideSrc, dst += strideDst) {
        *dst = *src;
    }
}

void averageLinesContiguous8(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, int count) {
    averageLines8(a, 1, b, 1, out, 1, count);
}

void interpolateOddRows8(std::uint8_t* image, int width, int height) {
    // With height 10 the bound is 2, so rows 1 and 3 are written while rows 5, 7 and 9 keep their
    // content; a height below 8 writes nothing.
    for (int k = 0; k < height / 2 - 3; ++k) {
        const std::uint8_t* above = image + 2 * std::ptrdiff_t{k} * width;
        averageLinesContiguous8(above, above + 2 * std::ptrdiff_t{width}, image + std::ptrdiff_t{2 * k + 1} * width,
                                width);
    }
}

void upsampleCheckerboard8(std::uint8_t* image, int width, int height) {
    if (width < 1) {
        return;
    }
    // Odd columns are read and even ones written, so no computed value feeds into the next one. In
    // width 5, column 0 copies column 1, column 2 is the mean of 1 and 3, and column 4 copies 3.
    for (int y = 0; y < height; y += 2) {
        std::uint8_t* row = image + std::ptrdiff_t{y} * width;
        if (width > 1) {
            row[0] = row[1];
        }
        for (int p = 2; p < width; p += 2) {
            row[p] = static_cast<std::uint8_t>(p + 1 < width ? (row[p - 1] + row[p + 1]) >> 1 : row[p - 1]);
        }
    }
    // Has to follow the loop, as it averages whole even rows, including the columns just filled.
    interpolateOddRows8(image, width, height);
}

void markOddColumnsOfEvenRows(const TIMAGE& image, int x, int y, int w, int h) {
    mark(image, clipped(image, x, y, w, h), 0, 1);
}

void markEvenColumnsOfOddRows(const TIMAGE& image, int x, int y, int w, int h) {
    mark(image, clipped(image, x, y, w, h), 1, 0);
}

void markCheckerboard(const TIMAGE& image, int x, int y, int w, int h) {
    const Region r = clipped(image, x, y, w, h);
    for (int row = r.top; row < r.bottom; ++row) {
        std::uint8_t* samples = imageRowAddress(image, static_cast<std::uint32_t>(row));
        // Counted from the region's left column, as the region was given.
        const int start = x + (row % 2 == 0 ? 0 : 1);
        // The lowest bit of the difference keeps the pattern's parity when clipping moved the left
        // edge. For x = -3 an even row has start -3, (0 + 3) & 1 is 1 and marking begins at column
        // 1; an odd row has start -2 and begins at column 0.
        for (int column = std::max(start, r.left + ((r.left - start) & 1)); column < r.right; column += 2) {
            samples[column] = 255;
        }
    }
}

std::uint32_t estimateGreyWorld(const TIMAGE& image, int x, int y, int w, int h, std::uint32_t* meanR,
                                std::uint32_t* meanG, std::uint32_t* meanB) {
    const Region r = clipped(image, x, y, w, h);
    std::uint64_t sums[3] = {};  // red, green, blue
    std::uint32_t n = 0;
    const auto exposed = [](int v) { return v > 10 && v < 245; };
    for (int row = r.top; row < r.bottom; ++row) {
        const std::uint8_t* pixel =
            imageRowAddress(image, static_cast<std::uint32_t>(row)) + 4 * std::ptrdiff_t{r.left};
        for (int column = r.left; column < r.right; ++column, pixel += 4) {
            const int blue = pixel[0], green = pixel[1], red = pixel[2];
            // All three pairs are compared because nearness does not carry over: red 120, green
            // 110, blue 100 passes two tests with differences of 10 but fails on red against blue
            // with 20.
            if (std::abs(red - green) < 16 && std::abs(red - blue) < 16 && std::abs(blue - green) < 16 &&
                exposed(red) && exposed(green) && exposed(blue)) {
                sums[0] += red;
                sums[1] += green;
                sums[2] += blue;
                ++n;
            }
        }
    }
    // Also keeps the division below from dividing by zero.
    if (n == 0) {
        return 0;
    }
    std::uint32_t* const to[3] = {meanR, meanG, meanB};
    for (int c = 0; c < 3; ++c) {
        // A caller may pass null for a mean it does not need.
        if (to[c] != nullptr) {
            *to[c] = static_cast<std::uint32_t>(sums[c] / n);
        }
    }
    return n;
}

}  // namespace ox
