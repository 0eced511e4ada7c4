/*
 * Checks how channel means are measured over an area of an image and turned into white balance
 * gains and offsets. A gain is the brightest channel's mean divided by the channel's own; an
 * offset is the channel's mean less the mean of all three. The tests use uniform images, so each
 * mean is known beforehand, and change single samples where the bounds of the area matter. Packed
 * pixels hold blue first, while results come back in the order red, green, blue.
 */
#include "imageproc/routines/WhiteBalance.h"

#include <gtest/gtest.h>

#include "tests/imageproc/routines/Images.h"

namespace ox {
namespace {

using Byte = std::uint8_t;

// An image of pixels that all hold `pixel`.
template <class Sample>
TIMAGE filled(std::vector<Sample>& memory, std::uint32_t width, std::uint32_t height, std::vector<Sample> pixel,
              std::uint16_t bitsPerPixel, std::uint16_t channels) {
    const auto bytes = static_cast<std::uint16_t>(pixel.size() * sizeof(Sample));
    // The description refers to `memory` rather than holding samples of its own, so the vector has
    // to outlive the image, and later changes to the vector are seen through it.
    TIMAGE image = test::describe(memory, width, height, bytes, bitsPerPixel, channels);
    // The pattern runs through the memory without regard to rows, which fits because the rows
    // follow each other without padding.
    for (std::size_t i = 0; i < memory.size(); ++i) {
        memory[i] = pixel[i % pixel.size()];
    }
    return image;
}

TEST(WhiteBalance, GainsBringEveryChannelUpToTheBrightest) {
    std::vector<Byte> memory;
    const TIMAGE image = filled<Byte>(memory, 6, 4, {50, 100, 200, 7}, 32, 4);
    double r = 0, g = 0, b = 0;
    // Red is brightest at 200, so green gets 200 / 100 = 2 and blue 200 / 50 = 4. The fourth byte,
    // 7, is not measured.
    measureWhiteBalanceGains(image, 1, 1, 4, 2, &r, &g, &b);
    EXPECT_EQ(r, 1.0);
    EXPECT_EQ(g, 2.0);
    EXPECT_EQ(b, 4.0);
    std::int32_t offsets[3] = {};
    measureWhiteBalanceOffsets(image, 0, 0, 6, 4, &offsets[0], &offsets[1], &offsets[2]);
    // The overall mean is 350 / 3, cut to 116: red 200 - 116 = 84, green -16, blue -66.
    EXPECT_EQ((std::vector<std::int32_t>(offsets, offsets + 3)), (std::vector<std::int32_t>{84, -16, -66}));
    std::vector<Byte> grey;
    measureWhiteBalanceGains(filled<Byte>(grey, 3, 3, {90, 90, 90}, 24, 3), 0, 0, 3, 3, &r, &g, &b);
    EXPECT_EQ(r + g + b, 3.0);
}

TEST(WhiteBalance, MeansOfEveryLayout) {
    std::uint32_t m[3] = {};
    std::vector<std::uint16_t> deep;
    EXPECT_TRUE(sumChannelsInAoi(filled<std::uint16_t>(deep, 3, 2, {1000, 2000, 3000}, 36, 3), 0, 0, 3, 2, &m[0], &m[1],
                                 &m[2]));
    EXPECT_EQ((std::vector<std::uint32_t>(m, m + 3)), (std::vector<std::uint32_t>{3000, 2000, 1000}));
    std::vector<std::uint32_t> words;
    // Sixteen bits with three channels are read as 5, 6 and 5 bits from blue up to red, and each
    // is scaled to 8 bits: red 7 x 8 = 56, green 5 x 4 = 20, blue 3 x 8 = 24.
    sumChannelsInAoi(filled<std::uint32_t>(words, 2, 2, {3U | 5U << 5 | 7U << 11}, 16, 3), 0, 0, 2, 2, &m[0], &m[1],
                     &m[2]);
    EXPECT_EQ((std::vector<std::uint32_t>(m, m + 3)), (std::vector<std::uint32_t>{56, 20, 24}));
    // Means truncate.
    std::vector<Byte> two = {0, 0, 1, 0, 0, 2};
    TIMAGE pair = test::describe(two, 2, 1, 3, 24, 3);
    // The reds are 1 and 2, whose mean of 1.5 becomes 1. A null pointer marks a mean that is not
    // wanted.
    sumChannelsInAoi(pair, 0, 0, 2, 1, &m[0], nullptr, nullptr);
    EXPECT_EQ(m[0], 1U);
    std::vector<Byte> odd;
    double r = 0, g = 0, b = 0;
    // Thirty-two bits with only three channels is not measured. The means 10, 20 and 30 would give
    // gains of 3, 1.5 and 1, but the sum of 3 shows unit gains.
    measureWhiteBalanceGains(filled<Byte>(odd, 2, 2, {10, 20, 30, 40}, 32, 3), 0, 0, 2, 2, &r, &g, &b);
    EXPECT_EQ(r + g + b, 3.0);
}

TEST(WhiteBalance, TheAreaIsClippedAndAnEmptyOneGivesUnitGains) {
    std::vector<Byte> memory;
    const TIMAGE image = filled<Byte>(memory, 4, 4, {10, 20, 40}, 24, 3);
    std::uint32_t red = 0;
    // Only the 2 x 2 corner from (2, 2) is left of the 100 x 100 area.
    EXPECT_TRUE(sumChannelsInAoi(image, 2, 2, 100, 100, &red, nullptr, nullptr));
    EXPECT_EQ(red, 40U);
    // An area without width, one without height, and one that starts right of the image.
    for (const auto& [x, y, w, h] : {std::array<std::uint32_t, 4>{0, 0, 0, 4}, {1, 1, 3, 0}, {9, 0, 2, 2}}) {
        EXPECT_FALSE(sumChannelsInAoi(image, x, y, w, h, &red, nullptr, nullptr));
        double r = 0, g = 0, b = 0;
        measureWhiteBalanceGains(image, x, y, w, h, &r, &g, &b);
        EXPECT_EQ((std::vector<double>{r, g, b}), (std::vector<double>{1, 1, 1}));
    }
    // A black channel counts as a mean of 1.
    std::vector<Byte> black;
    double r = 0, g = 0, b = 0;
    // Blue is 0 throughout; counted as 1, it gets the gain 100 / 1 instead of a division by zero.
    measureWhiteBalanceGains(filled<Byte>(black, 2, 2, {0, 100, 50}, 24, 3), 0, 0, 2, 2, &r, &g, &b);
    EXPECT_EQ(b, 100.0);
}

TEST(WhiteBalance, PlanesAreMeasuredEachOnItsOwn) {
    std::vector<std::uint16_t> a, b, c;
    const TIMAGE first = filled<std::uint16_t>(a, 3, 2, {400}, 16, 1);
    TIMAGE second = filled<std::uint16_t>(b, 3, 2, {200}, 16, 1);
    const TIMAGE third = filled<std::uint16_t>(c, 3, 2, {100}, 16, 1);
    double gains[3] = {};
    EXPECT_TRUE(measureWhiteBalanceGainsPlanar(first, second, third, 0, 0, 3, 2, &gains[0], &gains[1], &gains[2]));
    EXPECT_EQ((std::vector<double>(gains, gains + 3)), (std::vector<double>{1, 2, 4}));
    std::int32_t offsets[3] = {};
    // The three means average 700 / 3, cut to 233: 400 - 233 = 167, 200 - 233 = -33, 100 - 233 =
    // -133.
    measureWhiteBalanceOffsetsPlanar(first, second, third, 0, 0, 3, 2, &offsets[0], &offsets[1], &offsets[2]);
    EXPECT_EQ((std::vector<std::int32_t>(offsets, offsets + 3)), (std::vector<std::int32_t>{167, -33, -133}));
    std::uint32_t means[3] = {};
    // The 8 bit routine looks at the first byte alone, the low one of 400, which is 144.
    sumPlanesInAoi8(first, second, third, 0, 0, 1, 1, &means[0], &means[1], &means[2]);
    EXPECT_EQ(means[0], 400U % 256);
}

// The mean of the samples inside the area, whatever lies outside it: {value, its neighbour inside, outside}.
template <class Sample>
void expectPlaneMeans(Sample value, Sample inside, Sample outside, std::uint32_t expected) {
    SCOPED_TRACE(sizeof(Sample));
    constexpr std::uint32_t kWidth = 4;
    std::vector<Sample> a, b, c;
    const auto bits = static_cast<std::uint16_t>(8 * sizeof(Sample));
    TIMAGE first = filled<Sample>(a, kWidth, 3, {value}, bits, 1);
    const TIMAGE second = filled<Sample>(b, kWidth, 3, {value}, bits, 1);
    const TIMAGE third = filled<Sample>(c, kWidth, 3, {7}, bits, 1);
    // The area below covers columns 1 to 3 of rows 1 and 2. The two outside values lie above and
    // to the left of it, and the inside one sits in its last corner, so an area off by one row or
    // column changes a mean.
    a[0] = outside;               // (0, 0)
    a[2 * kWidth + 3] = inside;   // (3, 2)
    b[1 * kWidth + 0] = outside;  // (0, 1)
    std::uint32_t means[3] = {};
    // Both routines have the same signature, so one pointer serves either sample size.
    const auto sum = sizeof(Sample) == 2 ? &sumPlanesInAoi16 : &sumPlanesInAoi32;
    EXPECT_TRUE(sum(first, second, third, 1, 1, 3, 2, &means[0], &means[1], &means[2]));
    EXPECT_EQ((std::vector<std::uint32_t>(means, means + 3)), (std::vector<std::uint32_t>{expected, value, 7}));
    // The means that are not wanted are not written.
    std::uint32_t only = 0;
    EXPECT_TRUE(sum(first, second, third, 1, 1, 3, 2, nullptr, &only, nullptr));
    EXPECT_EQ(only, value);
}

TEST(WhiteBalance, WidePlanesAreAveragedOverTheArea) {
    // Five samples of 1000 and one of 1006 give 1001; five of 100000 and one of 100006 give 100001.
    expectPlaneMeans<std::uint16_t>(1000, 1006, 60000, 1001);
    // The outside value is close to the top of 32 bits, so a single stray sample would move the
    // mean far off.
    expectPlaneMeans<std::uint32_t>(100000, 100006, 4000000000U, 100001);
}

}  // namespace
}  // namespace ox
