#include "platform/primitives/Rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "tests/support/InstructionSets.h"
#include "tests/support/Pixels.h"

namespace ox::prim {
namespace {

using Byte = std::uint8_t;
using Word = std::uint16_t;

// How near the exact source point may come to the edge between two source pixels before either of them may be taken.
constexpr double kNearEdge = 1.0 / (1 << 20);

// Samples between the destination's rows.
constexpr int kPadding = 2;

struct Turn {
    int width, height;  // of the source; the destination is as large as the turned corners' box
    double angle;
    double xShift = 0.0, yShift = 0.0;  // added to those that put the box at the destination's origin
};

// The source point under the centre of destination pixel (u, v), the plain way: the turn of the header undone.
struct SourcePoint {
    double x, y;
};

SourcePoint sourcePoint(int u, int v, double angle, double xShift, double yShift) {
    const double a = angle * std::numbers::pi / 180.0;
    const double dx = u + 0.5 - xShift;
    const double dy = v + 0.5 - yShift;
    return {dx * std::cos(a) - dy * std::sin(a), dx * std::sin(a) + dy * std::cos(a)};
}

// The source pixels whose edges lie within kNearEdge of `coordinate`, and that exist.
std::vector<int> candidates(double coordinate, int size) {
    std::vector<int> found;
    for (const double near : {coordinate - kNearEdge, coordinate + kNearEdge}) {
        const auto index = static_cast<int>(std::floor(near));
        if (index >= 0 && index < size && (found.empty() || found.back() != index)) {
            found.push_back(index);
        }
    }
    return found;
}

// Every destination pixel whose centre falls outside the source is 0, exactly as the formula decides it; every other
// one is the source pixel under its centre, or a neighbour across an edge that the point lies within kNearEdge of.
// The samples of `pixels` that lie between its rows.
template <class Sample, int Channels>
std::vector<Sample> paddingOf(const test::Pixels<Sample, Channels>& pixels, int width) {
    std::vector<Sample> padding;
    const std::vector<Sample>& all = pixels.samples();
    const std::size_t row = static_cast<std::size_t>(width) * Channels;
    const std::size_t step = row + kPadding;
    for (std::size_t start = row; start < all.size(); start += step) {
        padding.insert(padding.end(), all.begin() + static_cast<std::ptrdiff_t>(start),
                       all.begin() + static_cast<std::ptrdiff_t>(start + kPadding));
    }
    return padding;
}

// Every destination pixel whose centre falls outside the source is 0, exactly as the formula decides it; every other
// one is the source pixel under its centre, or a neighbour across an edge that the point lies within kNearEdge of.
// Every instruction set gives the same bytes and leaves the padding between the rows alone.
template <class Sample, int Channels>
void expectThePlainFormula(const Turn& turn) {
    SCOPED_TRACE(testing::Message() << turn.width << " x " << turn.height << " turned by " << turn.angle);
    const Bounds box = rotatedBounds(turn.width, turn.height, turn.angle);
    const bool finite = std::isfinite(box.xMin + box.xMax + box.yMin + box.yMax);
    // A tiny turned image may have a box without a whole pixel in it: then one row or column of it is looked at.
    const int width = finite ? std::max(1, std::abs(int(box.xMin)) + std::abs(int(box.xMax))) : turn.width;
    const int height = finite ? std::max(1, std::abs(int(box.yMin)) + std::abs(int(box.yMax))) : turn.height;
    const double xShift = turn.xShift - (finite ? box.xMin : 0.0);
    const double yShift = turn.yShift - (finite ? box.yMin : 0.0);
    const test::Pixels<Sample, Channels> source({turn.width, turn.height, 3});
    const test::Pixels<Sample, Channels> before({width, height, kPadding});
    std::vector<Sample> first;
    test::forEachInstructionSet([&] {
        test::Pixels<Sample, Channels> turned = before;
        ASSERT_EQ((rotate<Sample, Channels>(source.source(), turned.view(), turn.angle, xShift, yShift)), Status::Ok);
        EXPECT_EQ(paddingOf(turned, width), paddingOf(before, width));
        if (!first.empty()) {
            EXPECT_EQ(turned.samples(), first);
            return;
        }
        first = turned.samples();
        int mismatches = 0;
        turned.forEachPixel([&](int u, int v) {
            const SourcePoint p = sourcePoint(u, v, turn.angle, xShift, yShift);
            bool matches = false;
            if (p.x >= 0.0 && p.x < turn.width && p.y >= 0.0 && p.y < turn.height) {
                for (const int y : candidates(p.y, turn.height)) {
                    for (const int x : candidates(p.x, turn.width)) {
                        bool all = true;
                        for (int c = 0; c < Channels; ++c) {
                            all = all && turned.at(u, v, c) == source.at(x, y, c);
                        }
                        matches = matches || all;
                    }
                }
            } else {
                matches = true;
                for (int c = 0; c < Channels; ++c) {
                    matches = matches && turned.at(u, v, c) == 0;
                }
            }
            if (!matches && ++mismatches <= 5) {
                ADD_FAILURE() << "at " << u << "," << v << " from " << p.x << "," << p.y;
            }
        });
        EXPECT_EQ(mismatches, 0);
    });
}

TEST(Rotate, TakesThePixelUnderEachCentre) {
    // The angles come from every quadrant, past a full turn and below zero; a tiny one keeps a row along the edge of
    // the source for its whole length, one row of another ends on the top edge within 1e-8 of a pixel, and long rows
    // take many steps.
    const Turn turns[] = {{40, 30, 30.0},  {83, 7, 137.0},    {16, 21, -60.5},
                          {64, 5, 200.0},  {9, 13, 765.0},    {2, 3, 291.0},
                          {1, 1, 45.0},    {50, 40, 1e-7},    {200, 3, -8e-9, 0.0, 0.5 - 1e-8},
                          {31, 17, 89.99}, {31, 17, 359.999}, {2000, 4, 0.37},
                          {3, 1500, 89.5}};
    for (const Turn& turn : turns) {
        expectThePlainFormula<Byte, 1>(turn);
    }
    expectThePlainFormula<Byte, 3>({37, 23, 30.0});
    expectThePlainFormula<Byte, 4>({23, 37, -150.0});
    expectThePlainFormula<Word, 1>({29, 19, 75.0});
    expectThePlainFormula<Word, 3>({19, 29, 250.0});
    expectThePlainFormula<Word, 4>({11, 12, 10.0});
}

TEST(Rotate, OffTheSourceEverythingIsBlack) {
    const Turn turns[] = {{20, 10, std::numeric_limits<double>::quiet_NaN()},
                          {20, 10, std::numeric_limits<double>::infinity()},
                          {20, 10, 30.0, 1e6, 0.0},
                          {20, 10, 30.0, 0.0, -std::numeric_limits<double>::infinity()}};
    for (const Turn& turn : turns) {
        expectThePlainFormula<Byte, 1>(turn);
    }
}

TEST(Rotate, AUniformPictureStaysUniformUpToItsEdges) {
    constexpr int kWidth = 61;
    constexpr int kHeight = 47;
    std::vector<Word> grey(kWidth * kHeight, 3000);
    const ImageView<const Word> source{grey.data(), kWidth * 2, kWidth, kHeight};
    for (const double angle : {30.0, 100.0, -17.25}) {
        SCOPED_TRACE(angle);
        const Bounds box = rotatedBounds(kWidth, kHeight, angle);
        const int width = std::abs(int(box.xMin)) + std::abs(int(box.xMax));
        const int height = std::abs(int(box.yMin)) + std::abs(int(box.yMax));
        test::forEachInstructionSet([&] {
            std::vector<Word> turned(static_cast<std::size_t>(width) * height, 1);
            ASSERT_EQ((rotate<Word, 1>(source, {turned.data(), width * 2, width, height}, angle, -box.xMin, -box.yMin)),
                      Status::Ok);
            int grey = 0;
            for (int v = 0; v < height; ++v) {
                for (int u = 0; u < width; ++u) {
                    const SourcePoint p = sourcePoint(u, v, angle, -box.xMin, -box.yMin);
                    const bool inside = p.x >= 0.0 && p.x < kWidth && p.y >= 0.0 && p.y < kHeight;
                    const Word sample = turned[static_cast<std::size_t>(v * width + u)];
                    ASSERT_EQ(sample, inside ? 3000 : 0) << u << "," << v;
                    grey += inside ? 1 : 0;
                }
            }
            // The turned picture covers as many pixels as the source has, give or take its outline.
            EXPECT_NEAR(grey, kWidth * kHeight, 2 * (kWidth + kHeight));
        });
    }
}

TEST(Rotate, QuarterTurnsMoveEveryPixelExactly) {
    struct Case {
        double angle;
        // The source pixel that destination pixel (u, v) takes, in a source of w x h pixels.
        int (*x)(int u, int v, int w, int h);
        int (*y)(int u, int v, int w, int h);
    };
    const Case cases[] = {
        {90.0, [](int, int v, int w, int) { return w - 1 - v; }, [](int u, int, int, int) { return u; }},
        {450.0, [](int, int v, int w, int) { return w - 1 - v; }, [](int u, int, int, int) { return u; }},
        {180.0, [](int u, int, int w, int) { return w - 1 - u; }, [](int, int v, int, int h) { return h - 1 - v; }},
        {270.0, [](int, int v, int, int) { return v; }, [](int u, int, int, int h) { return h - 1 - u; }},
        {-90.0, [](int, int v, int, int) { return v; }, [](int u, int, int, int h) { return h - 1 - u; }},
        {-360.0, [](int u, int, int, int) { return u; }, [](int, int v, int, int) { return v; }},
    };
    constexpr int kWidth = 83;
    constexpr int kHeight = 5;
    const test::Pixels<Byte, 3> source({kWidth, kHeight, 5});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const Bounds box = rotatedBounds(kWidth, kHeight, c.angle);
        const bool upright = std::fmod(std::abs(c.angle), 180.0) == 0.0;
        const int width = upright ? kWidth : kHeight;
        const int height = upright ? kHeight : kWidth;
        ASSERT_EQ(std::abs(int(box.xMin)) + std::abs(int(box.xMax)), width);
        ASSERT_EQ(std::abs(int(box.yMin)) + std::abs(int(box.yMax)), height);
        test::forEachInstructionSet([&] {
            test::Pixels<Byte, 3> turned({width, height, 1});
            test::Pixels<Byte, 3> expected = turned;
            expected.forEachPixel([&](int u, int v) {
                for (int channel = 0; channel < 3; ++channel) {
                    expected.at(u, v, channel) =
                        source.at(c.x(u, v, kWidth, kHeight), c.y(u, v, kWidth, kHeight), channel);
                }
            });
            ASSERT_EQ((rotate<Byte, 3>(source.source(), turned.view(), c.angle, -box.xMin, -box.yMin)), Status::Ok);
            EXPECT_EQ(turned.samples(), expected.samples());
        });
    }
}

}  // namespace
}  // namespace ox::prim
