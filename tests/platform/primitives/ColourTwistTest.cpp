/*
 * Checks colourTwist, which multiplies three samples by a matrix with offsets and works in place,
 * on packed pixels and on separate planes. plainTwist computes each expected sample with ordinary
 * float arithmetic, and the results must match it exactly. Since the call overwrites its input,
 * the expectations have to be complete before it is made. Two small tests with values that can be
 * checked by hand cover rounding, saturation, NaN and a null pointer.
 */
#include "platform/primitives/ColourTwist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/InstructionSets.h"
#include "tests/support/Pixels.h"

namespace ox::prim {
namespace {

using Byte = std::uint8_t;
using Word = std::uint16_t;

// The formula of the header, one sample at a time: products added from the left in single precision, then
// floor(sum + 0.5) limited to the sample's range.
template <class Sample>
Sample plainTwist(const TwistMatrix& m, int i, float s0, float s1, float s2) {
    // The order of the additions is part of the expected result: float sums depend on it, and a
    // different grouping could tip a value near a half to the other side.
    const float sum = m[i][0] * s0 + m[i][1] * s1 + m[i][2] * s2 + m[i][3];
    const float rounded = std::floor(sum + 0.5f);
    // std::clamp would pass a NaN through, and converting that to an integer is undefined.
    // Limiting before the cast avoids the same problem for sums out of range.
    if (std::isnan(rounded)) {
        return 0;
    }
    return static_cast<Sample>(std::clamp(rounded, 0.0f, float{std::numeric_limits<Sample>::max()}));
}

// In the last matrix the first row gives NaN, the second copies its sample, and the third jumps
// from end to end: s2 = 1 gives 1e30 - 1e30 = 0, while s2 = 2 gives 1e30 and saturates.
const TwistMatrix kMatrices[] = {
    // A colour correction with an offset, whose sums fall on and near halves.
    {{{0.9f, 0.08f, 0.02f, 2.0f}, {0.05f, 0.9f, 0.05f, -1.0f}, {0.02f, 0.1f, 0.88f, 0.5f}}},
    // Gains that saturate both ways, and an exact half.
    {{{1.7f, -0.3f, 0.1f, -20.0f}, {-1.0f, 2.5f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.5f, 0.25f}}},
    {{{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1e30f, -1e30f}}},
};

template <class Sample, int Channels>
void expectPlainTwist(test::Shape shape, const TwistMatrix& matrix) {
    SCOPED_TRACE(testing::Message() << Channels << " x " << sizeof(Sample) << " bytes, " << shape.width << " x "
                                    << shape.height);
    test::Pixels<Sample, Channels> actual(shape);
    test::Pixels<Sample, Channels> expected = actual;
    actual.forEachPixel([&](int x, int y) {
        for (int i = 0; i < 3; ++i) {
            // The three inputs are read from the image that is still unchanged. A fourth channel
            // is left as copied, so the call must not alter it.
            expected.at(x, y, i) =
                plainTwist<Sample>(matrix, i, actual.at(x, y, 0), actual.at(x, y, 1), actual.at(x, y, 2));
        }
    });
    ASSERT_EQ((colourTwist<Sample, Channels>(actual.view(), matrix)), Status::Ok);
    EXPECT_EQ(actual.samples(), expected.samples());
}

TEST(ColourTwist, EveryInstructionSetGivesThePlainFormulasBytes) {
    test::forEachInstructionSet([] {
        for (const test::Shape shape : test::kShapes) {
            for (const TwistMatrix& matrix : kMatrices) {
                expectPlainTwist<Byte, 3>(shape, matrix);
                expectPlainTwist<Byte, 4>(shape, matrix);
                expectPlainTwist<Word, 3>(shape, matrix);
                // Three planes, each with its own padding.
                test::Pixels<Byte> planes[3] = {test::Pixels<Byte>(shape), test::Pixels<Byte>(shape),
                                                test::Pixels<Byte>(shape)};
                test::Pixels<Byte> expected[3] = {planes[0], planes[1], planes[2]};
                planes[0].forEachPixel([&](int x, int y) {
                    for (int i = 0; i < 3; ++i) {
                        expected[i].at(x, y) =
                            plainTwist<Byte>(matrix, i, planes[0].at(x, y), planes[1].at(x, y), planes[2].at(x, y));
                    }
                });
                // The planar form also overwrites its sources, and each result depends on all
                // three planes, so a pixel's samples must be read before any of them is stored.
                ASSERT_EQ(colourTwist({planes[0].view(), planes[1].view(), planes[2].view()}, matrix), Status::Ok);
                for (int i = 0; i < 3; ++i) {
                    EXPECT_EQ(planes[i].samples(), expected[i].samples()) << "plane " << i;
                }
            }
        }
    });
}

TEST(ColourTwist, RoundsAndSaturatesEachSample) {
    // Sample 0 := 0.5 s0 + 0.25, sample 1 := s1 - 300, sample 2 := 2 s2.
    const TwistMatrix matrix = {{{0.5f, 0, 0, 0.25f}, {0, 1, 0, -300}, {0, 0, 2, 0}}};
    std::uint16_t pixels[6] = {3, 1000, 40000, 2, 200, 7};
    // The pitch of 12 bytes is two pixels of three 16-bit samples.
    ASSERT_EQ((colourTwist<std::uint16_t, 3>({pixels, 12, 2, 1}, matrix)), Status::Ok);
    // 1.75 and 1.25 round to nearest; 200 - 300 and 2 x 40000 saturate.
    EXPECT_EQ((std::vector<std::uint16_t>(pixels, pixels + 6)), (std::vector<std::uint16_t>{2, 700, 65535, 1, 0, 14}));
}

TEST(ColourTwist, ANumberThatIsNoneGivesZero) {
    const float none = std::numeric_limits<float>::quiet_NaN();
    const TwistMatrix matrix = {{{none, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    std::uint8_t pixel[4] = {9, 8, 7, 6};
    ASSERT_EQ((colourTwist<std::uint8_t, 4>({pixel, 4, 1, 1}, matrix)), Status::Ok);
    // Only the row with the NaN gives 0; the other rows copy 8 and 7, and the fourth sample stays
    // 6.
    EXPECT_EQ((std::vector<std::uint8_t>(pixel, pixel + 4)), (std::vector<std::uint8_t>{0, 8, 7, 6}));
    EXPECT_EQ((colourTwist<std::uint8_t, 3>({nullptr, 3, 1, 1}, matrix)), Status::NullPointer);
}

}  // namespace
}  // namespace ox::prim
