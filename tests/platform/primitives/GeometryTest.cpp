/*
 * Checks resizing and rotation where the answer is known without interpolating: views that must be
 * refused, transformations that change nothing, and a half turn. The tests use small images and
 * compare status codes or exact samples.
 */
#include <gtest/gtest.h>

#include "platform/primitives/Resize.h"
#include "platform/primitives/Rotate.h"
#include "tests/support/Pixels.h"

namespace ox::prim {
namespace {

using Byte = std::uint8_t;

TEST(Geometry, RefusesBadViewsInTheUsualOrder) {
    Byte pixel[4] = {};
    const ImageView<Byte> good{pixel, 4, 1, 1};
    struct Case {
        ImageView<Byte> view;
        Status expected;
    };
    const Case cases[] = {{{nullptr, 4, 1, 1}, Status::NullPointer},
                          {{pixel, 4, 0, 1}, Status::BadSize},
                          {{pixel, 0, 1, 1}, Status::BadStep}};
    // Each bad view is tried as source and as destination against a good partner, so a function
    // that checks only one side fails. resizeYuv422 gets it as destination only.
    for (const Case& c : cases) {
        EXPECT_EQ((resize<Byte, 1>(c.view, good, Interpolation::Linear)), c.expected);
        EXPECT_EQ((resize<Byte, 1>(good, c.view, Interpolation::Linear)), c.expected);
        EXPECT_EQ((rotate<Byte, 1>(c.view, good, 10.0, 0.0, 0.0)), c.expected);
        EXPECT_EQ((rotate<Byte, 1>(good, c.view, 10.0, 0.0, 0.0)), c.expected);
        EXPECT_EQ(resizeYuv422(good, c.view, Interpolation::Nearest, true), c.expected);
    }
}

TEST(Geometry, TheSameSizeAndNoAngleKeepEveryPixelAndThePadding) {
    for (const test::Shape shape : test::kShapes) {
        SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height);
        const test::Pixels<Byte, 3> source(shape);
        for (const Interpolation interpolation :
             {Interpolation::Nearest, Interpolation::Linear, Interpolation::Cubic}) {
            test::Pixels<Byte, 3> target = source;
            target.view().data[0] ^= 1;  // so that a copy that does nothing is seen; the padding must stay
            ASSERT_EQ((resize<Byte, 3>(source.source(), target.view(), interpolation)), Status::Ok);
            EXPECT_EQ(target.samples(), source.samples());
        }
        test::Pixels<Byte, 3> turned = source;
        // The changed byte differs from the source, so a rotation by no angle has to write it back
        // to pass.
        turned.view().data[0] ^= 1;
        ASSERT_EQ((rotate<Byte, 3>(source.source(), turned.view(), 0.0, 0.0, 0.0)), Status::Ok);
        EXPECT_EQ(turned.samples(), source.samples());
    }
}

TEST(Geometry, AHalfTurnReversesRowsAndColumns) {
    const test::Pixels<std::uint16_t> source({5, 3, 2});
    test::Pixels<std::uint16_t> turned({5, 3, 2});
    // A half turn about the origin sends (x, y) to (-x, -y), so the 5 x 3 area reaches from -5 and
    // -3 up to 0.
    const Bounds bounds = rotatedBounds(5, 3, 180.0);
    EXPECT_NEAR(bounds.xMin, -5.0, 1e-9);
    EXPECT_NEAR(bounds.yMin, -3.0, 1e-9);
    // Shifting by 5 and 3, the negated minima, brings the turned image back to start at the origin
    // and fill the destination.
    ASSERT_EQ((rotate<std::uint16_t, 1>(source.source(), turned.view(), 180.0, -bounds.xMin, -bounds.yMin)),
              Status::Ok);
    // The pixel at (0, 0) must arrive at (4, 2), the opposite corner, and the middle one at (2, 1)
    // must stay.
    source.forEachPixel(
        [&](int x, int y) { EXPECT_EQ(turned.at(4 - x, 2 - y, 0), source.at(x, y, 0)) << x << "," << y; });
}

}  // namespace
}  // namespace ox::prim
