#include "platform/primitives/Depth.h"

#include <algorithm>

#include "tests/support/InstructionSets.h"
#include "tests/support/Pixels.h"

namespace ox::prim {
namespace {

template <class From, class To>
void expectShift(int bits, unsigned maximum = std::numeric_limits<From>::max()) {
    for (const test::Shape shape : test::kShapes) {
        const test::Pixels<From> src(shape, maximum);
        test::Pixels<To> actual(shape);
        test::Pixels<To> expected = actual;
        src.forEachPixel([&](int x, int y) {
            const unsigned sample = src.at(x, y);
            expected.at(x, y) = static_cast<To>(
                bits > 0 ? sample << bits : std::min<unsigned>(sample >> -bits, std::numeric_limits<To>::max()));
        });
        ASSERT_EQ(shift(src.source(), actual.view(), bits), Status::Ok);
        EXPECT_EQ(actual.samples(), expected.samples()) << "shift " << bits << ", width " << shape.width;
    }
}

TEST(Depth, LeftShiftsLoseBitsAndNarrowingSaturates) {
    test::forEachInstructionSet([] {
        expectShift<std::uint8_t, std::uint16_t>(4);
        expectShift<std::uint16_t, std::uint8_t>(0);
        expectShift<std::uint16_t, std::uint8_t>(-2, 1200);
        expectShift<std::uint16_t, std::uint8_t>(-8);
        expectShift<std::uint16_t, std::uint16_t>(6);
        expectShift<std::uint16_t, std::uint16_t>(-6);
        expectShift<std::uint16_t, std::uint32_t>(16);
    });
}

}  // namespace
}  // namespace ox::prim
