// Bayer mosaics for the routine tests, read through the plain rules: the colour of a sample by its phase, and a
// neighbour beyond an edge mirrored about the edge sample.
#pragma once

#include <array>

#include "tests/support/Pixels.h"

namespace ox::test {

// Tiny, odd and padded mosaics; the vector kernels also see rows that end just off a vector, and rows whose inner
// samples take vectors of every width and then one sample more (2 + 128 + 64 + 32 + 16 + 2 + 1).
inline constexpr Shape kMosaicShapes[] = {{1, 1},    {2, 2},     {1, 3, 1},  {3, 1},    {2, 3, 1},
                                          {3, 3, 2}, {7, 2, 5},  {4, 5},     {5, 4, 3}, {16, 3},
                                          {17, 2},   {33, 5, 7}, {66, 3, 1}, {130, 4},  {245, 5, 3}};

inline int mirrored(int i, int count) {
    return i < 0 ? (count > 1 ? 1 : 0) : i >= count ? (count > 1 ? count - 2 : 0) : i;
}

inline unsigned phaseOf(unsigned parity, int x, int y) {
    return parity ^ (x & 1) ^ (2 * (y & 1));
}

template <class Sample>
struct Mosaic {
    Shape shape;
    Pixels<Sample> pixels;

    explicit Mosaic(Shape s, unsigned maximum = std::numeric_limits<Sample>::max()) : shape(s), pixels(s, maximum) {}

    int at(int x, int y) const { return pixels.at(mirrored(x, shape.width), mirrored(y, shape.height)); }
    int pitch() const { return (shape.width + shape.padding) * int{sizeof(Sample)}; }
    const Sample* data() const { return pixels.samples().data(); }

    // Blue, green and red of the linear demosaic at (x, y).
    std::array<int, 3> linear(unsigned parity, int x, int y) const {
        const int c = at(x, y), u = at(x, y - 1), d = at(x, y + 1), l = at(x - 1, y), r = at(x + 1, y);
        const int diagonals = at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1);
        switch (phaseOf(parity, x, y)) {
            case 0:
                return {(u + d) >> 1, ((diagonals >> 2) + c) >> 1, (l + r) >> 1};
            case 1:
                return {diagonals >> 2, (u + d + l + r) >> 2, c};
            case 2:
                return {c, (u + d + l + r) >> 2, diagonals >> 2};
            default:
                return {(l + r) >> 1, ((diagonals >> 2) + c) >> 1, (u + d) >> 1};
        }
    }
};

// A mosaic from rows of samples written out in the test.
template <class Sample = std::uint8_t>
std::vector<Sample> rowsOf(std::initializer_list<std::initializer_list<int>> rows) {
    std::vector<Sample> samples;
    for (const auto& row : rows) {
        for (const int sample : row) {
            samples.push_back(static_cast<Sample>(sample));
        }
    }
    return samples;
}

}  // namespace ox::test
