/*
 * Checks shift, which moves samples left for positive bits and right for negative ones while
 * converting between sample types. expectShift computes each sample with plain unsigned arithmetic
 * and compares over the shared shapes; the tests choose type pairs and shift counts, including
 * counts beyond the width of the types.
 */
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
        // The limit comes from the wider of the two types: 16 for byte to word, 32 for word to 32
        // bits.
        constexpr int kWidth = 8 * static_cast<int>(std::max(sizeof(From), sizeof(To)));
        src.forEachPixel([&](int x, int y) {
            const unsigned sample = src.at(x, y);
            // Has to come first: shifting by 32 or more is undefined in C++, and so is negating
            // the smallest int.
            if (bits >= kWidth || bits <= -kWidth) {
                expected.at(x, y) = 0;
            } else {
                // A left shift drops the high bits: 2000 << 6 is 128000, stored in 16 bits as
                // 62464. A right shift saturates: 1200 >> 2 is 300, stored in a byte as 255. Zero
                // bits take the second way.
                expected.at(x, y) = static_cast<To>(
                    bits > 0 ? sample << bits : std::min<unsigned>(sample >> -bits, std::numeric_limits<To>::max()));
            }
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

TEST(Depth, AShiftAsWideAsTheTypeLeavesNothing) {
    test::forEachInstructionSet([] {
        for (const int bits : {16, 17, 40, -16, -40, std::numeric_limits<int>::min()}) {
            expectShift<std::uint8_t, std::uint16_t>(bits);
            expectShift<std::uint16_t, std::uint8_t>(bits);
            expectShift<std::uint16_t, std::uint16_t>(bits);
        }
        // 31 is the largest count that still leaves something in 32 bits: the lowest bit moves to
        // the highest.
        for (const int bits : {31, 32, 48, -32, -48, std::numeric_limits<int>::max()}) {
            expectShift<std::uint16_t, std::uint32_t>(bits);
        }
    });
}

}  // namespace
}  // namespace ox::prim
