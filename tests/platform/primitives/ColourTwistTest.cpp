#include "platform/primitives/ColourTwist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ox::prim {
namespace {

TEST(ColourTwist, RoundsAndSaturatesEachSample) {
    // Sample 0 := 0.5 s0 + 0.25, sample 1 := s1 - 300, sample 2 := 2 s2.
    const TwistMatrix matrix = {{{0.5f, 0, 0, 0.25f}, {0, 1, 0, -300}, {0, 0, 2, 0}}};
    std::uint16_t pixels[6] = {3, 1000, 40000, 2, 200, 7};
    ASSERT_EQ((colourTwist<std::uint16_t, 3>({pixels, 12, 2, 1}, matrix)), Status::Ok);
    // 1.75 and 1.25 round to nearest; 200 - 300 and 2 x 40000 saturate.
    EXPECT_EQ((std::vector<std::uint16_t>(pixels, pixels + 6)), (std::vector<std::uint16_t>{2, 700, 65535, 1, 0, 14}));
}

TEST(ColourTwist, ANumberThatIsNoneGivesZero) {
    const float none = std::numeric_limits<float>::quiet_NaN();
    const TwistMatrix matrix = {{{none, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    std::uint8_t pixel[4] = {9, 8, 7, 6};
    ASSERT_EQ((colourTwist<std::uint8_t, 4>({pixel, 4, 1, 1}, matrix)), Status::Ok);
    EXPECT_EQ((std::vector<std::uint8_t>(pixel, pixel + 4)), (std::vector<std::uint8_t>{0, 8, 7, 6}));
    EXPECT_EQ((colourTwist<std::uint8_t, 3>({nullptr, 3, 1, 1}, matrix)), Status::NullPointer);
}

}  // namespace
}  // namespace ox::prim
