#include <gtest/gtest.h>

#include "imageproc/routines/Demosaic.h"
#include "tests/imageproc/routines/Mosaic.h"

namespace ox {
namespace {

using Byte = std::uint8_t;
using Word = std::uint16_t;

// The quadrants by the plain rule: the k-th row of a colour's quadrant takes that colour's samples of the k-th
// mosaic row that holds it, packed from the quadrant's left.
template <class Sample>
void expectPlanes(test::Shape shape, unsigned parity) {
    SCOPED_TRACE(testing::Message() << sizeof(Sample) << " bytes, parity " << parity << ", " << shape.width << " x "
                                    << shape.height);
    const test::Mosaic<Sample> mosaic(shape);
    // The destination holds whole rows of its pitch.
    const int pitch = shape.width + shape.padding;  // samples
    test::Pixels<Sample> actual({pitch, shape.height});
    test::Pixels<Sample> expected = actual;
    const int right = pitch / 2, lower = shape.height / 2;
    const int origins[4][2] = {{0, 0}, {right, 0}, {0, lower}, {right, lower}};  // red, blue, green of each
    int rowsDone[4] = {};
    for (int y = 0; y < shape.height; ++y) {
        int written[4] = {};
        for (int x = 0; x < shape.width; ++x) {
            const unsigned phase = test::phaseOf(parity, x, y);
            const int quadrant = phase == 1 ? 0 : phase == 2 ? 1 : phase == 0 ? 2 : 3;
            const int at =
                (origins[quadrant][1] + rowsDone[quadrant]) * pitch + origins[quadrant][0] + written[quadrant]++;
            expected.at(at % pitch, at / pitch) = mosaic.pixels.at(x, y);
        }
        // A row of greens and reds ends a row of the red quadrants, one of greens and blues one of the blue ones.
        const int colourQuadrant = test::phaseOf(parity, 0, y) < 2 ? 0 : 1;
        ++rowsDone[colourQuadrant];
        ++rowsDone[colourQuadrant + 2];
    }
    auto out = actual.view();
    if constexpr (sizeof(Sample) == 1) {
        bayerToPlanes8(parity, shape.width, shape.height, mosaic.data(), mosaic.pitch(), out.data, out.pitch);
    } else {
        bayerToPlanes16(parity, shape.width, shape.height, mosaic.data(), mosaic.pitch(), out.data, out.pitch);
    }
    EXPECT_EQ(actual.samples(), expected.samples());
}

TEST(Planes, SortTheSamplesByColourWithoutLeavingTheImage) {
    for (const test::Shape shape : test::kMosaicShapes) {
        for (unsigned parity = 0; parity < 4; ++parity) {
            expectPlanes<Byte>(shape, parity);
            // An odd width in 16 bits fills its rows exactly.
            expectPlanes<Word>(shape, parity);
        }
    }
}

TEST(Planes, HandWorkedLayouts) {
    const std::vector<Byte> small = test::rowsOf({{1, 2, 3, 4}, {5, 6, 7, 8}});
    Byte out[8] = {};
    bayerToPlanes8(0, 4, 2, small.data(), 4, out, 4);
    EXPECT_EQ((std::vector<Byte>(out, out + 8)), (std::vector<Byte>{2, 4, 5, 7, 1, 3, 6, 8}));
    // Blue first: the blue quadrant's first row comes from mosaic row 0.
    bayerToPlanes8(2, 4, 2, small.data(), 4, out, 4);
    EXPECT_EQ((std::vector<Byte>(out, out + 8)), (std::vector<Byte>{6, 8, 1, 3, 5, 7, 2, 4}));
    // Five rows: the reds of row 4 land on the greens of row 0.
    const std::vector<Byte> tall =
        test::rowsOf({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}, {17, 18, 19, 20}});
    Byte five[20] = {};
    bayerToPlanes8(0, 4, 5, tall.data(), 4, five, 4);
    EXPECT_EQ(five[8], 18);
    EXPECT_EQ(five[9], 20);
    EXPECT_EQ(five[12], 9);
    EXPECT_EQ(five[16], 17);
}

}  // namespace
}  // namespace ox
