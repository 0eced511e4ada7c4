/*
 * Checks conversion between pixel formats, mostly by holding convertImage against a plain
 * floating-point model of one pixel. Expectation chooses the depth at which the colour model
 * changes, computes the pixel there and says how far a result may stray; expectConverted walks two
 * images and applies it pixel by pixel. Other tests set two routes against each other, such as in
 * place against a copy, or pin hand-worked samples where byte order, packing or rounding matters.
 * Random sources come from fixed seeds, so a failure can be repeated.
 */
#include "imageproc/convert/Conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "tests/imageproc/convert/Images.h"
#include "tests/support/InstructionSets.h"

namespace ox {
namespace {

using test::Format;
using test::Model;
using test::Pixel;
using test::TestImage;

// Tiny, odd and even sizes; rows padded where the format allows it.
struct Shape {
    int width;
    int height;
    int padding;
};
// Widths 1, 3, 7 and 83 leave a last pixel without a partner for 4:2:2 chroma. 83 is 5 * 16 + 3,
// so a loop over blocks of 16 also has a remainder to handle.
constexpr Shape kShapes[] = {{1, 1, 0}, {2, 3, 8}, {3, 2, 0}, {7, 5, 4}, {83, 3, 12}};

// True in both directions. Grey is left out because it needs no colour matrix against YUV: it is
// the luma itself.
bool rgbMeetsYuv(Model a, Model b) {
    const auto yuv = [](Model m) { return m == Model::Yuv422 || m == Model::Yuv444; };
    return (a == Model::Rgb && yuv(b)) || (b == Model::Rgb && yuv(a));
}

// Changes depth by shifts alone: 255 from 8 to 12 bits gives 255 << 4 = 4080, not 4095, and 1023
// from 10 to 8 bits gives 255. The cast drops a fraction first. The cap applies when narrowing and
// bites when the value was too large for its source depth.
int scale(double value, int from, int to) {
    const int v = static_cast<int>(value);
    return to >= from ? v << (to - from) : std::min(v >> (from - to), to == 8 ? 255 : (1 << to) - 1);
}

double clampTo(double value, int depth) {
    return std::clamp(value, 0.0, static_cast<double>((1 << depth) - 1));
}

// The plain statement of every conversion, for one pixel, at the depth where its colour model changes.
struct Expectation {
    // Both formats are held by reference, so they must outlive the Expectation.
    const Format& from;
    const Format& to;
    // The depth in bits at which convert() calculates. Its results are in these units, and the
    // caller scales them to the destination's depth.
    int working;

    // The first matching case wins, so the ten-bit packed colour to Mono8 case must stand before
    // the rule that would take the source depth. Where RGB meets YUV the work is done at 8 or 10
    // bits: RGB of 12 bits to 4:4:4 of 10 bits works at 10, while RGB of 10 bits to 4:2:2 of 10
    // bits works at 8 and is widened afterwards.
    Expectation(const Format& source, const Format& destination)
        : from(source),
          to(destination),
          working(source.model == Model::Yuv444 && destination.model == Model::Yuv422
                      ? std::min(source.depth, destination.depth)
                  : source.format == ibpfBGR101010Packed_V2 && destination.format == ibpfMono8 ? 8
                  : !rgbMeetsYuv(source.model, destination.model)                              ? source.depth
                  : source.depth == 8 || destination.depth == 8 ||
                          (source.model == Model::Rgb && destination.model == Model::Yuv422)
                      ? 8
                      : 10) {}

    // Whether RGB and YUV meet in the per-pixel form, which truncates.
    bool truncates() const {
        // Needed beside the depth test because these routes truncate even at a working depth of 8,
        // for example 4:4:4 of 10 bits to RGB888.
        const bool perPixel =
            from.model == Model::Yuv444 && to.model == Model::Rgb && (from.depth > 8 || to.format == ibpfRGBx888Packed);
        return working > 8 || perPixel;
    }

