/*
 * Checks the demosaic kernels that turn each pair of mosaic rows into one row of colour, so an
 * output has half the mosaic's height. Hand-worked mosaics fix the arithmetic of the plain and the
 * gained kernels. The other tests compare kernels with each other: unit gains against no gains,
 * and planar output against packed. Destinations are filled with a known value beforehand, so that
 * bytes a kernel must leave alone can be checked as well.
 */
#include "imageproc/routines/PackedDemosaic.h"

#include <gtest/gtest.h>

#include "tests/imageproc/routines/Mosaic.h"

namespace ox {
namespace {

using Byte = std::uint8_t;
using Word = std::uint16_t;
using Pixel = std::array<int, 3>;  // blue, green, red

// Reads one pixel of a packed result. Both pitches count bytes whatever the sample type, hence the
// step through a byte pointer before the cast back to Sample.
template <class Sample>
Pixel pixelAt(const std::vector<Sample>& out, int pitch, int pixelPitch, int row, int x) {
    const Sample* p =
        reinterpret_cast<const Sample*>(reinterpret_cast<const Byte*>(out.data()) + row * pitch + x * pixelPitch);
    return {p[0], p[1], p[2]};
}

TEST(PackedDemosaic, LinearPackedColoursEachColumnFromItsPair) {
    const std::vector<Byte> two = test::rowsOf({{0, 1, 2, 3, 4, 5}, {16, 17, 18, 19, 20, 21}});
    std::vector<Byte> out(18);
    // Parity 0 puts greens and reds in row 0, blues and greens in row 1. At x = 1 blue is (16 +
    // 18) / 2 = 17, green is the 17 of row 1 and red the 1 of row 0. Column 5 has no blue to its
    // right and repeats the 20 on its left.
    linearPackedBayerToRGB(0, 6, 2, two.data(), 6, out.data(), 18, 3);
    const Pixel expected[] = {{16, 0, 1}, {17, 17, 1}, {18, 2, 2}, {19, 19, 3}, {20, 4, 4}, {20, 21, 5}};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(pixelAt(out, 18, 3, 0, x), expected[x]) << x;
    }
    const std::vector<Byte> four = test::rowsOf(
        {{0, 1, 2, 3, 4, 5}, {16, 17, 18, 19, 20, 21}, {32, 33, 34, 35, 36, 37}, {48, 49, 50, 51, 52, 53}});
    std::vector<Byte> rgbx(48, 0xAA);
    linearPackedBayerToRGB(3, 6, 4, four.data(), 6, rgbx.data(), 24, 4);
    // Red is missing from mosaic row 2, so it is the mean of the rows around it, (16 + 48) / 2 =
    // 32. Output row 0 has no row above and takes the 16 below unchanged.
    EXPECT_EQ(pixelAt(rgbx, 24, 4, 1, 0), (Pixel{33, 32, 32}));
    EXPECT_EQ(pixelAt(rgbx, 24, 4, 0, 0), (Pixel{1, 0, 16}));
    // Bytes 3, 7, 11 and so on are the fourth bytes, which a call without a FourthChannel argument
    // leaves as they were.
    for (int i = 3; i < 48; i += 4) {
        EXPECT_EQ(rgbx[i], 0xAA);
    }
}

// The four kernels that write four bytes a pixel keep the fourth, unless told to write 0 there.
TEST(PackedDemosaic, TheFourthByteIsKeptOrZero) {
    const test::Mosaic<Byte> mosaic({7, 6});
    using Plain = void (*)(std::uint32_t, int, int, const Byte*, int, Byte*, int, int, FourthChannel);
    using Gained = void (*)(std::uint32_t, float, float, float, int, int, const Byte*, int, Byte*, int, std::uint32_t,
                            int, FourthChannel);
    // Each name is overloaded or has default arguments, so the function pointer types spell out
    // the full signature with the FourthChannel at its end.
    const std::pair<Plain, Gained> kernels[] = {{linearPackedBayerToRGB, linearPackedBayerToRGB_gain},
                                                {packedInterpolationBayerToRGB, packedInterpolationBayerToRGB_gain}};
    for (const auto& [plain, gained] : kernels) {
        for (const FourthChannel fourth : {FourthChannel::Kept, FourthChannel::Zero}) {
            // Six mosaic rows give three output rows of seven pixels, four bytes each.
            std::vector<Byte> unit(7 * 3 * 4, 0xAA), gains = unit;
            plain(1, 7, 6, mosaic.data(), mosaic.pitch(), unit.data(), 28, 4, fourth);
            gained(1, 1.5f, 1.0f, 0.5f, 7, 6, mosaic.data(), mosaic.pitch(), gains.data(), 28, 8, 4, fourth);
            for (std::size_t i = 3; i < unit.size(); i += 4) {
                ASSERT_EQ(unit[i], fourth == FourthChannel::Zero ? 0 : 0xAA) << i;
                ASSERT_EQ(gains[i], fourth == FourthChannel::Zero ? 0 : 0xAA) << i;
            }
        }
    }
}

TEST(PackedDemosaic, PackedInterpolationAveragesNeighbouringCellsAndRepeatsTheLast) {
    const std::vector<Byte> cells = test::rowsOf({{100, 200, 50, 250, 9}, {150, 60, 255, 255, 9}});
    std::vector<Byte> out(15, 1);
    // The first cell has greens 100 and 60, so its green is 80 x 1.25 = 100; the second has (50 +
    // 255) / 2 x 1.25 = 190. Column 1 lies between the cells and gets (100 + 190) / 2 = 145.
    // Columns 3 and 4 repeat the last cell, and the unpaired samples of 9 play no part. Blue and
    // red exceed 255 and are limited.
    packedInterpolationBayerToRGB_gain(0, 1.5f, 1.25f, 2.0f, 5, 2, cells.data(), 5, out.data(), 15, 8, 3);
    const Pixel expected[] = {{255, 100, 255}, {255, 145, 255}, {255, 190, 255}, {255, 190, 255}, {255, 190, 255}};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(pixelAt(out, 15, 3, 0, x), expected[x]) << x;
    }
}

