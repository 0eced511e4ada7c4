/*
 * Checks the conversions between RGB and YUV, the grey conversions, the sharing of chroma between
 * pairs of pixels and the order table for packed results. Expected values come from formulas
 * written out for one pixel at a time: in floating point with a tolerance for YUV, in integers and
 * exact for grey and chroma. OpenCV serves as a second, independent reference, allowed to differ
 * by one step. ThreePlanes carries the planar images through these tests and joins them into one
 * matrix where OpenCV needs it.
 */
#include "platform/primitives/Colour.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "platform/primitives/Chroma.h"
#include "platform/primitives/PackOrder.h"
#include "tests/support/InstructionSets.h"
#include "tests/support/Pixels.h"

namespace ox::prim {
namespace {

using test::Pixels;
using Byte = std::uint8_t;
using Word = std::uint16_t;

// Half a step for the rounding, and a little for the precision of the weights.
constexpr double kTolerance = 0.51;

// Holds three planes of one shape. The views from source() and view() refer to these planes, so
// the object has to outlive them.
template <class Sample>
struct ThreePlanes {
    explicit ThreePlanes(test::Shape shape)
        : plane{Pixels<Sample>(shape), Pixels<Sample>(shape), Pixels<Sample>(shape)} {}

    Planes<const Sample, 3> source() const { return {plane[0].source(), plane[1].source(), plane[2].source()}; }
    Planes<Sample, 3> view() { return {plane[0].view(), plane[1].view(), plane[2].view()}; }

    // Each cv::Mat built here is only a header over a plane, with the plane's pitch as its step.
    // cv::merge then copies the samples, so the result no longer depends on the planes.
    cv::Mat merged() {
        std::vector<cv::Mat> planes;
        for (const ImageView<Sample>& one : view()) {
            planes.emplace_back(one.height, one.width, cv::DataType<Sample>::type, one.data, one.pitch);
        }
        cv::Mat result;
        cv::merge(planes, result);
        return result;
    }

