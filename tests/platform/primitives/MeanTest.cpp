/*
 * Compares mean() with a double sum divided by the pixel count, for 8-bit and 16-bit samples on
 * each instruction set. Long white rows then strain the lane sums, and the last test pins the
 * order in which a view's faults are reported.
 */
#include "platform/primitives/Mean.h"

#include "tests/support/InstructionSets.h"
#include "tests/support/Pixels.h"

namespace ox::prim {
namespace {

template <class Sample>
void expectPlainMean() {
    for (const test::Shape shape : test::kShapes) {
        const test::Pixels<Sample> image(shape);
        double sum = 0;
        image.forEachPixel([&](int x, int y) { sum += image.at(x, y); });
        double result = 0;
        ASSERT_EQ(mean(image.source(), result), Status::Ok);
        // Whole samples add up exactly in a double at these sizes, so both sides are one division
        // of the same numbers and may be compared without a tolerance.
        EXPECT_EQ(result, sum / (shape.width * shape.height)) << shape.width;
    }
}

TEST(Mean, IsTheSumOverThePixelCount) {
    test::forEachInstructionSet([] {
        expectPlainMean<std::uint8_t>();
        expectPlainMean<std::uint16_t>();
    });
}

// A run of 2^16 white samples sums to almost 2^32, past the signed range that some instruction sets add lanes in.
TEST(Mean, ALongWhiteRowDoesNotOverflow) {
    const std::vector<std::uint16_t> white(400'000, 0xFFFF);
    test::forEachInstructionSet([&] {
        for (const test::Shape shape : {test::Shape{200'000, 1}, test::Shape{65'536, 1}, test::Shape{65'553, 6}}) {
            double result = 0;
            // The pitch counts bytes, hence twice the width for 16-bit samples.
            ASSERT_EQ(mean({white.data(), 2 * shape.width, shape.width, shape.height}, result), Status::Ok);
            EXPECT_EQ(result, 65535.0) << shape.width << " x " << shape.height;
        }
    });
}

TEST(Status, PointersAreCheckedBeforeSizesAndSizesBeforePitches) {
    using View = ImageView<const std::uint8_t>;
    const std::uint8_t pixels[4] = {};
    const View good{pixels, 2, 2, 2};
    double result = 0;
    EXPECT_EQ(code(mean(View{nullptr, 0, 0, 0}, result)), -8);
    // Height and pitch are both 0 here, and the size is what gets reported.
    EXPECT_EQ(code(mean(View{pixels, 0, 2, 0}, result)), -6);
    EXPECT_EQ(code(mean(View{pixels, 0, 2, 2}, result)), -14);
    // The second view's null pointer outranks the first view's zero size.
    EXPECT_EQ(validate(View{pixels, 0, 0, 2}, View{nullptr, 2, 2, 2}), Status::NullPointer);
    EXPECT_EQ(validate(good, View{pixels, 0, 1, 2}), Status::BadSize);
    EXPECT_EQ(validate(good, good), Status::Ok);
}

}  // namespace
}  // namespace ox::prim