// With gains of 1 the gained kernels give what the plain ones give, for every sample not above the maximum.
TEST(PackedDemosaic, UnitGainsEqualThePlainKernels) {
    for (const test::Shape shape : test::kMosaicShapes) {
        for (unsigned parity = 0; parity < 4; ++parity) {
            SCOPED_TRACE(testing::Message() << "parity " << parity << ", " << shape.width << " x " << shape.height);
            const test::Mosaic<Byte> bytes(shape);
            // Samples stay within 12 bits because the gained kernels below limit their results to
            // that depth and the plain ones do not.
            const test::Mosaic<Word> words(shape, 4095);
            const int pitch = shape.width * 4;
            // Both buffers start out equal, so a byte that only one of the two kernels writes
            // shows up as a difference too.
            std::vector<Byte> plain(pitch * shape.height, 7), gained = plain;
            linearPackedBayerToRGB(parity, shape.width, shape.height, bytes.data(), bytes.pitch(), plain.data(), pitch,
                                   4);
            // Gains are cut to whole steps of 1/32: 1.03 x 32 = 32.96 becomes 32, which is a gain
            // of 1. Rounding to the nearest step would give 33 and break the equality.
            linearPackedBayerToRGB_gain(parity, 1.03f, 1.0f, 1.0f, shape.width, shape.height, bytes.data(),
                                        bytes.pitch(), gained.data(), pitch, 8, 4);
            EXPECT_EQ(plain, gained);
            packedInterpolationBayerToRGB(parity, shape.width, shape.height, bytes.data(), bytes.pitch(), plain.data(),
                                          pitch, 3);
            packedInterpolationBayerToRGB_gain(parity, 1.0f, 1.0f, 1.0f, shape.width, shape.height, bytes.data(),
                                               bytes.pitch(), gained.data(), pitch, 8, 3);
            EXPECT_EQ(plain, gained);
            // The pitch is in bytes, three words a pixel; the vectors count words, hence the
            // division by 2 below.
            const int wordPitch = shape.width * 6;
            std::vector<Word> plainWords(wordPitch / 2 * shape.height, 7), gainedWords = plainWords;
            linearPackedBayerToRGB16(parity, shape.width, shape.height, words.data(), words.pitch(), plainWords.data(),
                                     wordPitch, 6);
            linearPackedBayerToRGB16_gain(parity, 1.0f, 1.0f, 1.0f, shape.width, shape.height, words.data(),
                                          words.pitch(), gainedWords.data(), wordPitch, 12, 6);
            EXPECT_EQ(plainWords, gainedWords);
            packedInterpolationBayerToRGB16(parity, shape.width, shape.height, words.data(), words.pitch(),
                                            plainWords.data(), wordPitch, 6);
            packedInterpolationBayerToRGB16_gain(parity, 1.0f, 1.0f, 1.0f, shape.width, shape.height, words.data(),
                                                 words.pitch(), gainedWords.data(), wordPitch, 12, 6);
            EXPECT_EQ(plainWords, gainedWords);
        }
    }
}

