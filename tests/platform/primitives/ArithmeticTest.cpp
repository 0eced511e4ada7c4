/*
 * Compares the vectorised pixel arithmetic with the same sums done one sample at a time in 64-bit
 * integers, for several shapes, sample types and instruction sets. Operations with constants go
 * through expectPlainArithmetic and products with an image of gains through expectPlainGains; both
 * build the expected image first and then compare it with the result. The constants round and
 * saturate at the sample's maximum, while gains truncate and limit at a power of two. OpenCV
 * serves as a second reference, and bad arguments must be refused with nothing written.
 */
#include "platform/primitives/Arithmetic.h"

#include <algorithm>
#include <limits>
#include <opencv2/core.hpp>

#include "tests/support/InstructionSets.h"
#include "tests/support/Pixels.h"

namespace ox::prim {
namespace {

using Byte = std::uint8_t;
using Word = std::uint16_t;

// The values index the results array in expectPlainArithmetic, so the two orders must stay the
// same.
enum class Op { Add, Subtract, Multiply, Limit };

// A pixel has Channels samples, of which the first Used are changed. The scale matters to Multiply
// alone, where it is the number of bits the product is shifted down.
template <class Sample, int Channels, int Used>
void expectPlainArithmetic(Op op, const std::array<Sample, Used>& constants, int scale = 0) {
    constexpr long long kMaximum = std::numeric_limits<Sample>::max();
    for (const test::Shape shape : test::kShapes) {
        SCOPED_TRACE(testing::Message() << "op " << int(op) << ", " << Channels << "/" << Used << " x "
                                        << sizeof(Sample) << " bytes, width " << shape.width);
        test::Pixels<Sample, Channels> actual(shape);
        // Starting as a copy, it keeps the original sample in every channel from Used on, so a
        // write to an unused fourth channel shows up as a difference.
        test::Pixels<Sample, Channels> expected = actual;
        actual.forEachPixel([&](int x, int y) {
            for (int c = 0; c < Used; ++c) {
                const long long s = actual.at(x, y, c), k = constants[c];
                // Multiply adds half a step before the shift: 5 * 24 at scale 4 is 120 + 8 = 128,
                // and 128 >> 4 = 8 for the exact 7.5. Scale 0 has no half, and the condition
                // avoids a shift by -1.
                const long long results[] = {
                    std::min(s + k, kMaximum), std::max(s - k, 0LL),
                    std::min((s * k + (scale > 0 ? 1LL << (scale - 1) : 0)) >> scale, kMaximum), std::min(s, k)};
                expected.at(x, y, c) = static_cast<Sample>(results[static_cast<int>(op)]);
            }
        });
        const auto view = actual.view();
        const Status status = op == Op::Add        ? addConstants<Sample, Channels, Used>(view, constants)
                              : op == Op::Subtract ? subtractConstants<Sample, Channels, Used>(view, constants)
                              : op == Op::Multiply ? multiplyConstants<Sample, Channels, Used>(view, constants, scale)
                                                   : limitAbove<Sample, Channels, Used>(view, constants);
        ASSERT_EQ(status, Status::Ok);
        EXPECT_EQ(actual.samples(), expected.samples());
    }
}

TEST(Arithmetic, SaturatesAndLeavesAnUnusedFourthChannel) {
    test::forEachInstructionSet([] {
        for (const Op op : {Op::Add, Op::Subtract, Op::Multiply, Op::Limit}) {
            // At scale 4 a constant of 16 is a gain of 1, 24 is 1.5 and 160 is 10. With 160 a byte
            // of 25 gives 250, while 26 gives 260 and saturates at 255.
            expectPlainArithmetic<Byte, 1, 1>(op, {40}, 4);
            expectPlainArithmetic<Byte, 3, 3>(op, {200, 16, 0}, 4);
            expectPlainArithmetic<Byte, 4, 4>(op, {1, 24, 255, 160}, 4);
            expectPlainArithmetic<Byte, 4, 3>(op, {255, 7, 100}, 4);
            expectPlainArithmetic<Word, 1, 1>(op, {65535}, 4);
            expectPlainArithmetic<Word, 3, 3>(op, {4095, 100, 32}, 4);
            expectPlainArithmetic<Word, 4, 4>(op, {1, 16, 65535, 40000}, 15);
            expectPlainArithmetic<Word, 4, 3>(op, {24, 0, 1000}, 0);
        }
    });
}

// 255 x 255 and the half of a scale of 10 or more pass 16 bits.
TEST(Arithmetic, LargeProductsOfBytesRoundAtEveryScale) {
    test::forEachInstructionSet([] {
        // For 255 * 255 = 65025 the half at scale 10 is 512, and the sum 65537 no longer fits 16
        // bits. With words, 65535 * 65535 exceeds a signed 32-bit integer.
        for (int scale = 0; scale <= 15; ++scale) {
            expectPlainArithmetic<Byte, 1, 1>(Op::Multiply, {255}, scale);
            expectPlainArithmetic<Byte, 4, 3>(Op::Multiply, {255, 200, 254}, scale);
            expectPlainArithmetic<Word, 3, 3>(Op::Multiply, {65535, 65534, 40000}, scale);
        }
    });
}

// Gains of every size, and many near 2^shift, where a product passes the limit; or, as a correction has them, gains
// whose products with any sample fit 32 bits, up to the largest such, with one beyond them.
enum class Gains { Any, Narrow };

template <class Sample>
void expectPlainGains(test::Shape shape, unsigned shift, Gains kind) {
    SCOPED_TRACE(testing::Message() << sizeof(Sample) << " bytes, shift " << shift << ", width " << shape.width
                                    << (kind == Gains::Narrow ? ", narrow gains" : ""));
    test::Pixels<Sample> source(shape);
    test::Pixels<std::uint32_t> gains(shape);
    // 2^24 for bytes and 2^16 for words. Any gain below it, times the largest sample, stays under
    // 2^32: 255 * (2^24 - 1) = 4278189825.
    const std::uint32_t narrow = std::uint32_t{1} << (32 - 8 * sizeof(Sample));
    gains.forEachPixel([&](int x, int y) {
        if (kind == Gains::Narrow) {
            // The largest narrow gain and the largest sample meet where both remainders fit, first
            // at x = 31.
            gains.at(x, y) = x % 7 == 3 ? narrow - 1 : gains.at(x, y) % narrow;
            source.at(x, y) = x % 5 == 1 ? std::numeric_limits<Sample>::max() : source.at(x, y);
        } else if ((x + y) % 2 == 0) {
            // Spreads the gain from 256 below 2^shift to 255 above it. For small shifts the
            // subtraction may wrap, which is defined for unsigned numbers and yields a huge gain.
            gains.at(x, y) = (std::uint32_t{1} << (shift % 32)) + gains.at(x, y) % 512 - 256;
        }
    });
    // Column 40 exists only in wider shapes. One gain beyond the narrow range among narrow ones
    // must still come out exact.
    if (kind == Gains::Narrow && shape.width > 40) {
        // Its product with the largest sample passes 32 bits.
        gains.at(40, 0) = narrow + narrow / 8;
        source.at(40, 0) = std::numeric_limits<Sample>::max();
    }
    test::Pixels<Sample> actual(shape);
    test::Pixels<Sample> expected = actual;
    const unsigned bits = shift % 32;
    source.forEachPixel([&](int x, int y) {
        const std::uint64_t product = std::uint64_t{source.at(x, y)} * gains.at(x, y);
        // The product is cut, not rounded: with shift 8, 220 * 300 = 66000 gives 257, limited to
        // 255. If the limit is beyond the sample type, the cast keeps the low bits: with shift 12
        // a byte result of 300 is stored as 44.
        expected.at(x, y) = static_cast<Sample>(std::min((std::uint64_t{1} << bits) - 1, product >> bits));
    });
    ASSERT_EQ(multiplyGains<Sample>(source.source(), gains.source(), actual.view(), shift), Status::Ok);
    EXPECT_EQ(actual.samples(), expected.samples());
    // In place.
    test::Pixels<Sample> image = source;
    ASSERT_EQ(multiplyGains<Sample>(image.source(), gains.source(), image.view(), shift), Status::Ok);
    // Only the pixels are compared, as this image was copied from the source and the expected one
    // from another image.
    expected.forEachPixel([&](int x, int y) { EXPECT_EQ(image.at(x, y), expected.at(x, y)); });
}

TEST(Arithmetic, GainsMultiplyExactlyAndLimitOnEveryInstructionSet) {
    test::forEachInstructionSet([] {
        for (const test::Shape shape : test::kShapes) {
            // 0 limits everything to 0; 12 and 16 with bytes keep the low bits of a limit beyond them; 40 is 8.
            for (const unsigned shift : {0U, 1U, 8U, 12U, 16U, 31U, 40U}) {
                for (const Gains kind : {Gains::Any, Gains::Narrow}) {
                    expectPlainGains<Byte>(shape, shift, kind);
                    expectPlainGains<Word>(shape, shift, kind);
                }
            }
        }
    });
}

TEST(Arithmetic, MultiplyAgreesWithOpenCvWithinOneStep) {
    const test::Shape shape{300, 20};
    for (const Byte constant : {Byte{15}, Byte{24}, Byte{160}}) {
        test::Pixels<Byte> image(shape);
        // The matrix shares the image's memory, so after the in-place call it shows the result.
        // The reference must therefore be computed before that call.
        const cv::Mat src(shape.height, shape.width, CV_8U, image.view().data);
        cv::Mat reference;
        cv::multiply(src, cv::Scalar(constant), reference, 1.0 / 16);
        ASSERT_EQ((multiplyConstants<Byte, 1>(image.view(), {constant}, 4)), Status::Ok);
        // One step is allowed because the two may round halves differently: 3 * 24 / 16 = 4.5 is 5
        // here, but 4 when halves go to the even number.
        EXPECT_LE(cv::norm(src, reference, cv::NORM_INF), 1) << int{constant};
    }
}

TEST(Arithmetic, RefusesBadArgumentsBeforeWriting) {
    Byte pixels[4] = {1, 2, 3, 4};
    // A view is given as data, step in bytes, width and height, and each call spoils one argument:
    // the pointer, the width, a scale above 15, the step, or gains narrower than the image.
    EXPECT_EQ((addConstants<Byte, 1>({nullptr, 4, 4, 1}, {1})), Status::NullPointer);
    EXPECT_EQ((addConstants<Byte, 1>({pixels, 4, 0, 1}, {1})), Status::BadSize);
    EXPECT_EQ((multiplyConstants<Byte, 1>({pixels, 4, 4, 1}, {1}, 16)), Status::BadSize);
    EXPECT_EQ((addConstants<Byte, 1>({pixels, 0, 4, 1}, {1})), Status::BadStep);
    const std::uint32_t gains[2] = {1, 1};
    EXPECT_EQ(multiplyGains<Byte>({pixels, 4, 4, 1}, {gains, 8, 2, 1}, {pixels, 4, 4, 1}, 8), Status::BadSize);
    // Any of the additions would have made this 2.
    EXPECT_EQ(pixels[0], 1);
}

}  // namespace
}  // namespace ox::prim
