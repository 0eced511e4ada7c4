/*
 * Checks resize(), resizeChannel() and resizeYuv422() against a slow reference that works out each
 * output sample on its own. tapsOf() gives the source positions and weights along one axis, and
 * plainSample() combines the taps of both axes, rounds and limits the result. The expect helpers
 * start the expected image as a copy of the target, overwrite its pixels from the reference, run
 * the resize and compare all samples. Nearest has to match exactly and the weighted kinds to
 * within one step, while uniform images have to come out exact for each interpolation.
 */
#include "platform/primitives/Resize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/support/InstructionSets.h"
#include "tests/support/Pixels.h"

namespace ox::prim {
namespace {

using Byte = std::uint8_t;
using Word = std::uint16_t;

// The taps of one output position along an axis, from the mapping of the header.
struct Taps {
    std::vector<int> index;
    std::vector<double> weight;
};

// Maps the centre of an output pixel back into the source and returns the pixels it draws on with
// their weights. Going from 4 pixels to 2, position 1 has its centre at 1.5 * 2 = 3.0; Nearest
// takes pixel 3, and Linear takes pixels 2 and 3 with weight 0.5 each.
Taps tapsOf(int position, int sourceSize, int targetSize, Interpolation interpolation) {
    const double centre = (position + 0.5) * (static_cast<double>(sourceSize) / targetSize);
    // Taps beyond either end repeat the edge pixel. The same index may then occur more than once,
    // but no weight is dropped, so the weights still add up to 1.
    const auto clamp = [&](int i) { return std::clamp(i, 0, sourceSize - 1); };
    if (interpolation == Interpolation::Nearest) {
        return {{clamp(static_cast<int>(std::floor(centre)))}, {1.0}};
    }
    // Pixel i has its centre at i + 0.5, so half a pixel comes off before the left neighbour is
    // sought. It has to be floor and not a plain cast, since the value can be negative: from 1
    // pixel to 5, position 0 gives 0.1 - 0.5 = -0.4, hence base -1 and t = 0.6, where a cast would
    // give base 0 and a negative t.
    const int base = static_cast<int>(std::floor(centre - 0.5));
    const double t = centre - 0.5 - base;
    if (interpolation == Interpolation::Linear) {
        return {{clamp(base), clamp(base + 1)}, {1.0 - t, t}};
    }
    Taps taps;
    // The four taps lie at base - 1 to base + 2, and d is the distance of each from the point.
    for (int k = -1; k <= 2; ++k) {
        const double a = -0.75, d = std::abs(t - k);
        taps.index.push_back(clamp(base + k));
        // The cubic convolution kernel with a = -0.75, one polynomial up to distance 1 and another
        // up to 2. For t = 0.5 the distances are 1.5, 0.5, 0.5 and 1.5, and the weights -0.09375,
        // 0.59375, 0.59375 and -0.09375, which add up to 1. The negative outer weights are what
        // lets a result overshoot the range of the samples.
        taps.weight.push_back(d <= 1.0  ? ((a + 2.0) * d - (a + 3.0)) * d * d + 1.0
                              : d < 2.0 ? ((a * d - 5.0 * a) * d + 8.0 * a) * d - 4.0 * a
                                        : 0.0);
    }
    return taps;
}

// One output sample the exact way: the weighted sum of each source row's weighted samples, each sum started at 0
// and added in tap order, in double precision, then floor(value + 0.5) limited to 0 .. maxValue.
template <class Sample, class At>
Sample plainSample(int x, int y, int srcWidth, int srcHeight, int dstWidth, int dstHeight, Interpolation interpolation,
                   int maxValue, const At& at) {
    // The two axes are independent, so the columns depend on x and the widths alone and the rows
    // on y and the heights alone.
    const Taps columns = tapsOf(x, srcWidth, dstWidth, interpolation);
    const Taps rows = tapsOf(y, srcHeight, dstHeight, interpolation);
    double value = 0.0;
    for (std::size_t j = 0; j < rows.index.size(); ++j) {
        double sum = 0.0;
        for (std::size_t i = 0; i < columns.index.size(); ++i) {
            sum += columns.weight[i] * at(columns.index[i], rows.index[j]);
        }
        value += rows.weight[j] * sum;
    }
    // The limit comes before the cast because a cubic sum can be negative or above the top, and
    // converting a double that does not fit the sample type is undefined. Halves round up: 2.5
    // becomes 3.
    return static_cast<Sample>(std::clamp(std::floor(value + 0.5), 0.0, static_cast<double>(maxValue)));
}

struct Sizes {
    test::Shape source, target;
};

// Down and up, by odd factors, to and from a single pixel, rows longer than a few vectors, rows much narrowed (whose
// taps lie far apart) and rows narrowed a little, whose sums run down first.
const Sizes kSizes[] = {
    {{37, 23, 3}, {16, 9, 1}}, {{16, 9}, {37, 23, 5}},  {{1, 1}, {5, 3, 2}},  {{7, 5, 1}, {1, 1}},
    {{83, 3}, {83, 7}},        {{191, 4, 1}, {129, 3}}, {{2, 2}, {3, 2}},     {{213, 9, 2}, {19, 4}},
    {{150, 21}, {111, 13, 3}}, {{61, 40}, {45, 17}},    {{40, 24}, {20, 12}}, {{29, 6}, {131, 5}},
};

// The largest difference between two images' samples, padding included.
template <class Sample>
int largestDifference(const std::vector<Sample>& actual, const std::vector<Sample>& expected) {
    int largest = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // Widened to int so that the difference can go below zero before its absolute value is
        // taken.
        largest = std::max(largest, std::abs(int{actual[i]} - int{expected[i]}));
    }
    return largest;
}

// Nearest neighbour copies samples; the others may be a step off the exactly rounded value.
template <class Sample>
void expectWithinAStep(const std::vector<Sample>& actual, const std::vector<Sample>& expected,
                       Interpolation interpolation) {
    if (interpolation == Interpolation::Nearest) {
        EXPECT_EQ(actual, expected);
    } else {
        EXPECT_LE(largestDifference(actual, expected), 1);
    }
}

template <class Sample, int Channels>
void expectPlainResize(const Sizes& sizes, Interpolation interpolation, int maxValue,
                       const test::Pixels<Sample, Channels>& source) {
    SCOPED_TRACE(testing::Message() << Channels << " x " << sizeof(Sample) << " bytes, " << sizes.source.width << " x "
                                    << sizes.source.height << " to " << sizes.target.width << " x "
                                    << sizes.target.height << ", interpolation " << int(interpolation));
    test::Pixels<Sample, Channels> actual(sizes.target);
    // Copied before the resize so that the padding of both images starts out the same; only the
    // pixels are overwritten with reference values below.
    test::Pixels<Sample, Channels> expected = actual;
    expected.forEachPixel([&](int x, int y) {
        for (int c = 0; c < Channels; ++c) {
            // Each channel is resampled alone, with c fixed in the accessor, so a mix-up between
            // channels shows up as a difference.
            expected.at(x, y, c) = plainSample<Sample>(x, y, sizes.source.width, sizes.source.height,
                                                       sizes.target.width, sizes.target.height, interpolation, maxValue,
                                                       [&](int sx, int sy) { return source.at(sx, sy, c); });
        }
    });
    ASSERT_EQ((resize<Sample, Channels>(source.source(), actual.view(), interpolation, maxValue)), Status::Ok);
    expectWithinAStep(actual.samples(), expected.samples(), interpolation);
}

// Uses the samples that Pixels fills in by itself; the overload above takes a source prepared by
// the caller.
template <class Sample, int Channels>
void expectPlainResize(const Sizes& sizes, Interpolation interpolation, int maxValue) {
    expectPlainResize(sizes, interpolation, maxValue, test::Pixels<Sample, Channels>(sizes.source));
}

constexpr Interpolation kInterpolations[] = {Interpolation::Nearest, Interpolation::Linear, Interpolation::Cubic};

TEST(Resize, EveryInstructionSetStaysWithinAStepOfThePlainSums) {
    test::forEachInstructionSet([] {
        for (const Sizes& sizes : kSizes) {
            for (const Interpolation interpolation : kInterpolations) {
                expectPlainResize<Byte, 1>(sizes, interpolation, 255);
                expectPlainResize<Byte, 3>(sizes, interpolation, 255);
                expectPlainResize<Byte, 4>(sizes, interpolation, 255);
                // A limit below the top of the sample type. Nearest has to respect it too, as the
                // reference turns a source sample of 230 into 200 for each interpolation.
                expectPlainResize<Byte, 3>(sizes, interpolation, 200);
                // Samples beyond the depth's top, as a 12-bit image may carry.
                expectPlainResize<Word, 1>(sizes, interpolation, 4095);
                expectPlainResize<Word, 3>(sizes, interpolation, 4095);
                expectPlainResize<Word, 4>(sizes, interpolation, 65535);
            }
        }
    });
}

TEST(Resize, AWeightThatRoundsToOneTakesItsPixelAlone) {
    // Widened from 2 to 16385 pixels, output pixel 12288 lies within 2^-15 of the second source pixel.
    test::forEachInstructionSet([] {
        for (const Interpolation interpolation : {Interpolation::Linear, Interpolation::Cubic}) {
            // The centre of position 12288 is 12288.5 * 2 / 16385, which is 1.5 - 1/32770, so base
            // is 0 and t is 1 - 1/32770. Counted in steps of 2^-14 that weight is about
            // 16383.50003 and rounds to 16384, a full 1, which leaves nothing for the other linear
            // tap.
            expectPlainResize<Byte, 4>({{2, 1}, {16385, 1}}, interpolation, 255);
            expectPlainResize<Byte, 1>({{2, 1}, {16385, 1}}, interpolation, 255);
        }
    });
}

// Bright where the cubic weights across and down have the same sign, dark elsewhere: halving puts every output
// sample on the largest overshoot, above the top or below 0, which must be limited and not wrap around.
template <class Sample, int Channels>
void expectOvershootLimited(const Sizes& sizes, int top) {
    test::Pixels<Sample, Channels> source(sizes.source);
    source.forEachPixel([&](int x, int y) {
        for (int c = 0; c < Channels; ++c) {
            // When halving, t is 0.5 everywhere, so the inner two weights sum to 1.1875 and the
            // outer two to -0.1875. Away from the borders, bright samples where the signs agree
            // give 1.1875² + 0.1875² = 1.4453 times the top, about 368.6 for 255. The opposite
            // phase gives -0.4453 times the top, about -113.6. Channel 1 is inverted, so it dips
            // below 0 at the pixels where its neighbours go over the top.
            source.at(x, y, c) = static_cast<Sample>(((x % 4 < 2) == (y % 4 < 2)) != (c == 1) ? top : 0);
        }
    });
    expectPlainResize(sizes, Interpolation::Cubic, top, source);
}

TEST(Resize, CubicOvershootIsLimitedToTheRange) {
    test::forEachInstructionSet([] {
        // The first two pairs halve both sides and so reach those extremes. The third doubles
        // them, where t is 0.25 or 0.75 and the weights are no longer symmetric.
        for (const Sizes& sizes : {Sizes{{40, 24}, {20, 12}}, Sizes{{84, 8}, {42, 4}}, Sizes{{12, 8}, {24, 16}}}) {
            expectOvershootLimited<Byte, 1>(sizes, 255);
            expectOvershootLimited<Byte, 3>(sizes, 255);
            expectOvershootLimited<Byte, 4>(sizes, 255);
            expectOvershootLimited<Word, 1>(sizes, 65535);
            expectOvershootLimited<Word, 3>(sizes, 4095);
        }
    });
}

// Resizes an image of one value and demands that value back exactly. The weights of each output
// sample add up to 1, so any deviation comes from rounded weights or sums, and the tolerance of
// one step used elsewhere would hide it.
template <class Sample, int Channels>
void expectUniform(const Sizes& sizes, Interpolation interpolation, int value, int maxValue) {
    SCOPED_TRACE(testing::Message() << Channels << " x " << sizeof(Sample) << " bytes of " << value << ", "
                                    << sizes.target.width << " x " << sizes.target.height);
    test::Pixels<Sample, Channels> source(sizes.source);
    test::Pixels<Sample, Channels> actual(sizes.target);
    test::Pixels<Sample, Channels> expected = actual;
    // Writes the pixels only. The padding keeps its own samples, so a row read past its end can
    // bring in a value that differs from the fill.
    const auto fill = [&](test::Pixels<Sample, Channels>& image, int sample) {
        image.forEachPixel([&](int x, int y) {
            for (int c = 0; c < Channels; ++c) {
                image.at(x, y, c) = static_cast<Sample>(sample);
            }
        });
    };
    fill(source, value);
    // Values above the limit come out as the limit: 65535 with a maxValue of 4095 is expected as
    // 4095.
    fill(expected, std::min(value, maxValue));
    ASSERT_EQ((resize<Sample, Channels>(source.source(), actual.view(), interpolation, maxValue)), Status::Ok);
    EXPECT_EQ(actual.samples(), expected.samples());
}

TEST(Resize, AUniformImageStaysUniform) {
    test::forEachInstructionSet([] {
        for (const Sizes& sizes : kSizes) {
            for (const Interpolation interpolation : kInterpolations) {
                SCOPED_TRACE(int(interpolation));
                for (const int value : {0, 1, 127, 254, 255}) {
                    expectUniform<Byte, 1>(sizes, interpolation, value, 255);
                    expectUniform<Byte, 3>(sizes, interpolation, value, 255);
                    expectUniform<Byte, 4>(sizes, interpolation, value, 255);
                }
                for (const int value : {0, 1, 4095, 65534, 65535}) {
                    expectUniform<Word, 1>(sizes, interpolation, value, 65535);
                    expectUniform<Word, 3>(sizes, interpolation, value, 4095);
                    expectUniform<Word, 4>(sizes, interpolation, value, 65535);
                }
                // Y U Y V of one colour.
                test::Pixels<Byte, 2> yuv(sizes.source);
                yuv.forEachPixel([&](int x, int y) {
                    yuv.at(x, y, 0) = 200;
                    // Even pixels carry U and odd ones V, so two distant values reveal a filter
                    // that blends the two.
                    yuv.at(x, y, 1) = x % 2 == 0 ? 30 : 255;
                });
                test::Pixels<Byte, 2> scaled(sizes.target);
                test::Pixels<Byte, 2> plain = scaled;
                plain.forEachPixel([&](int x, int y) {
                    plain.at(x, y, 0) = 200;
                    // A source one pixel wide has only an even column and therefore no V at all;
                    // the odd output pixels are then expected to hold the neutral 0x80.
                    plain.at(x, y, 1) = x % 2 == 0 ? 30 : sizes.source.width > 1 ? 255 : 0x80;
                });
                ASSERT_EQ(resizeYuv422(yuv.source(), scaled.view(), interpolation, true), Status::Ok);
                EXPECT_EQ(scaled.samples(), plain.samples());
            }
        }
    });
}

// Covers the two entry points that work on interleaved samples without treating them as whole
// pixels: one channel copied between layouts of different channel counts, and 4:2:2 images whose
// chroma is resampled at half width.
TEST(Resize, OneChannelAndYuvPairsResampleEachChannelOnItsOwn) {
    test::forEachInstructionSet([] {
        for (const Sizes& sizes : kSizes) {
            for (const Interpolation interpolation : kInterpolations) {
                SCOPED_TRACE(testing::Message() << sizes.source.width << " x " << sizes.source.height << " to "
                                                << sizes.target.width << ", interpolation " << int(interpolation));
                // Channel 1 of three into channel 2 of four; the other channels stay as they are.
                const test::Pixels<Word, 3> source(sizes.source);
                test::Pixels<Word, 4> actual(sizes.target);
                test::Pixels<Word, 4> expected = actual;
                expected.forEachPixel([&](int x, int y) {
                    // The limit of 1023 lies well under the range of a 16-bit sample, so limiting
                    // is exercised together with the channel steps.
                    expected.at(x, y, 2) = plainSample<Word>(
                        x, y, sizes.source.width, sizes.source.height, sizes.target.width, sizes.target.height,
                        interpolation, 1023, [&](int sx, int sy) { return source.at(sx, sy, 1); });
                });
                const ImageView<const Word> from = source.source();
                const ImageView<Word> to = actual.view();
                // Moving the data pointer on by 1 or 2 samples selects the channel, and the 3 and
                // 4 are the distances between neighbouring pixels in samples. The pitches stay
                // those of the whole rows.
                ASSERT_EQ(resizeChannel<Word>({from.data + 1, from.pitch, from.width, from.height}, 3,
                                              {to.data + 2, to.pitch, to.width, to.height}, 4, interpolation, 1023),
                          Status::Ok);
                expectWithinAStep(actual.samples(), expected.samples(), interpolation);

                // Y U Y V and U Y V Y: luminance at full width, U of the even pixels and V of the odd ones at half.
                for (const bool lumaFirst : {true, false}) {
                    const int luma = lumaFirst ? 0 : 1;
                    // The channel that does not hold the luminance, so one set of formulas serves
                    // both byte orders.
                    const int chroma = 1 - luma;
                    const test::Pixels<Byte, 2> yuv(sizes.source);
                    test::Pixels<Byte, 2> scaled(sizes.target);
                    test::Pixels<Byte, 2> plain = scaled;
                    const int srcWidth = sizes.source.width, dstWidth = sizes.target.width;
                    plain.forEachPixel([&](int x, int y) {
                        // Only the widths and the column differ between luminance and chroma. Rows
                        // are taken at full height for both, because 4:2:2 halves the chroma
                        // across but not down.
                        const auto sample = [&](int width, int targetWidth, int targetX, auto at) {
                            return plainSample<Byte>(targetX, y, width, sizes.source.height, targetWidth,
                                                     sizes.target.height, interpolation, 255, at);
                        };
                        plain.at(x, y, luma) =
                            sample(srcWidth, dstWidth, x, [&](int sx, int sy) { return yuv.at(sx, sy, luma); });
                        if (x % 2 == 0) {
                            // An odd width has one more even pixel than odd ones, hence the
                            // rounding up. From 37 pixels to 16, U goes from 19 samples to 8, and
                            // output pixel 6 is U number 3; U number sx is read from source column
                            // 2 * sx.
                            plain.at(x, y, chroma) = sample((srcWidth + 1) / 2, (dstWidth + 1) / 2, x / 2,
                                                            [&](int sx, int sy) { return yuv.at(2 * sx, sy, chroma); });
                        } else if (srcWidth / 2 > 0) {
                            // V uses the widths rounded down, here 18 samples to 8, with number sx
                            // at source column 2 * sx + 1. Output pixel 5 is V number 2. The
                            // target count cannot be 0, since an odd x exists only in a target at
                            // least 2 pixels wide.
                            plain.at(x, y, chroma) = sample(srcWidth / 2, dstWidth / 2, x / 2, [&](int sx, int sy) {
                                return yuv.at(2 * sx + 1, sy, chroma);
                            });
                        } else {
                            plain.at(x, y, chroma) = 0x80;
                        }
                    });
                    ASSERT_EQ(resizeYuv422(yuv.source(), scaled.view(), interpolation, lumaFirst), Status::Ok);
                    expectWithinAStep(scaled.samples(), plain.samples(), interpolation);
                }
            }
        }
    });
}

}  // namespace
}  // namespace ox::prim