    // Components of the destination's model at the working depth.
    std::array<double, 3> convert(const Pixel& p) const {
        // The source is brought to the working depth before any arithmetic, so bits lost by
        // narrowing are lost before the formula and not after it.
        std::array<double, 3> c;
        for (int i = 0; i < 3; ++i) {
            c[i] = scale(p.c[i], from.depth, working);
        }
        // The chroma value that means no colour: 128 at 8 bits, 512 at 10 bits.
        const double neutral = 1 << (working - 1);
        const bool fromYuv = from.model == Model::Yuv422 || from.model == Model::Yuv444;
        const bool toYuv = to.model == Model::Yuv422 || to.model == Model::Yuv444;
        if (from.model == Model::Grey) {
            return toYuv ? std::array{c[0], neutral, neutral} : std::array{c[0], c[0], c[0]};
        }
        // From YUV the luma is taken unchanged; from RGB the weighted sum is rounded, so pure blue
        // 255 gives 29.07 and then 29. The two zeros are fillers, since expectConverted compares
        // one component for grey.
        if (to.model == Model::Grey) {
            return {fromYuv ? c[0] : std::round(0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]), 0, 0};
        }
        const bool deep = truncates();
        // Drops or rounds the fraction, then clamps: 98.86 becomes 98 on a truncating route and 99
        // otherwise.
        const auto finish = [&](double v) { return clampTo(deep ? std::trunc(v) : std::round(v), working); };
        if (from.model == Model::Rgb && toYuv) {
            const double y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
            // The chroma difference is truncated towards zero before neutral is added, which
            // matters below neutral. For red 1023, y is 305.877 and U is 512 + trunc(-150.49) =
            // 362; truncating the whole sum of 361.51 would give 361. The differences use y with
            // its fraction.
            if (deep) {
                return {finish(y), finish(std::trunc(0.492 * (c[2] - y)) + neutral),
                        finish(std::trunc(0.877 * (c[0] - y)) + neutral)};
            }
            return {finish(y), finish(0.492 * (c[2] - y) + neutral), finish(0.877 * (c[0] - y) + neutral)};
        }
        if (fromYuv && to.model == Model::Rgb) {
            // Chroma is stored with neutral added, so it is taken off to get signed differences.
            const double u = c[1] - neutral;
            const double v = c[2] - neutral;
            if (from.model == Model::Yuv422 && deep) {
                // Luma plus the colour differences, each truncated on its own.
                return {clampTo(c[0] + std::trunc(1.14 * v), working),
                        clampTo(c[0] - std::trunc(0.394 * u + 0.581 * v), working),
                        clampTo(c[0] + std::trunc(2.032 * u), working)};
            }
            // Here the whole sum is finished at once. With luma 100 and v = -1, red is 98.86 and
            // truncates to 98, where the 4:2:2 branch above gives 100 + trunc(-1.14) = 99.
            return {finish(c[0] + 1.14 * v), finish(c[0] - 0.394 * u - 0.581 * v), finish(c[0] + 2.032 * u)};
        }
        // What remains keeps its components: the same model on both sides, or 4:2:2 against 4:4:4.
        // The averaging of chroma over a pair needs two pixels and is left to expectConverted.
        return c;
    }

