/*
 * Mirrors images in place and compares them, sample for sample, with a copy whose pixels were
 * picked by mirrored coordinates. The shapes, axes and sample layouts are run on each instruction
 * set, and one case is checked against OpenCV's flip as an independent reference.
 */
#include "platform/primitives/Mirror.h"

#include <opencv2/core.hpp>

#include "tests/support/InstructionSets.h"
#include "tests/support/Pixels.h"

namespace ox::prim {
namespace {

using Byte = std::uint8_t;
using Word = std::uint16_t;

template <class Sample, int Channels, int Used>
void expectMirror(test::Shape shape, Axis axis) {
    SCOPED_TRACE(testing::Message() << Channels << "/" << Used << " x " << sizeof(Sample) << " bytes, axis "
                                    << int(axis) << ", " << shape.width << " x " << shape.height);
    test::Pixels<Sample, Channels> actual(shape);
    // Starting as a copy keeps the padding and the channels from Used upwards as they were, so a
    // mirror that moves them fails the comparison.
    test::Pixels<Sample, Channels> expected = actual;
    const bool flipRows = axis != Axis::LeftToRight, flipColumns = axis != Axis::TopToBottom;
    actual.forEachPixel([&](int x, int y) {
        for (int c = 0; c < Used; ++c) {
            // In a row of 5 pixels, column 1 takes column 5 - 1 - 1 = 3, and the middle column 2
            // takes itself.
            expected.at(x, y, c) =
                actual.at(flipColumns ? shape.width - 1 - x : x, flipRows ? shape.height - 1 - y : y, c);
        }
    });
    ASSERT_EQ((mirror<Sample, Channels, Used>(actual.view(), axis)), Status::Ok);
    EXPECT_EQ(actual.samples(), expected.samples());
}

TEST(Mirror, TurnsImagesInPlaceAlikeOnEveryInstructionSet) {
    test::forEachInstructionSet([] {
        std::vector<test::Shape> shapes(std::begin(test::kShapes), std::end(test::kShapes));
        shapes.insert(shapes.end(), {{65, 3, 1}, {129, 2}});
        for (const test::Shape shape : shapes) {
            for (const Axis axis : {Axis::TopToBottom, Axis::LeftToRight, Axis::Both}) {
                expectMirror<Byte, 1, 1>(shape, axis);
                expectMirror<Byte, 3, 3>(shape, axis);
                expectMirror<Byte, 4, 4>(shape, axis);
                expectMirror<Byte, 4, 3>(shape, axis);
                expectMirror<Word, 1, 1>(shape, axis);
                expectMirror<Word, 3, 3>(shape, axis);
                expectMirror<Word, 4, 4>(shape, axis);
            }
        }
    });
}

TEST(Mirror, AgreesWithOpenCv) {
    test::Pixels<Byte> image({301, 7, 3});
    // The Mat wraps the image's own memory, so the reference has to be flipped before mirror()
    // changes those pixels.
    const cv::Mat view(7, 301, CV_8U, image.view().data, image.view().pitch);
    cv::Mat reference;
    cv::flip(view, reference, -1);
    ASSERT_EQ((mirror<Byte, 1>(image.view(), Axis::Both)), Status::Ok);
    EXPECT_EQ(cv::norm(view, reference, cv::NORM_INF), 0);
    EXPECT_EQ((mirror<Byte, 1>({nullptr, 1, 1, 1}, Axis::Both)), Status::NullPointer);
}

}  // namespace
}  // namespace ox::prim
