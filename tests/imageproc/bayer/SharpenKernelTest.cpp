/*
 * Checks the 3 x 3 sharpening against a plain floating-point model, pixel by pixel and channel by
 * channel. Source and destination are filled with random bytes, the kernel runs once, and the
 * model then predicts copied borders, zeroed unused channels and a rounded, clamped value
 * everywhere else. Images too small to have an inside must be refused with the destination left
 * alone.
 */
#include "imageproc/filters/SharpenKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace ox {
namespace {

// An image with its own memory, zeroed at first, and optional padding bytes after each row. The
// view points into that memory and is valid only while the object lives.
struct Bytes {
    Bytes(int width, int height, int channels, int padding)
        : pitch(width * channels + padding), memory(static_cast<std::size_t>(pitch * height)), w(width), h(height) {}

    prim::ImageView<std::uint8_t> view() { return {memory.data(), pitch, w, h}; }
    std::uint8_t& at(int x, int y, int c, int channels) {
        return memory[static_cast<std::size_t>(y * pitch + x * channels + c)];
    }

    // Must stay declared before memory: members are initialised in this order, and the size of
    // memory is computed from pitch.
    int pitch;
    std::vector<std::uint8_t> memory;
    int w, h;
};

template <int Channels, int Used>
void expectSharpened(int width, int height, int padding, std::mt19937& random) {
    Bytes src(width, height, Channels, padding);
    Bytes dst(width, height, Channels, padding);
    std::generate(src.memory.begin(), src.memory.end(), [&] { return static_cast<std::uint8_t>(random()); });
    // Random bytes in the destination make sure that border copies and zeros were really written
    // and were not there already.
    std::generate(dst.memory.begin(), dst.memory.end(), [&] { return static_cast<std::uint8_t>(random()); });
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    ASSERT_EQ((sharpen3x3<Channels, Used>(src.view(), dst.view())), prim::Status::Ok);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The border copy covers all channels, including the unused ones; those become 0 on
            // the inside only.
            const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            for (int c = 0; c < Channels; ++c) {
                int expected = 0;
                if (border) {
                    expected = src.at(x, y, c, Channels);
                } else if (c >= Used) {
                    expected = 0;
                } else {
                    int sum = 0;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            sum += (dx == 0 && dy == 0 ? 0 : src.at(x + dx, y + dy, c, Channels));
                        }
                    }
                    // 2 c - mean of the eight, rounded to nearest with halves upwards.
                    const double exact = 2.0 * src.at(x, y, c, Channels) - sum / 8.0;
                    // With a centre of 100 and a neighbour sum of 804 the exact value is 200 -
                    // 100.5 = 99.5, which gives 100. A centre of 255 among zeros gives 510 and is
                    // held at 255.
                    expected = std::clamp(static_cast<int>(std::floor(exact + 0.5)), 0, 255);
                }
                ASSERT_EQ(dst.at(x, y, c, Channels), expected)
                    << "at " << x << "," << y << "/" << c << " of " << width << "x" << height;
            }
        }
    }
}

TEST(Sharpen3x3, SharpensTheInsideAndCopiesTheBorder) {
    std::mt19937 random(3);
    // 3 x 3 is the smallest size accepted and has a single inside pixel.
    const std::pair<int, int> sizes[] = {{3, 3}, {4, 3}, {3, 5}, {7, 6}, {16, 9}, {33, 4}};
    for (const auto& [width, height] : sizes) {
        expectSharpened<1, 1>(width, height, 0, random);
        expectSharpened<1, 1>(width, height, 3, random);
        expectSharpened<4, 3>(width, height, 0, random);
        expectSharpened<4, 3>(width, height, 5, random);
    }
}

TEST(Sharpen3x3, AnImageWithoutInsideIsRefusedUntouched) {
    for (const auto& [width, height] : {std::pair{2, 5}, std::pair{5, 2}, std::pair{1, 1}}) {
        Bytes src(width, height, 1, 0);
        Bytes dst(width, height, 1, 0);
        std::fill(src.memory.begin(), src.memory.end(), 9);
        EXPECT_EQ((sharpen3x3<1, 1>(src.view(), dst.view())), prim::Status::BadSize);
        // The destination starts as zeros and the source holds nines, so a single copied pixel
        // would lower this count.
        EXPECT_EQ(std::count(dst.memory.begin(), dst.memory.end(), 0), width * height);
    }
}

}  // namespace
}  // namespace ox