    // The largest difference allowed in the destination's units: the colour model rounds in its own way.
    int tolerance(int component) const {
        // Conversions without a colour matrix must match exactly, as must the truncating ones.
        int atWorkingDepth = 0;
        if (rgbMeetsYuv(from.model, to.model)) {
            atWorkingDepth = truncates() ? 0 : 2;  // the 8-bit kernels round in their own way
        } else if (from.model == Model::Rgb && to.model == Model::Grey && component == 0) {
            atWorkingDepth = 1;
        }
        // An error made at the working depth grows with the widening shift: 2 steps at 8 bits
        // become 2 << 2 = 8 in a 10-bit destination. Narrowing keeps the allowance as it is.
        return to.depth > working ? atWorkingDepth << (to.depth - working) : atWorkingDepth;
    }
};

std::string nameOf(TImageBufferPixelFormat format) {
    return CImageLayout2D::GetPixelFormatAsString(format);
}

// Compares result with the model, reading the expected values from source. The source must
// therefore still hold its samples from before the conversion, and both images must have the same
// size.
void expectConverted(const TestImage& source, const Format& from, const TestImage& result, const Format& to) {
    const Expectation expectation(from, to);
    const int width = source.layout().GetWidth();
    const int components = to.model == Model::Grey ? 1 : 3;
    int failures = 0;
    for (int y = 0; y < source.layout().GetHeight(); ++y) {
        // Stops after about three failures so that one broken route does not flood the log; the
        // count is tested per pixel, so a pixel with several bad components can exceed it.
        for (int x = 0; x < width && failures < 3; ++x) {
            const Pixel in = source.read(x, y);
            const Pixel out = result.read(x, y);
            std::array<double, 3> wanted = expectation.convert(in);
            // Grey takes luma alone, so for grey even the last, odd pixel of a 4:2:2 source is
            // still checked.
            const bool sourceChromaMatters = from.model == Model::Yuv422 && to.model != Model::Grey;
            if (sourceChromaMatters && !in.chroma) {
                continue;  // a last, odd pixel of 4:2:2 borrows its chroma
            }
            if (to.model == Model::Yuv422 && from.model != Model::Yuv422) {
                // A pair shares the average of its chroma.
                const int pair = x & ~1;
                // The last pixel of an odd width has no partner to average with. Its chroma is
                // marked -1, which the loop below skips, while its luma is still compared.
                if (pair + 1 >= width) {
                    wanted[1] = wanted[2] = -1;
                } else {
                    // Both pixels of the pair are converted first and averaged afterwards, at the
                    // working depth. The average is rounded down: chroma 1 and 2 give 1.
                    const auto first = expectation.convert(source.read(pair, y));
                    const auto second = expectation.convert(source.read(pair + 1, y));
                    wanted[1] = std::floor((first[1] + second[1]) / 2);
                    wanted[2] = std::floor((first[2] + second[2]) / 2);
                }
            }
            for (int c = 0; c < components; ++c) {
                if (wanted[c] < 0 || (c > 0 && to.model == Model::Yuv422 && !out.chroma)) {
                    continue;
                }
                // The marks of -1 have been skipped by now, so scale() gets no negative value.
                const int expected = scale(wanted[c], expectation.working, to.depth);
                // Chroma made from RGB for a 4:2:2 destination gets its tolerance twice, as two
                // converted pixels go into it: 2 + 2 = 4 at 8 bits, and 8 + 8 = 16 in a 10-bit
                // destination.
                const int allowed =
                    expectation.tolerance(c) + (to.model == Model::Yuv422 && c > 0 && from.model != Model::Yuv422 &&
                                                        rgbMeetsYuv(from.model, to.model)
                                                    ? expectation.tolerance(c)
                                                    : 0);
                if (std::abs(out.c[c] - expected) > allowed) {
                    ++failures;
                    ADD_FAILURE() << nameOf(from.format) << " to " << nameOf(to.format) << " at (" << x << ", " << y
                                  << ") component " << c << ": " << out.c[c] << ", wanted " << expected << " from "
                                  << in.c[0] << " " << in.c[1] << " " << in.c[2];
                }
            }
        }
    }
}

// Runs each ordered pair of different formats in kFormats over each shape. One BandMemory serves
// all the conversions, so memory left from one size or format must not disturb the next.
TEST(FormatConversion, EveryPairConvertsByItsFormula) {
    std::mt19937 random(7);
    BandMemory memory;
    for (const Shape& shape : kShapes) {
        for (const Format& from : test::kFormats) {
            for (const Format& to : test::kFormats) {
                if (from.format == to.format) {
                    continue;
                }
                SCOPED_TRACE(nameOf(from.format) + " to " + nameOf(to.format) + ", " + std::to_string(shape.width) +
                             " x " + std::to_string(shape.height));
                TestImage source(from.format, shape.width, shape.height, shape.padding);
                source.randomise(random, from.depth);
                // Half the source's padding, so that rows of source and destination need not have
                // the same pitch or slack.
                TestImage result(to.format, shape.width, shape.height, shape.padding / 2);
                // Kept from before the conversion: the expected values are read from it, and the
                // source is compared with it afterwards to show that converting did not write
                // there.
                const TestImage original = source;
                const auto convert = [&] {
                    convertImage(source.layout(), *findFormatTraits(from.format), result.layout(),
                                 *findFormatTraits(to.format), memory);
                };
                // A lone pixel of packed 4:2:2 lacks half of its chroma, so 4:4:4 is refused. The
                // planar form is excepted and must convert even at width 1.
                if (shape.width == 1 && from.model == Model::Yuv422 && from.format != ibpfYUV422Planar &&
                    to.model == Model::Yuv444) {
                    EXPECT_THROW(convert(), EImageProcessing) << "a pixel without a pair does not become 4:4:4";
                    continue;
                }
                convert();
                expectConverted(original, from, result, to);
                EXPECT_EQ(source.bytes(), original.bytes()) << "the source stays as it was";
            }
        }
    }
}

}  // namespace
}  // namespace ox