TEST(PackedDemosaic, GainsActInStepsOfAThirtySecondAndClampAtTheDepth) {
    const std::vector<Word> deep = test::rowsOf<Word>({{4000, 4000}, {4000, 4000}});
    std::vector<Word> plain(6), gained(6);
    // The plain kernel takes no depth and passes 4000 through; with a gain of 2 the 8000 is
    // limited to 4095, the largest 12 bit value.
    linearPackedBayerToRGB16(0, 2, 2, deep.data(), 4, plain.data(), 12, 6);
    EXPECT_EQ(plain, std::vector<Word>(6, 4000));
    linearPackedBayerToRGB16_gain(0, 2.0f, 2.0f, 2.0f, 2, 2, deep.data(), 4, gained.data(), 12, 12, 6);
    EXPECT_EQ(gained, std::vector<Word>(6, 4095));
    const std::vector<Byte> bright(4, 200);
    std::vector<Byte> dark(6, 9);
    // A green gain of 0.03 is less than one step, 0.03 x 32 = 0.96, so it is cut to 0 and green
    // vanishes.
    linearPackedBayerToRGB_gain(1, 1.0f, 0.03f, 1.0f, 2, 2, bright.data(), 2, dark.data(), 6, 8, 3);
    EXPECT_EQ(dark, (std::vector<Byte>{200, 0, 200, 200, 0, 200}));
}

TEST(PackedDemosaic, PlanesLieHalfTheHeightApart) {
    // Heights 4 and 5 both give two output rows; the fifth mosaic row has no partner, and the
    // distance between planes must not grow with it.
    for (const int height : {4, 5}) {
        const test::Mosaic<Byte> mosaic({6, height});
        const int pitch = 8, rows = height / 2;
        std::vector<Byte> packed(rows * 18), planes(3 * rows * pitch, 3);
        // The copy keeps the filling of 3, so the two bytes behind the six samples of each row
        // must survive the planar kernel.
        std::vector<Byte> expected = planes;
        linearPackedBayerToRGB_gain(2, 1.5f, 1.0f, 2.0f, 6, height, mosaic.data(), 6, packed.data(), 18, 8, 3);
        for (int i = 0; i < rows; ++i) {
            for (int x = 0; x < 6; ++x) {
                for (int c = 0; c < 3; ++c) {  // planes red, green, blue
                    // Packed pixels hold blue, green, red, while the planes run red, green, blue:
                    // plane c takes byte 2 - c.
                    expected[(c * rows + i) * pitch + x] = packed[i * 18 + 3 * x + 2 - c];
                }
            }
        }
        linearPackedBayerToRGBPlanar_gain(2, 1.5f, 1.0f, 2.0f, 6, height, mosaic.data(), 6, planes.data(), pitch, 8);
        EXPECT_EQ(planes, expected) << height;
    }
}

TEST(PackedDemosaic, AnUnknownParityWritesNothingOrBlack) {
    const std::vector<Byte> mosaic(8, 100);
    std::vector<Byte> out(12, 5);
    // Parities run from 0 to 3. For 4 the linear kernel returns with the 5s in place, whereas the
    // interpolating one clears the row to 0.
    linearPackedBayerToRGB(4, 4, 2, mosaic.data(), 4, out.data(), 12, 3);
    EXPECT_EQ(out, std::vector<Byte>(12, 5));
    packedInterpolationBayerToRGB(4, 4, 2, mosaic.data(), 4, out.data(), 12, 3);
    EXPECT_EQ(out, std::vector<Byte>(12, 0));
}

}  // namespace
}  // namespace ox
