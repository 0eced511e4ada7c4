/*
 * Checks routines that work through a whole image: flat field correction, unpacking of 12 bit
 * pixels, reordering of words and the running average of frames. Each test passes small arrays
 * with their pitches and compares the entire result. Elements beyond the wanted width are included
 * where they must stay untouched.
 */
#include "imageproc/routines/WholeImage.h"

#include <gtest/gtest.h>

#include <array>

namespace ox {
namespace {

using Byte = std::uint8_t;
using Word = std::uint16_t;

TEST(WholeImage, FlatFieldMultipliesShiftsAndLimits) {
    const Byte src[3] = {200, 200, 200};
    const std::uint32_t coefficients[3] = {256, 384, 0};
    Byte dst[3] = {};
    // A coefficient of 256 stands for 1: 200 x 256 >> 8 = 200, while 384 gives 300, limited to
    // 255.
    applyFlatField8(src, 3, coefficients, 3, dst, 3, 3, 1, 8);
    EXPECT_EQ((std::array<Byte, 3>{dst[0], dst[1], dst[2]}), (std::array<Byte, 3>{200, 255, 0}));
    const std::uint16_t small[3] = {256, 384, 0};
    applyFlatField8_coef16(src, 3, small, 3, dst, 3, 3, 1, 8);
    EXPECT_EQ((std::array<Byte, 3>{dst[0], dst[1], dst[2]}), (std::array<Byte, 3>{200, 255, 0}));
    // Two rows with pitches counted in elements.
    const Word deep[4] = {4000, 9, 65535, 9};
    const std::uint32_t gains[4] = {5000, 9, 131072, 9};
    Word out[4] = {1, 1, 1, 1};
    // The width is 1 and the pitch 2, so the second element of each row must keep its 1. Both
    // products end above 4095, the limit for 12 bits.
    applyFlatField16(deep, 2, gains, 2, out, 2, 1, 2, 12);
    EXPECT_EQ((std::array<Word, 4>{out[0], out[1], out[2], out[3]}), (std::array<Word, 4>{4095, 1, 4095, 1}));
    // A product beyond 32 bits.
    applyFlatField16(deep + 2, 2, gains + 2, 2, out, 2, 1, 1, 16);
    EXPECT_EQ(out[0], 65535);
}

TEST(WholeImage, UnpacksBothPackedTwelveBitLayouts) {
    const Byte packed[] = {0xAB, 0xCD, 0xEF, 0x12, 0x34, 0x56, 0x78, 0x9A};
    Word out[4] = {};
    unpackMono12Packed_V1(packed, 2, out, 4, 2, 2);
    // The layouts differ in the second pixel of a pair. From AB CD EF the first takes D as its top
    // digit, giving DEF, the second takes it as its lowest, giving EFD.
    EXPECT_EQ((std::array<Word, 4>{out[0], out[1], out[2], out[3]}), (std::array<Word, 4>{0xABC, 0xDEF, 0x123, 0x456}));
    unpackMono12Packed_V2(packed, 2, out, 4, 2, 2);
    EXPECT_EQ((std::array<Word, 4>{out[0], out[1], out[2], out[3]}), (std::array<Word, 4>{0xABC, 0xEFD, 0x123, 0x564}));
    // Rows of three packed pixels of which two are wanted; the last pixel ends in the middle of its pair.
    unpackMono12Packed_V1(packed, 3, out, 4, 2, 2);
    // Three pixels fill four and a half bytes, so the second row begins in the lower half of the
    // byte 0x34.
    EXPECT_EQ((std::array<Word, 4>{out[0], out[1], out[2], out[3]}), (std::array<Word, 4>{0xABC, 0xDEF, 0x456, 0x789}));
}

TEST(WholeImage, ReordersWordsWithinTheirGroups) {
    Word words[6] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666};
    // Two pairs are asked for; the third stays as it is.
    swapWordPairs16(reinterpret_cast<Byte*>(words), 12, 2, 1);
    EXPECT_EQ((std::array<Word, 6>{words[0], words[1], words[2], words[3], words[4], words[5]}),
              (std::array<Word, 6>{0x2222, 0x1111, 0x4444, 0x3333, 0x5555, 0x6666}));
    Word yuv[4] = {10, 20, 30, 40};
    const std::int32_t order[4] = {2, 1, 0, 3};
    reorderChannels16_C4(reinterpret_cast<Byte*>(yuv), 8, 1, 1, order);
    EXPECT_EQ((std::array<Word, 4>{yuv[0], yuv[1], yuv[2], yuv[3]}), (std::array<Word, 4>{30, 20, 10, 40}));
}

TEST(WholeImage, RunningAverageWeighsTheFramesSoFar) {
    const Byte frame[2] = {200, 200};
    Byte accumulator[2] = {100, 100};
    // The accumulator stands for three frames: (100 x 3 + 200) / 4 = 125. With a width of 1 its
    // second pixel is left alone.
    averageFramesRunning8(frame, 2, accumulator, 2, 1, 1, 3);
    EXPECT_EQ(accumulator[0], 125);
    EXPECT_EQ(accumulator[1], 100);
    // With no frames so far the new frame simply replaces the accumulator.
    averageFramesRunning8(frame, 2, accumulator, 2, 2, 1, 0);
    EXPECT_EQ(accumulator[1], 200);
    // One more than this count is 0 in 32 bits, so the divisor must not wrap.
    averageFramesRunning8(frame, 2, accumulator, 2, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(accumulator[0], 200);
}

}  // namespace
}  // namespace ox