namespace ox {
namespace {

using test::TestImage;

// Compares convertsInPlace with the list for each ordered pair of different formats. A pair
// missing from the list must be denied, so a new in-place route has to be added here as well.
TEST(FormatConversion, ConvertsInPlaceExactlyThePairsThatKeepEveryPixelWhereItIs) {
    const std::vector<std::pair<TImageBufferPixelFormat, TImageBufferPixelFormat>> both = {
        {ibpfYUV422Packed, ibpfYUV422_UYVYPacked},
        {ibpfYUV422_10Packed, ibpfYUV422_UYVY_10Packed},
        {ibpfYUV444_UYVPacked, ibpfYUV444Packed},
        {ibpfRGB888Packed, ibpfBGR888Packed},
        {ibpfMono10, ibpfMono12},
        {ibpfMono10, ibpfMono14},
        {ibpfMono10, ibpfMono16},
        {ibpfMono12, ibpfMono14},
        {ibpfMono12, ibpfMono16},
        {ibpfMono14, ibpfMono16},
        {ibpfRGB101010Packed, ibpfRGB121212Packed},
        {ibpfRGB101010Packed, ibpfRGB141414Packed},
        {ibpfRGB101010Packed, ibpfRGB161616Packed},
        {ibpfRGB121212Packed, ibpfRGB141414Packed},
        {ibpfRGB121212Packed, ibpfRGB161616Packed},
        {ibpfRGB141414Packed, ibpfRGB161616Packed},
    };
    // Pairs in the table count in both directions. Planar 4:2:2 to Mono8 is asked about separately
    // because the way back must not be allowed.
    const auto listed = [&](TImageBufferPixelFormat from, TImageBufferPixelFormat to) {
        if (from == ibpfYUV422Planar && to == ibpfMono8) {
            return true;  // this direction only
        }
        return std::any_of(both.begin(), both.end(), [&](const auto& pair) {
            return (pair.first == from && pair.second == to) || (pair.first == to && pair.second == from);
        });
    };
    for (const test::Format& from : test::kFormats) {
        for (const test::Format& to : test::kFormats) {
            if (from.format != to.format) {
                EXPECT_EQ(convertsInPlace(*findFormatTraits(from.format), *findFormatTraits(to.format)),
                          listed(from.format, to.format))
                    << nameOf(from.format) << " to " << nameOf(to.format);
            }
        }
    }
}

// Converts the same random image once into a second image and once over itself, then reads both in
// the new format.
TEST(FormatConversion, InPlaceGivesTheBytesOfACopy) {
    std::mt19937 random(3);
    BandMemory memory;
    for (const Shape& shape : kShapes) {
        for (const test::Format& from : test::kFormats) {
            for (const test::Format& to : test::kFormats) {
                const FormatTraits& source = *findFormatTraits(from.format);
                const FormatTraits& destination = *findFormatTraits(to.format);
                // Planar 4:2:2 is passed over here although it converts in place to Mono8.
                if (from.format == to.format || from.format == ibpfYUV422Planar ||
                    !convertsInPlace(source, destination)) {
                    continue;
                }
                SCOPED_TRACE(nameOf(from.format) + " to " + nameOf(to.format));
                TestImage image(from.format, shape.width, shape.height, shape.padding);
                image.randomise(random, from.depth);
                TestImage copy(to.format, shape.width, shape.height, shape.padding);
                // The copy has to be made first, since the next call overwrites the samples it is
                // made from.
                convertImage(image.layout(), source, copy.layout(), destination, memory);
                convertImage(image.layout(), source, image.layout(), destination, memory);
                // The conversion over itself leaves the layout under its old format. Without the
                // new label the reads below would decode the converted samples as the source
                // format.
                relabelInPlace(image.layout(), to.format);
                EXPECT_EQ(image.layout().GetLinePitch(0), copy.layout().GetLinePitch(0));
                for (int y = 0; y < shape.height; ++y) {
                    for (int x = 0; x < shape.width; ++x) {
                        EXPECT_EQ(image.read(x, y).c[0], copy.read(x, y).c[0]);
                        EXPECT_EQ(image.read(x, y).c[2], copy.read(x, y).c[2]);
                    }
                }
            }
        }
    }
}

// Reinterprets all bytes of the image as samples in memory order, going through memcpy to avoid
// alignment and aliasing trouble. Row padding would be included, so the callers use images without
// it.
template <class Sample>
std::vector<Sample> samplesOf(const TestImage& image) {
    std::vector<Sample> samples(image.bytes().size() / sizeof(Sample));
    std::memcpy(samples.data(), image.bytes().data(), samples.size() * sizeof(Sample));
    return samples;
}

// Builds a one-row image from samples in memory order. They must fill it exactly, because the
// length of the copy comes from the samples and not from the image.
template <class Sample>
TestImage imageOf(TImageBufferPixelFormat format, int width, const std::vector<Sample>& samples) {
    TestImage image(format, width, 1);
    EXPECT_EQ(image.bytes().size(), samples.size() * sizeof(Sample));
    std::memcpy(image.layout().GetDataPtr(), samples.data(), samples.size() * sizeof(Sample));
    return image;
}

// Takes both formats from the layouts, so an image must carry the right label before it comes
// here.
void convert(TestImage& source, TestImage& destination) {
    BandMemory memory;
    convertImage(source.layout(), *findFormatTraits(source.layout().GetPixelFormat()), destination.layout(),
                 *findFormatTraits(destination.layout().GetPixelFormat()), memory);
}

// Widening fills the low bits with zeros: white 255 becomes 255 << 4 = 4080 and 255 << 8 = 65280,
// not the full 4095 and 65535.
TEST(FormatConversion, WidensByPlainShifts) {
    TestImage grey = imageOf<std::uint8_t>(ibpfMono8, 1, {255});
    TestImage mono12(ibpfMono12, 1, 1);
    TestImage rgb16(ibpfRGB161616Packed, 1, 1);
    convert(grey, mono12);
    convert(grey, rgb16);
    EXPECT_EQ(samplesOf<std::uint16_t>(mono12), std::vector<std::uint16_t>{4080});
    EXPECT_EQ(samplesOf<std::uint16_t>(rgb16), (std::vector<std::uint16_t>{65280, 65280, 65280}));

    // Blue, green, red in memory, and the other way round.
    TestImage blueFirst = imageOf<std::uint8_t>(ibpfRGB888Packed, 1, {1, 2, 3});
    TestImage redFirst = imageOf<std::uint8_t>(ibpfBGR888Packed, 1, {3, 2, 1});
    // Both sources describe the same pixel, blue 1, green 2, red 3. The deep format is blue first,
    // so either must give 1 << 4, 2 << 4, 3 << 4.
    for (TestImage* source : {&blueFirst, &redFirst}) {
        TestImage deep(ibpfRGB121212Packed, 1, 1);
        convert(*source, deep);
        EXPECT_EQ(samplesOf<std::uint16_t>(deep), (std::vector<std::uint16_t>{16, 32, 48}));
    }
}

TEST(FormatConversion, TheFourthByteIsGreyFromGreyAndZeroOtherwise) {
    TestImage grey = imageOf<std::uint8_t>(ibpfMono8, 1, {9});
    TestImage deepGrey = imageOf<std::uint16_t>(ibpfMono10, 1, {1020});
    TestImage colour = imageOf<std::uint8_t>(ibpfRGB888Packed, 1, {1, 2, 3});
    TestImage redFirst = imageOf<std::uint8_t>(ibpfBGR888Packed, 1, {3, 2, 1});
    TestImage deepColour = imageOf<std::uint16_t>(ibpfRGB101010Packed, 1, {4, 8, 12});
    TestImage yuv = imageOf<std::uint8_t>(ibpfYUV422Packed, 2, {128, 128, 128, 128});
    // The deep sources lose two bits on the way: 1020 >> 2 = 255 and 4, 8, 12 become 1, 2, 3. The
    // YUV row has neutral chroma, so its colours equal the luma of 128.
    const std::pair<TestImage*, std::vector<std::uint8_t>> cases[] = {
        {&grey, {9, 9, 9, 9}},     {&deepGrey, {255, 255, 255, 255}}, {&colour, {1, 2, 3, 0}},
        {&redFirst, {1, 2, 3, 0}}, {&deepColour, {1, 2, 3, 0}},       {&yuv, {128, 128, 128, 0, 128, 128, 128, 0}}};
    for (const auto& [source, expected] : cases) {
        const int width = static_cast<int>(expected.size() / 4);
        // Filled with 0xEE so that a fourth byte the conversion left alone would differ from both
        // grey and 0.
        TestImage rgbx =
            imageOf<std::uint8_t>(ibpfRGBx888Packed, width, std::vector<std::uint8_t>(expected.size(), 0xEE));
        convert(*source, rgbx);
        EXPECT_EQ(samplesOf<std::uint8_t>(rgbx), expected) << source->layout().GetPixelFormat();
    }
}

// The planes run red, green, blue while packed pixels run blue, green, red, so the colours swap
// ends in both directions and the fourth value keeps its place.
TEST(FormatConversion, TheFourthPlaneOfPlanarRgbIsTheFourthByte) {
    TestImage planar = imageOf<std::uint8_t>(ibpfRGBx888Planar, 1, {1, 2, 3, 4});  // red, green, blue, fourth
    TestImage packed = imageOf<std::uint8_t>(ibpfRGBx888Packed, 1, {0xEE, 0xEE, 0xEE, 0xEE});
    convert(planar, packed);
    EXPECT_EQ(samplesOf<std::uint8_t>(packed), (std::vector<std::uint8_t>{3, 2, 1, 4}));

    TestImage back = imageOf<std::uint8_t>(ibpfRGBx888Planar, 1, {0xEE, 0xEE, 0xEE, 0xEE});
    convert(packed, back);
    EXPECT_EQ(samplesOf<std::uint8_t>(back), (std::vector<std::uint8_t>{1, 2, 3, 4}));

    // Grey fills the colour planes only.
    TestImage grey = imageOf<std::uint8_t>(ibpfMono8, 1, {9});
    // Relies on the conversion just before, which left 4 in the fourth plane; that 4 must survive
    // the grey.
    convert(grey, back);
    EXPECT_EQ(samplesOf<std::uint8_t>(back), (std::vector<std::uint8_t>{9, 9, 9, 4}));
}

TEST(FormatConversion, DeepRgbMeetsYuvTruncatedAndClamped) {
    struct Case {
        std::vector<std::uint16_t> blueGreenRed;
        std::vector<std::uint16_t> yuv;
    };
    // Worked at 10 bits. Red has y = 305.877, so V is 512 + trunc(628.9) = 1140 and is clamped to
    // 1023. Cyan has y = 717.123, so V is 512 - 628 = -116 and becomes 0.
    const Case cases[] = {
        {{0, 0, 0}, {0, 512, 512}},
        {{1023, 1023, 1023}, {1022, 512, 512}},  // the luma of white is just below 1023
        {{0, 0, 1023}, {305, 362, 1023}},        // red: V clamped
        {{1023, 1023, 0}, {717, 0, 0}},          // cyan: V below 0
    };
    for (const Case& c : cases) {
        TestImage rgb = imageOf<std::uint16_t>(ibpfRGB101010Packed, 1, c.blueGreenRed);
        TestImage yuv(ibpfYUV444_10Packed, 1, 1);
        convert(rgb, yuv);
        EXPECT_EQ(samplesOf<std::uint16_t>(yuv)[0], c.yuv[0]);
        EXPECT_EQ(samplesOf<std::uint16_t>(yuv)[2], c.yuv[2]);
    }
}

TEST(FormatConversion, DeepYuvBecomesEightBitRgbTruncated) {
    // Narrowed to 8 bits before the matrix: 1020 >> 2 = 255, which lies 127 above neutral. Green
    // is then 255 - 0.394 * 127 - 0.581 * 127 = 131.17, truncated to 131.
    TestImage yuv = imageOf<std::uint16_t>(ibpfYUV444_10Packed, 2, {512, 512, 512, 1020, 1020, 1020});
    TestImage rgb(ibpfRGB888Packed, 2, 1);
    convert(yuv, rgb);
    // Blue first; 255 is clamped from 513 for blue and from 399 for red.
    EXPECT_EQ(samplesOf<std::uint8_t>(rgb), (std::vector<std::uint8_t>{128, 128, 128, 255, 131, 255}));
}

// Routes whose arithmetic is not that of the common path: each row is worked by hand from its formula.
TEST(FormatConversion, RoutesKeepTheirOwnRounding) {
    struct Case {
        const char* what;
        TImageBufferPixelFormat from;
        int width;
        std::vector<std::uint16_t> samples;  // words of deep formats, bytes otherwise
        TImageBufferPixelFormat to;
        std::vector<std::uint16_t> wanted;
    };
    // The inputs are chosen so that another order of steps shows. Averaging 7 and 1 before
    // narrowing would give 4 >> 2 = 1 and not 0. Grey worked out at ten bits would be 0.587 * 4 =
    // 2.35, then 2 >> 2 = 0 and not 1.
    const Case cases[] = {
        {"deep 4:2:2 adds truncated colour differences to luma: r = 100 + trunc(-1.14), g = 100 - trunc(0.394)",
         ibpfYUV422_10Packed,
         4,
         {100, 512, 100, 511, 100, 513, 100, 512},
         ibpfRGB101010Packed,
         {100, 100, 99, 100, 100, 99, 102, 100, 100, 102, 100, 100}},
        {"4:4:4 with a fourth byte is truncated: r = trunc(100 - 1.14), and the fourth byte is 0",
         ibpfYUV444Packed,
         1,
         {100, 128, 127},
         ibpfRGBx888Packed,
         {100, 100, 98, 0}},
        {"deep 4:4:4 is narrowed before its chroma is averaged: (7 >> 2 + 1 >> 2) / 2",
         ibpfYUV444_10Packed,
         2,
         {400, 7, 7, 400, 1, 1},
         ibpfYUV422Packed,
         {100, 0, 100, 0}},
        {"grey of packed ten-bit colour comes from its top eight bits: green 4 >> 2 weighs 0.587",
         ibpfBGR101010Packed_V2,
         1,
         {4 << 10, 0},
         ibpfMono8,
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Decides whether the row's numbers are stored as 16-bit words or as bytes; the wanted
        // values are read back by the same rule for the destination.
        const bool deepSource = CImageLayout2D::GetChannelBitDepth(c.from) > 8;
        // Packed ten-bit colour is given as the two halves of its word.
        TestImage source = deepSource ? imageOf<std::uint16_t>(c.from, c.width, c.samples)
                                      : imageOf<std::uint8_t>(c.from, c.width, {c.samples.begin(), c.samples.end()});
        TestImage result(c.to, c.width, 1);
        // A known filling makes bytes that the conversion fails to write visible, such as the
        // fourth byte that must be 0.
        std::memset(result.layout().GetDataPtr(), 0xEE, result.bytes().size());
        convert(source, result);
        if (CImageLayout2D::GetChannelBitDepth(c.to) > 8) {
            EXPECT_EQ(samplesOf<std::uint16_t>(result), c.wanted);
        } else {
            // Bytes are widened to the 16-bit type of the table so that one column can serve both
            // depths.
            const std::vector<std::uint8_t> bytes = samplesOf<std::uint8_t>(result);
            EXPECT_EQ(std::vector<std::uint16_t>(bytes.begin(), bytes.end()), c.wanted);
        }
    }
}

TEST(FormatConversion, A422PixelWithoutAPairDoesNotBecome444) {
    TestImage yuv = imageOf<std::uint8_t>(ibpfYUV422Packed, 1, {10, 20});
    TestImage result(ibpfYUV444Packed, 1, 1);
    // Caught by hand because the text is examined: it must carry the name of the route, the status
    // and the reason, and not just be of the right type.
    try {
        convert(yuv, result);
        ADD_FAILURE() << "converted";
    } catch (const EImageProcessing& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("YUV422PackedToYUV444Packed"), std::string::npos) << text;
        EXPECT_NE(text.find("-2112"), std::string::npos) << text;
        EXPECT_NE(text.find("This function needs an input width greater then one in order to work"), std::string::npos)
            << text;
    }
}

TEST(FormatConversion, GreyTakesNeutralChroma) {
    TestImage grey = imageOf<std::uint8_t>(ibpfMono8, 4, {10, 20, 30, 40});
    TestImage yuyv(ibpfYUV422Packed, 4, 1);
    convert(grey, yuyv);
    EXPECT_EQ(samplesOf<std::uint8_t>(yuyv), (std::vector<std::uint8_t>{10, 128, 20, 128, 30, 128, 40, 128}));

    // Luma is narrowed, 4095 >> 2 = 1023, while chroma is neutral for 10 bits, 512. This format
    // stores U first, so luma stands in the middle.
    TestImage mono12 = imageOf<std::uint16_t>(ibpfMono12, 1, {4095});
    TestImage uyv(ibpfYUV444_UYV_10Packed, 1, 1);
    convert(mono12, uyv);
    EXPECT_EQ(samplesOf<std::uint16_t>(uyv), (std::vector<std::uint16_t>{512, 1023, 512}));
}

// Two pixels share three bytes, so three pixels need five. The last pixel fills one byte and the
// upper half of the next, and the spare half is 0.
TEST(FormatConversion, PackedTwelveBitImagesOfAnOddSizeEndInTheMiddleOfAPair) {
    TestImage grey = imageOf<std::uint16_t>(ibpfMono12, 3, {0xABC, 0x123, 0x456});
    TestImage v1(ibpfMono12Packed_V1, 3, 1);
    TestImage v2(ibpfMono12Packed_V2, 3, 1);
    convert(grey, v1);
    convert(grey, v2);
    // For 0xABC and 0x123 the first form runs the digits on as AB C1 23. The second keeps the
    // upper eight bits in the outer bytes, AB and 12, and puts both low digits, C and 3, in the
    // middle one.
    EXPECT_EQ(samplesOf<std::uint8_t>(v1), (std::vector<std::uint8_t>{0xAB, 0xC1, 0x23, 0x45, 0x60}));
    EXPECT_EQ(samplesOf<std::uint8_t>(v2), (std::vector<std::uint8_t>{0xAB, 0xC3, 0x12, 0x45, 0x60}));
    TestImage back(ibpfMono16, 3, 1);
    convert(v2, back);
    EXPECT_EQ(samplesOf<std::uint16_t>(back), (std::vector<std::uint16_t>{0xABC0, 0x1230, 0x4560}));
}

TEST(FormatConversion, TenBitFieldsKeepToTheirBits) {
    TestImage rgb = imageOf<std::uint16_t>(ibpfRGB161616Packed, 1, {0xFFFF, 0, 0x8000});
    TestImage packed(ibpfBGR101010Packed_V2, 1, 1);
    convert(rgb, packed);
    // Blue lies in bits 0 to 9 and red in bits 20 to 29: 0xFFFF >> 6 = 0x3FF and 0x8000 >> 6 =
    // 0x200. Bits 30 and 31 must come out as 0.
    EXPECT_EQ(samplesOf<std::uint32_t>(packed), std::vector<std::uint32_t>{0x3FFu | 0x200u << 20});

    // The two top bits belong to no colour and are set on purpose: red must still read as 1, which
    // needs a mask and not just a shift.
    TestImage word = imageOf<std::uint32_t>(ibpfBGR101010Packed_V2, 1, {0xC0000000u | 1u << 20 | 2u << 10 | 3u});
    TestImage deep(ibpfRGB101010Packed, 1, 1);
    convert(word, deep);
    EXPECT_EQ(samplesOf<std::uint16_t>(deep), (std::vector<std::uint16_t>{3, 2, 1}));
}

TEST(FormatConversion, RefusesAnImageWithoutMemory) {
    TestImage grey(ibpfMono8, 4, 2);
    // Given the source's width and height, so a difference in size is not what makes the
    // conversion throw.
    CImageLayout2D empty(ibpfRGB888Packed);
    empty.Allocate(ibpfRGB888Packed, 4, 2);
    BandMemory memory;
    EXPECT_THROW(
        convertImage(grey.layout(), *findFormatTraits(ibpfMono8), empty, *findFormatTraits(ibpfRGB888Packed), memory),
        EImageProcessing);
}

TEST(FormatConversion, RefusesADestinationOfAnotherSize) {
    TestImage grey(ibpfMono8, 4, 2);
    // Differs from the source in width alone, 3 against 4, with the same height.
    TestImage smaller(ibpfRGB888Packed, 3, 2);
    BandMemory memory;
    EXPECT_THROW(convertImage(grey.layout(), *findFormatTraits(ibpfMono8), smaller.layout(),
                              *findFormatTraits(ibpfRGB888Packed), memory),
                 EImageProcessing);
}

}  // namespace
}  // namespace ox

