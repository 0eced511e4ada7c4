// An image of random samples for testing kernels. Its memory ends with its last sample, so that AddressSanitizer
// sees any overrun, and comparing two of them compares the padding of the rows as well.
#pragma once

#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include "platform/primitives/ImageView.h"

namespace ox::test {

struct Shape {
    int width;
    int height;
    int padding = 0;  // samples between rows
};

// Tiny, odd and padded images, and rows that end at and just off the end of a vector.
inline constexpr Shape kShapes[] = {{1, 1}, {2, 3, 1}, {7, 2, 5}, {16, 2}, {64, 1}, {83, 3, 3}, {191, 2}};

template <class Sample, int Channels = 1>
class Pixels {
public:
    explicit Pixels(Shape shape, unsigned maximum = std::numeric_limits<Sample>::max())
        : m_shape(shape),
          m_step(shape.width * Channels + shape.padding),
          m_samples(static_cast<std::size_t>(m_step) * shape.height - shape.padding) {
        static thread_local std::mt19937 random;
        for (Sample& sample : m_samples) {
            sample = static_cast<Sample>(random() % (maximum + 1ULL));
        }
    }

    Sample& at(int x, int y, int channel = 0) { return m_samples[y * m_step + x * Channels + channel]; }
    Sample at(int x, int y, int channel = 0) const { return m_samples[y * m_step + x * Channels + channel]; }

    prim::ImageView<Sample> view() { return {m_samples.data(), pitch(), m_shape.width, m_shape.height}; }
    prim::ImageView<const Sample> source() const { return {m_samples.data(), pitch(), m_shape.width, m_shape.height}; }

    const std::vector<Sample>& samples() const { return m_samples; }

    // Calls visit(x, y) for every pixel.
    template <class Visit>
    void forEachPixel(const Visit& visit) const {
        for (int y = 0; y < m_shape.height; ++y) {
            for (int x = 0; x < m_shape.width; ++x) {
                visit(x, y);
            }
        }
    }

private:
    int pitch() const { return m_step * static_cast<int>(sizeof(Sample)); }

    Shape m_shape;
    int m_step;
    std::vector<Sample> m_samples;
};

}  // namespace ox::test