    Pixels<Sample> plane[3];
};

// The formulas can leave the range of a byte, and the conversions saturate. Pure red (255, 0, 0)
// has luma 76.245, and its third value is 0.877 * 178.755 + 128 = 284.8, which must be compared as
// 255.
double limited(double value) {
    return std::clamp(value, 0.0, 255.0);
}

TEST(Colour, YuvFollowsItsFormulasAlikeOnEveryInstructionSet) {
    for (const test::Shape shape : test::kShapes) {
        const ThreePlanes<Byte> src(shape), blank(shape);
        // Keeps the bytes of the first instruction set for this shape. The tolerance alone would
        // let two sets round a value near a half differently; comparing with these bytes does not.
        std::vector<Byte> first;
        test::forEachInstructionSet([&] {
            ThreePlanes<Byte> yuv = blank, rgb = blank;
            ASSERT_EQ(rgbToYuv(src.source(), yuv.view()), Status::Ok);
            // The same source planes now serve as Y, U and V. The two conversions are checked
            // separately, not as a round trip.
            ASSERT_EQ(yuvToRgb(src.source(), rgb.view()), Status::Ok);
            std::vector<Byte> all;
            src.plane[0].forEachPixel([&](int x, int y) {
                const double a = src.plane[0].at(x, y), b = src.plane[1].at(x, y), c = src.plane[2].at(x, y);
                const double luma = 0.299 * a + 0.587 * b + 0.114 * c;
                const double toYuv[] = {luma, 0.492 * (c - luma) + 128, 0.877 * (a - luma) + 128};
                const double toRgb[] = {a + 1.14 * (c - 128), a - 0.394 * (b - 128) - 0.581 * (c - 128),
                                        a + 2.032 * (b - 128)};
                for (int i = 0; i < 3; ++i) {
                    // emplace_back returns the element that it has just added, so the byte is
                    // recorded and checked in one expression.
                    EXPECT_NEAR(all.emplace_back(yuv.plane[i].at(x, y)), limited(toYuv[i]), kTolerance);
                    EXPECT_NEAR(all.emplace_back(rgb.plane[i].at(x, y)), limited(toRgb[i]), kTolerance);
                }
            });
            if (first.empty()) {
                first = all;
            }
            EXPECT_EQ(all, first);
        });
    }
}

TEST(Colour, GreyIsTheRoundedWeightedSum) {
    test::forEachInstructionSet([] {
        for (const test::Shape shape : test::kShapes) {
            const Pixels<Byte, 4> bgrx(shape);
            ThreePlanes<Byte> rgb(shape);
            const ThreePlanes<Word> deep(shape);
            Pixels<Byte> expected(shape), fromPacked = expected, fromPlanes = expected;
            Pixels<Word> expectedDeep(shape), fromDeep = expectedDeep;
            bgrx.forEachPixel([&](int x, int y) {
                for (int i = 0; i < 3; ++i) {
                    // Puts the bytes in the order red, green, blue, the reverse of the packed
                    // pixel, so that the packed and the planar conversion share one expectation.
                    rgb.plane[i].at(x, y) = bgrx.at(x, y, 2 - i);
                }
                // The weights add up to 32768, so white stays 255, and adding 16384, half the
                // divisor, rounds to nearest. Blue alone at 255 gives (3735 * 255 + 16384) / 32768
                // = 29.
                expected.at(x, y) =
                    (9798 * bgrx.at(x, y, 2) + 19235 * bgrx.at(x, y, 1) + 3735 * bgrx.at(x, y, 0) + 16384) / 32768;
                // These weights add up to 65536. The largest sum, 65535 * 65536 + 32768, just fits
                // into 32 unsigned bits but not into a signed int, hence the U suffixes.
                expectedDeep.at(x, y) = (19595U * deep.plane[0].at(x, y) + 38470U * deep.plane[1].at(x, y) +
                                         7471U * deep.plane[2].at(x, y) + 32768) /
                                        65536;
            });
            ASSERT_EQ(bgrxToGrey(bgrx.source(), fromPacked.view()), Status::Ok);
            ASSERT_EQ(rgbToGrey(rgb.source(), fromPlanes.view()), Status::Ok);
            ASSERT_EQ(rgbToGrey(deep.source(), fromDeep.view()), Status::Ok);
            EXPECT_EQ(fromPacked.samples(), expected.samples());
            EXPECT_EQ(fromPlanes.samples(), expected.samples());
            EXPECT_EQ(fromDeep.samples(), expectedDeep.samples());
        }
    });
}

// Large images write their results past the caches, from an aligned address in each row or, without gaps between
// rows, in the whole image at once.
TEST(Colour, GreyOfLargeImagesIsTheRoundedWeightedSum) {
    for (const test::Shape shape : {test::Shape{2901, 1000}, test::Shape{2897, 1001, 9}}) {
        const Pixels<Byte, 4> bgrx({shape.width, shape.height});
        const Pixels<Byte> before(shape);
        Pixels<Byte> expected = before;
        bgrx.forEachPixel([&](int x, int y) {
            expected.at(x, y) =
                (9798 * bgrx.at(x, y, 2) + 19235 * bgrx.at(x, y, 1) + 3735 * bgrx.at(x, y, 0) + 16384) / 32768;
        });
        // Each instruction set starts from the same untouched image, while the source and the
        // expectation are computed only once.
        test::forEachInstructionSet([&] {
            Pixels<Byte> actual = before;
            ASSERT_EQ(bgrxToGrey(bgrx.source(), actual.view()), Status::Ok);
            EXPECT_TRUE(actual.samples() == expected.samples()) << shape.width;
        });
    }
}

// The narrowing that packs within blocks of 16 bytes, as x86 does it, for vectors of one, two and four blocks: on
// this machine the test is the only one that sees what vectors of four blocks do.
TEST(PackOrder, PutsTheResultsOfFourVectorsNarrowedInBlocksInOrder) {
    for (const int lanes : {4, 8, 16}) {
        // Result r of vector k, numbered in their order, is r + k lanes.
        const auto packed = [&](int first, int second) {
            // Takes four results from each vector in turn, block by block. With 8 lanes, packed(0,
            // 1) gives 0 to 3, 8 to 11, 4 to 7 and 12 to 15.
            std::vector<int> halves;
            for (int block = 0; block < lanes / 4; ++block) {
                for (const int vector : {first, second}) {
                    for (int i = 0; i < 4; ++i) {
                        halves.push_back(vector * lanes + 4 * block + i);
                    }
                }
            }
            return halves;
        };
        std::vector<int> narrowed = packed(0, 1);
        const std::vector<int> high = packed(2, 3);
        narrowed.insert(narrowed.end(), high.begin(), high.end());
        std::vector<std::int32_t> order(static_cast<std::size_t>(lanes));
        packOrder(lanes, order.data());
        std::vector<int> results;
        for (const std::int32_t group : order) {
            // An entry of order is the index of a group of four neighbouring results, so entry 2
            // fetches the results at 8 to 11.
            results.insert(results.end(), narrowed.begin() + 4 * group, narrowed.begin() + 4 * group + 4);
        }
        for (int r = 0; r < 4 * lanes; ++r) {
            EXPECT_EQ(results[static_cast<std::size_t>(r)], r) << lanes << " lanes";
        }
    }
}

// Returns the largest difference of any sample between our conversion and OpenCV's for the same
// source.
template <class Sample, class Convert>
double distanceFromOpenCv(cv::ColorConversionCodes conversion, const Convert& convert) {
    ThreePlanes<Sample> src({200, 50}), dst({200, 50});
    // ASSERT_EQ contains a plain return and cannot stand in a function that returns a double, so
    // this is an EXPECT_EQ.
    EXPECT_EQ(convert(src.source(), dst.view()), Status::Ok);
    cv::Mat reference, ours = dst.merged();
    cv::cvtColor(src.merged(), reference, conversion);
    // A grey conversion writes only the first plane. The norm needs matrices with equal channel
    // counts, so that plane is taken out alone.
    if (reference.channels() == 1) {
        cv::extractChannel(dst.merged(), ours, 0);
    }
    return cv::norm(ours, reference, cv::NORM_INF);
}

TEST(Colour, AgreesWithOpenCvWithinOneStep) {
    // Gives rgbToGrey, which writes a single view, the form that distanceFromOpenCv calls, with
    // three destination planes.
    const auto grey = [](const auto& src, const auto& dst) { return rgbToGrey(src, dst[0]); };
    EXPECT_LE(distanceFromOpenCv<Byte>(cv::COLOR_RGB2GRAY, grey), 1);
    EXPECT_LE(distanceFromOpenCv<Word>(cv::COLOR_RGB2GRAY, grey), 1);
    EXPECT_LE(distanceFromOpenCv<Byte>(cv::COLOR_RGB2YUV, rgbToYuv), 1);
    EXPECT_LE(distanceFromOpenCv<Byte>(cv::COLOR_YUV2RGB, yuvToRgb), 1);
}

template <class Sample>
void expectChroma(test::Shape shape, Rounding rounding) {
    const Pixels<Sample> u(shape), v(shape);
    Pixels<Sample> shared(shape), expected = shared;
    Pixels<Sample> fullU(shape), expectedU = fullU, fullV(shape), expectedV = fullV;
    u.forEachPixel([&](int x, int y) {
        // Even columns of the shared plane hold U and odd ones V, each averaged over the same pair
        // of columns, x & ~1 and x | 1. With an odd width the last column is paired with itself:
        // at width 5, column 4 gives (u + u) / 2 = u.
        const Pixels<Sample>& plane = x % 2 == 0 ? u : v;
        const int sum = plane.at(x & ~1, y) + plane.at(std::min(x | 1, shape.width - 1), y);
        // The comparison adds 1 for Nearest and 0 for Down, so samples 3 and 4 give 4 or 3.
        expected.at(x, y) = (sum + (rounding == Rounding::Nearest)) / 2;
    });
    // This needs a pass of its own, because it reads the shared value at x | 1, which the first
    // pass has not yet written when it is at x.
    u.forEachPixel([&](int x, int y) {
        expectedU.at(x, y) = expected.at(x & ~1, y);
        // V comes from the odd column of the pair. At width 5, column 4 has no such partner and
        // takes V from column 3; at width 1 there is no V at all, and the value handed to
        // upsampleChroma, 77, is expected.
        expectedV.at(x, y) = shape.width == 1 ? 77 : expected.at((x | 1) < shape.width ? x | 1 : x - 1, y);
    });
    ASSERT_EQ(subsampleChroma(u.source(), v.source(), shared.view(), rounding), Status::Ok);
    EXPECT_EQ(shared.samples(), expected.samples());
    ASSERT_EQ(upsampleChroma<Sample>(shared.source(), fullU.view(), fullV.view(), 77), Status::Ok);
    EXPECT_EQ(fullU.samples(), expectedU.samples());
    EXPECT_EQ(fullV.samples(), expectedV.samples());
}

TEST(Chroma, PairsOfPixelsShareTheirAverage) {
    test::forEachInstructionSet([] {
        for (const test::Shape shape : test::kShapes) {
            for (const Rounding rounding : {Rounding::Down, Rounding::Nearest}) {
                expectChroma<Byte>(shape, rounding);
                expectChroma<Word>(shape, rounding);
            }
        }
    });
}

}  // namespace
}  // namespace ox::prim