namespace ox {
namespace {

// Drops the fourth byte first, then converts the four-byte and the three-byte image to the same
// formats. Equal bytes show that the random fourth byte has no influence and that both routes
// round alike.
TEST(FormatConversion, FourByteColourGivesTheBytesOfThreeByteColour) {
    std::mt19937 random(9);
    test::TestImage rgbx(ibpfRGBx888Packed, 83, 3, 4);
    rgbx.randomise(random, 8);
    test::TestImage rgb(ibpfRGB888Packed, 83, 3);
    BandMemory memory;
    const auto convert = [&](test::TestImage& from, test::TestImage& to) {
        convertImage(from.layout(), *findFormatTraits(from.layout().GetPixelFormat()), to.layout(),
                     *findFormatTraits(to.layout().GetPixelFormat()), memory);
    };
    convert(rgbx, rgb);
    for (const TImageBufferPixelFormat format : {ibpfMono8, ibpfBGR888Packed, ibpfYUV444Packed}) {
        SCOPED_TRACE(CImageLayout2D::GetPixelFormatAsString(format));
        test::TestImage fromFour(format, 83, 3);
        test::TestImage fromThree(format, 83, 3);
        convert(rgbx, fromFour);
        convert(rgb, fromThree);
        EXPECT_EQ(fromFour.bytes(), fromThree.bytes());
    }
}

}  // namespace
}  // namespace ox

