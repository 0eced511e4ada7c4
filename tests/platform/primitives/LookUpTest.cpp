/*
 * Checks lookUp, which maps samples in place through tables of levels and values, with a table for
 * each mapped channel. Full tables with a level for each byte value are compared with cv::LUT and
 * with direct indexing; short tables with few levels show what happens between, at and outside the
 * levels. Since the image is overwritten, its original content or the expected result has to be
 * saved before the call.
 */
#include "platform/primitives/LookUp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <opencv2/core.hpp>

#include "tests/support/InstructionSets.h"
#include "tests/support/Pixels.h"

namespace ox::prim {
namespace {

using Byte = std::uint8_t;
using Word = std::uint16_t;

TEST(LookUp, IdentityLevelsMapEveryValueDirectly) {
    std::vector<std::int32_t> levels(256), values(256);
    for (int i = 0; i < 256; ++i) {
        // Each level equals its index, so a sample s selects values[s] directly, here the inverted
        // 255 - s.
        levels[i] = i;
        values[i] = 255 - i;
    }
    test::Pixels<Byte> image({97, 5, 3});
    // The matrix is only a header over the image, and lookUp works in place, so clone() is needed
    // to keep the original for the reference.
    const cv::Mat before = cv::Mat(5, 97, CV_8U, image.view().data, image.view().pitch).clone();
    cv::Mat table(1, 256, CV_8U), reference;
    for (int i = 0; i < 256; ++i) {
        table.at<Byte>(i) = static_cast<Byte>(values[i]);
    }
    cv::LUT(before, table, reference);
    ASSERT_EQ(
        (lookUp<Byte, 1>(image.view(), {LevelTable{values.data(), levels.data(), 256}}, Interpolation::Threshold)),
        Status::Ok);
    EXPECT_EQ(cv::norm(cv::Mat(5, 97, CV_8U, image.view().data, image.view().pitch), reference, cv::NORM_INF), 0);
}

TEST(LookUp, EveryInstructionSetMapsEachByteThroughItsChannelsTable) {
    std::vector<std::int32_t> levels(256);
    std::array<std::vector<std::int32_t>, 3> values;
    std::mt19937 random(7);
    for (int i = 0; i < 256; ++i) {
        levels[i] = i;
        for (std::vector<std::int32_t>& table : values) {
            // The values run from -60 to 339. The fixed seed gives the same tables on each run.
            table.push_back(static_cast<std::int32_t>(random() % 400) - 60);  // some beyond either limit
        }
    }
    const auto mapped = [&](int channel, Byte sample) {
        // Values outside a byte are expected to saturate, not wrap: -60 becomes 0 and 339 becomes
        // 255.
        return static_cast<Byte>(std::clamp(values[channel][sample], 0, 255));
    };
    const auto table = [&](int channel) { return LevelTable{values[channel].data(), levels.data(), 256}; };
    test::forEachInstructionSet([&] {
        std::vector<test::Shape> shapes(std::begin(test::kShapes), std::end(test::kShapes));
        shapes.insert(shapes.end(), {{33, 2, 1}, {100, 3, 7}});
        for (const test::Shape shape : shapes) {
            SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height);
            test::Pixels<Byte> grey(shape);
            test::Pixels<Byte> expected = grey;
            grey.forEachPixel([&](int x, int y) { expected.at(x, y) = mapped(0, grey.at(x, y)); });
            ASSERT_EQ((lookUp<Byte, 1>(grey.view(), {table(0)}, Interpolation::Threshold)), Status::Ok);
            EXPECT_EQ(grey.samples(), expected.samples());

            test::Pixels<Byte, 4> colour(shape);
            test::Pixels<Byte, 4> plain = colour;
            colour.forEachPixel([&](int x, int y) {
                for (int c = 0; c < 3; ++c) {
                    // Each of the first three channels goes through a table of its own, so
                    // mixed-up tables show. The fourth is not mapped and must stay as copied.
                    plain.at(x, y, c) = mapped(c, colour.at(x, y, c));
                }
            });
            ASSERT_EQ((lookUp<Byte, 4, 3>(colour.view(), {table(0), table(1), table(2)}, Interpolation::Threshold)),
                      Status::Ok);
            EXPECT_EQ(colour.samples(), plain.samples());
        }
    });
}

TEST(LookUp, InterpolatesBetweenLevels) {
    const std::int32_t levels[] = {10, 20, 30, 40}, values[] = {100, 200, 0, 50};
    const LevelTable table{values, levels, 4};
    struct Case {
        Interpolation interpolation;
        Word sample, result;
    };
    // Threshold takes the value of the highest level not above the sample, so 29 gives the 200 of
    // level 20; 9 and 41 lie outside the levels and stay. Linear at 33 goes three tenths of the
    // way from 0 to 50, which is 15. Cubic passes through the values at the levels themselves.
    const Case cases[] = {
        {Interpolation::Threshold, 9, 9},   {Interpolation::Threshold, 10, 100}, {Interpolation::Threshold, 29, 200},
        {Interpolation::Threshold, 40, 50}, {Interpolation::Threshold, 41, 41},  {Interpolation::Linear, 15, 150},
        {Interpolation::Linear, 25, 100},   {Interpolation::Linear, 33, 15},     {Interpolation::Cubic, 20, 200},
        {Interpolation::Cubic, 30, 0},      {Interpolation::Cubic, 15, 222},
    };
    for (const Case& one : cases) {
        Word pixel[3] = {one.sample, one.sample, one.sample};
        ASSERT_EQ((lookUp<Word, 3>({pixel, 6, 1, 1}, {table, table, table}, one.interpolation)), Status::Ok);
        // Only the third sample is checked, so the last of the three tables has to have been
        // applied.
        EXPECT_EQ(pixel[2], one.result) << int(one.interpolation) << " at " << one.sample;
    }
    // The cubic through (10, 100), (20, 200), (30, 0) and (40, 50) is 221.875 at 15.
}

TEST(LookUp, LeavesTheFourthChannelAndRefusesBadTables) {
    const std::int32_t levels[] = {0, 255}, values[] = {255, 0}, falling[] = {5, 5};
    const LevelTable invert{values, levels, 2};
    Byte pixels[8] = {0, 10, 255, 7, 1, 2, 3, 4};
    ASSERT_EQ((lookUp<Byte, 4, 3>({pixels, 8, 2, 1}, {invert, invert, invert}, Interpolation::Linear)), Status::Ok);
    // Between the two levels the table gives 255 - s, so 10 becomes 245. The fourth samples, 7 and
    // 4, are unchanged.
    EXPECT_EQ((std::vector<Byte>(pixels, pixels + 8)), (std::vector<Byte>{255, 245, 0, 7, 254, 253, 252, 4}));
    // Levels that do not rise, as 5 and 5, are refused: interpolating between them would divide by
    // zero.
    EXPECT_EQ((lookUp<Byte, 1>({pixels, 8, 2, 1}, {LevelTable{values, falling, 2}}, Interpolation::Linear)),
              Status::BadSize);
    // A single level leaves no interval to interpolate in, so this table is refused too.
    EXPECT_EQ((lookUp<Byte, 1>({pixels, 8, 2, 1}, {LevelTable{values, levels, 1}}, Interpolation::Linear)),
              Status::BadSize);
}

}  // namespace
}  // namespace ox::prim