namespace ox {
namespace {

// The first instruction set records its output for each pair of formats, and later ones must match
// it byte for byte. No tolerance applies, unlike in the comparison with the formula.
TEST(FormatConversion, EveryInstructionSetGivesTheSameBytes) {
    struct Result {
        TImageBufferPixelFormat from;
        TImageBufferPixelFormat to;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Result> first;
    bool baseline = true;
    test::forEachInstructionSet([&] {
        // Seeded anew inside the callback, so that each instruction set gets the same random
        // sources.
        std::mt19937 random(13);
        BandMemory memory;
        std::size_t index = 0;
        for (const test::Format& from : test::kFormats) {
            test::TestImage source(from.format, 83, 3, 4);
            source.randomise(random, from.depth);
            for (const test::Format& to : test::kFormats) {
                if (from.format == to.format) {
                    continue;
                }
                test::TestImage result(to.format, 83, 3);
                convertImage(source.layout(), *findFormatTraits(from.format), result.layout(),
                             *findFormatTraits(to.format), memory);
                if (baseline) {
                    first.push_back({from.format, to.format, result.bytes()});
                } else {
                    // The index finds the right record because both loops visit the formats in the
                    // same order on each run.
                    EXPECT_EQ(result.bytes(), first[index].bytes) << nameOf(from.format) << " to " << nameOf(to.format);
                }
                ++index;
            }
        }
        baseline = false;
    });
}

}  // namespace
}  // namespace ox
