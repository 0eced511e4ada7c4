/*
 * Checks how BayerConverterHandle keeps its settings and how its conversions pick a region and a
 * kernel. The first tests look at the stored state: tables, depth, parity and origin. Many of the
 * conversion tests then run the handle on one destination and call the expected kernel directly on
 * an identical copy, and comparing the complete memory also exposes bytes written outside the
 * region. The others use mosaics of known colours, whose results can be worked out by hand.
 */
#include "imageproc/routines/BayerConverter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "imageproc/routines/Demosaic.h"
#include "imageproc/routines/PackedDemosaic.h"
#include "tests/imageproc/routines/Images.h"
#include "tests/imageproc/routines/Mosaic.h"

namespace ox {
namespace {

using Byte = std::uint8_t;
using Word = std::uint16_t;

template <class Sample>
std::vector<Sample> randomSamples(std::size_t count, unsigned maximum) {
    // Seeding with the count makes the data repeatable: the same count and maximum give the same
    // samples on each run. The maximum must stay below the largest unsigned value, since adding 1
    // to that would wrap to 0 and divide by zero.
    std::mt19937 random(count);
    std::vector<Sample> samples(count);
    for (Sample& s : samples) {
        s = static_cast<Sample>(random() % (maximum + 1));
    }
    return samples;
}

// Copies the entries, so the result stays valid when the handle later rebuilds its tables.
std::vector<Word> table(const LookupTable16& lut) {
    return {lut.entries(), lut.entries() + lut.count()};
}

// The table that maps each sample to itself. The count may be at most 65536, because larger
// indices would wrap in a 16-bit entry.
std::vector<Word> identity(std::size_t count) {
    std::vector<Word> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        entries[i] = static_cast<Word>(i);
    }
    return entries;
}

TEST(BayerConverter, StartsNeutral) {
    const BayerConverterHandle handle;
    const BayerConverter& c = handle.converter();
    EXPECT_EQ(table(c.lutR), identity(256));
    EXPECT_EQ(table(c.lutG), identity(256));
    EXPECT_EQ(table(c.lutB), identity(256));
    EXPECT_EQ(c.depth, 8U);
    EXPECT_TRUE(c.unitGains());
    EXPECT_EQ(c.offsetR + c.offsetG + c.offsetB, 0.0);
    EXPECT_EQ(c.weightU, 1.0);
    EXPECT_EQ(c.weightV, 1.0);
    EXPECT_EQ(c.parity, 0U);
    EXPECT_EQ(c.originX, 0);
    EXPECT_EQ(c.originY, 0U);
    EXPECT_FALSE(handle.hasSimdPath());
}

TEST(BayerConverter, TablesTruncateAndLimitTheGainedValues) {
    struct Case {
        double gain, offset;
        std::uint32_t depth;
        std::size_t index;
        Word entry;
    };
    // Each entry is index * gain + offset, truncated and limited to the depth's range: 3 * 1.5 =
    // 4.5 gives 4, 128 * 2 = 256 gives 255, 255 - 10 gives 245, and 65535 * 0.5 = 32767.5 gives
    // 32767. A gain that is not a number gives 0.
    const Case cases[] = {{2.0, 0.0, 8, 127, 254},    {2.0, 0.0, 8, 128, 255},      {2.0, 0.0, 8, 255, 255},
                          {1.0, -10.0, 8, 10, 0},     {1.0, -10.0, 8, 255, 245},    {1.5, 0.0, 8, 3, 4},
                          {2.0, 0.0, 12, 4095, 4095}, {0.5, 0.0, 16, 65535, 32767}, {NAN, 0.0, 8, 9, 0}};
    for (const Case& one : cases) {
        BayerConverterHandle handle;
        // Only red gets the gain and offset under test, so the green table must remain the
        // identity.
        handle.setGainOffset(one.gain, one.offset, 1.0, 0.0, 1.0, 0.0, one.depth);
        const BayerConverter& c = handle.converter();
        // A table has one entry per possible sample, 4096 at depth 12. The check comes first and
        // stops the test, because the next line indexes into the table.
        ASSERT_EQ(c.lutR.count(), std::size_t{1} << one.depth);
        EXPECT_EQ(c.lutR.entries()[one.index], one.entry) << one.gain << " " << one.offset << " " << one.index;
        EXPECT_EQ(table(c.lutG), identity(c.lutR.count()));
    }
}

TEST(BayerConverter, SettersChangeOnlyWhatTheyName) {
    BayerConverterHandle handle;
    // Changing the depth resizes the tables, and with gains of 1 they remain the identity.
    handle.setBitDepth(12);
    EXPECT_EQ(table(handle.converter().lutB), identity(4096));
    handle.setBitDepth(16);
    EXPECT_EQ(table(handle.converter().lutB), identity(65536));
    handle.setGainOffset(1.25, 2.0, 1.5, 3.0, 1.75, 4.0, 10);
    double gain = 0;
    std::uint32_t depth = 0;
    // Null pointers mark the values the caller does not want; the others are still delivered.
    handle.getGainOffset(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &depth);
    EXPECT_EQ(depth, 10U);
    handle.getGainOffset(nullptr, nullptr, nullptr, nullptr, &gain, nullptr, nullptr);
    EXPECT_EQ(gain, 1.75);
    handle.setOrigin(4, 7);
    // A negative x leaves the stored x alone while y is still taken, so the origin goes from (4,
    // 7) to (4, 5).
    handle.setOrigin(-1, 5);
    EXPECT_EQ(handle.converter().originX, 4);
    EXPECT_EQ(handle.converter().originY, 5U);
    // The address is kept as well as one entry, to show that setting the parity does not rebuild
    // the tables.
    const Word* entries = handle.converter().lutR.entries();
    const Word entry = entries[100];
    handle.setParity(3);
    EXPECT_EQ(handle.converter().parity, 3U);
    EXPECT_EQ(handle.converter().lutR.entries(), entries);
    EXPECT_EQ(handle.converter().lutR.entries()[100], entry);
}

// A mosaic and a destination larger than the region, whose other bytes must stay.
struct Conversion {
    // The order of the members matters: each descriptor is made from memory initialised before it,
    // and expectedMemory is copied once outputMemory has been described, so both destinations
    // start with the same bytes.
    Conversion(std::uint32_t width, std::uint32_t height, int sampleBytes, std::uint16_t dstBytesPerPixel,
               std::uint32_t dstWidth, std::uint32_t dstHeight)
        : mosaicMemory(randomSamples<Byte>(width * height * sampleBytes + 8, 255)),
          mosaic(test::describe(mosaicMemory, width, height, static_cast<std::uint16_t>(sampleBytes),
                                static_cast<std::uint16_t>(8 * sampleBytes), 1, 4)),
          outputMemory(randomSamples<Byte>(dstWidth * dstHeight * dstBytesPerPixel + 8, 255)),
          output(test::describe(outputMemory, dstWidth, dstHeight, dstBytesPerPixel, 24, 3, 2)),
          expectedMemory(outputMemory),
          expected(output) {
        // The copied descriptor still points at outputMemory and must be redirected, or handle and
        // kernel would write to the same place and the comparison would prove nothing. For the
        // same reason a copy of a Conversion would still point into the buffers of the first.
        expected.pData = reinterpret_cast<Byte*>(expectedMemory.data());
    }

    std::vector<Byte> mosaicMemory;
    TIMAGE mosaic;
    std::vector<Byte> outputMemory;
    TIMAGE output;
    std::vector<Byte> expectedMemory;
    TIMAGE expected;
};

TEST(BayerConversion, FillsOnlyTheSharedRegionFromTheOrigin) {
    BayerConverterHandle handle;
    handle.setParity(2);
    handle.setOrigin(3, 1);
    // From (3, 1) the 9 x 7 mosaic has 6 x 6 samples left, and the destination takes 5 x 4 of
    // them. The kernel gets the stored parity as it is, not adjusted for the odd origin.
    Conversion c(9, 7, 1, 4, 5, 4);
    handle.convertLinearRGB32(c.mosaic, c.output);
    linearBayerToRGB(2, 5, 4, imageRowAddress(c.mosaic, 1) + 3, static_cast<int>(c.mosaic.pitch), c.expected.pData,
                     static_cast<int>(c.expected.pitch), 4);
    EXPECT_EQ(c.outputMemory, c.expectedMemory);
    // An origin near the source's end leaves a region as wide as what remains of it.
    handle.setOrigin(7, 5);
    // Here the source is the limit: from (7, 5) only 9 - 7 = 2 columns and 7 - 5 = 2 rows remain,
    // though the destination could hold 9 x 7.
    Conversion narrow(9, 7, 1, 3, 9, 7);
    handle.convertLinearRGB24(narrow.mosaic, narrow.output);
    linearBayerToRGB(2, 2, 2, imageRowAddress(narrow.mosaic, 5) + 7, static_cast<int>(narrow.mosaic.pitch),
                     narrow.expected.pData, static_cast<int>(narrow.expected.pitch), 3);
    EXPECT_EQ(narrow.outputMemory, narrow.expectedMemory);
}

TEST(BayerConversion, ExactlyUnitGainsSkipTablesAndOffsets) {
    // Blue alone decides which kernel runs. At exactly 1.0 the offsets of 10 have no effect at
    // all; the slightest difference sends all three channels through their tables, offsets
    // included.
    for (const double blue : {1.0, 1.0000001}) {
        BayerConverterHandle handle;
        handle.setGainOffset(1.0, 10.0, 1.0, 10.0, blue, 10.0, 8);
        Conversion c(6, 5, 1, 3, 6, 5);
        handle.convertLinearRGB24(c.mosaic, c.output);
        const BayerConverter& k = handle.converter();
        if (blue == 1.0) {
            linearBayerToRGB(0, 6, 5, c.mosaic.pData, static_cast<int>(c.mosaic.pitch), c.expected.pData,
                             static_cast<int>(c.expected.pitch), 3);
        } else {
            linearBayerToRGB_gain(0, k.lutR.entries(), k.lutG.entries(), k.lutB.entries(), 6, 5, c.mosaic.pData,
                                  static_cast<int>(c.mosaic.pitch), c.expected.pData,
                                  static_cast<int>(c.expected.pitch), 3, 256);
        }
        EXPECT_EQ(c.outputMemory, c.expectedMemory) << blue;
    }
}

TEST(BayerConversion, SixteenBitRegionsStartTwoBytesASample) {
    BayerConverterHandle handle;
    handle.setOrigin(3, 0);
    handle.setBitDepth(16);
    Conversion c(8, 4, 2, 6, 5, 4);
    handle.convertLinearRGB48(c.mosaic, c.output);
    // The origin counts samples, so x = 3 lies 3 * 2 = 6 bytes into the row, and 8 - 3 = 5 columns
    // remain.
    linearBayerToRGB16(0, 5, 4, reinterpret_cast<const Word*>(c.mosaic.pData + 6), static_cast<int>(c.mosaic.pitch),
                       reinterpret_cast<Word*>(c.expected.pData), static_cast<int>(c.expected.pitch), 3);
    EXPECT_EQ(c.outputMemory, c.expectedMemory);
    // The half-height kernels get the source's channel depth.
    handle.setGainOffset(2.0, 0.0, 2.0, 0.0, 2.0, 0.0, 12);
    Conversion packed(8, 4, 2, 6, 5, 4);
    // Conversion describes two-byte samples as 16 bits deep, so the depth of 12 that the kernel is
    // to receive is set by hand.
    packed.mosaic.bitsPerPixel = 12;
    handle.convertLinearPacked16(packed.mosaic, packed.output);
    // The gains reach this kernel as floats, not as tables.
    linearPackedBayerToRGB16_gain(0, 2.0f, 2.0f, 2.0f, 5, 4, reinterpret_cast<const Word*>(packed.mosaic.pData + 6),
                                  static_cast<int>(packed.mosaic.pitch), reinterpret_cast<Word*>(packed.expected.pData),
                                  static_cast<int>(packed.expected.pitch), 12, 6);
    EXPECT_EQ(packed.outputMemory, packed.expectedMemory);
}

TEST(BayerConversion, AdaptiveWritesBlueGreenRedInSixteenBitWords) {
    BayerConverterHandle handle;
    handle.setParity(1);
    std::vector<Word> mosaic, output;
    // The vectors start empty and get their size from describe, so the mosaic can only be filled
    // after this call.
    TIMAGE src = test::describe(mosaic, 6, 6, 2, 16, 1);
    TIMAGE dst = test::describe(output, 6, 6, 6, 48, 3);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const unsigned phase = test::phaseOf(1, x, y);
            // Each colour is constant over the field, so interpolation gives the same three levels
            // at every pixel, borders included, and any mix-up of the channel order shows at once.
            mosaic[y * 6 + x] = phase == 1 ? 1000 : phase == 2 ? 3000 : 2000;
        }
    }
    handle.convertAdaptiveEdgeSensing(src, dst);
    for (int i = 0; i < 36; ++i) {
        // Blue, 3000, comes first in each triple and red, 1000, last.
        EXPECT_EQ(output[3 * i], 3000);
        EXPECT_EQ(output[3 * i + 1], 2000);
        EXPECT_EQ(output[3 * i + 2], 1000);
    }
}

TEST(BayerConversion, YuvIsWrittenWithoutProcessorFeatures) {
    BayerConverterHandle handle;
    std::vector<Byte> mosaic(20 * 3, 200), output;
    TIMAGE src = test::describe(mosaic, 20, 3, 1, 8, 1);
    TIMAGE dst = test::describe(output, 20, 3, 2, 16, 3);
    // The last argument carries the processor features; with 0 the picture must still be written.
    handle.convertYUV422(src, dst, 0);
    for (std::size_t i = 0; i < output.size(); i += 2) {
        // A uniform grey has neutral chroma, 128, in every second byte. Its luma comes out just
        // below the sample: 1023 * 200 / 1024 is 199.8, cut to 199.
        EXPECT_EQ(output[i], (1023 * 200) >> 10);
        EXPECT_EQ(output[i + 1], 128);
    }
}

// The chroma of a coloured field scales with the weights; without them only the brightness is left.
TEST(BayerConversion, TheChromaFollowsTheUVWeights) {
    std::vector<Byte> mosaic(20 * 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 20; ++x) {
            const unsigned phase = test::phaseOf(0, x, y);
            // Red 200, blue 40 and green 100 lie far enough apart to give both chroma bytes a
            // clear distance from 128.
            mosaic[y * 20 + x] = phase == 1 ? 200 : phase == 2 ? 40 : 100;
        }
    }
    const TIMAGE src = test::describe(mosaic, 20, 4, 1, 8, 1);
    // The luma and the two chroma bytes of the pair in the middle of the second row.
    const auto middle = [&](double weight) {
        BayerConverterHandle handle;
        handle.setUVWeights(weight, weight);
        std::vector<Byte> output;
        const TIMAGE dst = test::describe(output, 20, 4, 2, 16, 3);
        handle.convertYUV422(src, dst, 0);
        // A row is 20 * 2 = 40 bytes, so this is byte 60, pixel 10 of row 1. The pair's chroma
        // bytes follow at 61 and 63, with the second luma between them; subtracting 128 turns them
        // into signed distances from neutral.
        const std::size_t at = 20 * 2 + 10 * 2;
        return std::array<int, 3>{output[at], output[at + 1] - 128, output[at + 3] - 128};
    };
    const std::array<int, 3> full = middle(1.0);
    const std::array<int, 3> half = middle(0.5);
    const std::array<int, 3> none = middle(0.0);
    // A weight of 0 removes the colour but must leave the luma exactly as it was.
    EXPECT_EQ(none, (std::array<int, 3>{full[0], 0, 0}));
    EXPECT_NE(full[1], 0);
    EXPECT_NE(full[2], 0);
    EXPECT_EQ(half[0], full[0]);
    // Halving an odd distance cannot come out even in a whole number, so a difference of 1 is
    // allowed.
    EXPECT_NEAR(half[1], full[1] / 2.0, 1.0);
    EXPECT_NEAR(half[2], full[2] / 2.0, 1.0);
}

// Each entry point runs its own kernel on the region from the origin, with the converter's parity and gains: the
// kernels without gains when all three are 1, those with gains (as floats) otherwise.
TEST(BayerConversion, EachEntryPointRunsItsKernelOnTheRegion) {
    // What a kernel needs to know, worked out by the test itself rather than taken from the
    // handle. The unit flag tells the lambdas below whether to call the variant without gains.
    struct Region {
        std::uint32_t parity;
        int width, height;
        const Byte* src;
        int srcPitch;
        Byte* dst;
        int dstPitch;
        bool unit;
    };
    using Entry = void (BayerConverterHandle::*)(const TIMAGE&, const TIMAGE&) const;
    using Kernel = void (*)(const Region&);
    // One entry point with the sample and pixel sizes it works on and the direct kernel call that
    // must give the same bytes. The planar entries get a destination of 12 rows, as their colours
    // are stored in separate planes, though the source region stays 6 rows high.
    struct Case {
        const char* name;
        Entry entry;
        int sampleBytes;
        std::uint16_t dstBytesPerPixel;
        std::uint32_t dstHeight;
        Kernel kernel;
    };
    // Three different gains, so that channels handed over in the wrong order change the result.
    constexpr float kRed = 1.5f, kGreen = 1.25f, kBlue = 0.75f;
    // The mono and plane kernels take no gains, so for these four entries the output must be the
    // same in both passes even though the second one sets gains.
    const Case cases[] = {
        {"Mono8", &BayerConverterHandle::convertMono8, 1, 1, 6,
         [](const Region& r) { bayerToMono8(r.parity, r.width, r.height, r.src, r.srcPitch, r.dst, r.dstPitch); }},
        {"Mono16", &BayerConverterHandle::convertMono16, 2, 2, 6,
         [](const Region& r) {
             bayerToMono16(r.parity, r.width, r.height, reinterpret_cast<const Word*>(r.src), r.srcPitch,
                           reinterpret_cast<Word*>(r.dst), r.dstPitch);
         }},
        {"Planes8", &BayerConverterHandle::rawToPlanes8, 1, 1, 6,
         [](const Region& r) { bayerToPlanes8(r.parity, r.width, r.height, r.src, r.srcPitch, r.dst, r.dstPitch); }},
        {"Planes16", &BayerConverterHandle::rawToPlanes16, 2, 2, 6,
         [](const Region& r) {
             bayerToPlanes16(r.parity, r.width, r.height, reinterpret_cast<const Word*>(r.src), r.srcPitch,
                             reinterpret_cast<Word*>(r.dst), r.dstPitch);
         }},
        {"LinearPacked", &BayerConverterHandle::convertLinearPacked, 1, 4, 6,
         [](const Region& r) {
             if (r.unit) {
                 linearPackedBayerToRGB(r.parity, r.width, r.height, r.src, r.srcPitch, r.dst, r.dstPitch, 4);
             } else {
                 linearPackedBayerToRGB_gain(r.parity, kRed, kGreen, kBlue, r.width, r.height, r.src, r.srcPitch, r.dst,
                                             r.dstPitch, 8, 4);
             }
         }},
        {"LinearPackedPlanar", &BayerConverterHandle::convertLinearPackedPlanar, 1, 1, 12,
         [](const Region& r) {
             // The planar conversion has one kernel for both passes; unit gains are passed to it
             // as 1.0f instead of choosing another function.
             const float g[3] = {r.unit ? 1.0f : kRed, r.unit ? 1.0f : kGreen, r.unit ? 1.0f : kBlue};
             linearPackedBayerToRGBPlanar_gain(r.parity, g[0], g[1], g[2], r.width, r.height, r.src, r.srcPitch, r.dst,
                                               r.dstPitch, 8);
         }},
        {"LinearPacked16", &BayerConverterHandle::convertLinearPacked16, 2, 6, 6,
         [](const Region& r) {
             const auto* src = reinterpret_cast<const Word*>(r.src);
             auto* dst = reinterpret_cast<Word*>(r.dst);
             if (r.unit) {
                 linearPackedBayerToRGB16(r.parity, r.width, r.height, src, r.srcPitch, dst, r.dstPitch, 6);
             } else {
                 linearPackedBayerToRGB16_gain(r.parity, kRed, kGreen, kBlue, r.width, r.height, src, r.srcPitch, dst,
                                               r.dstPitch, 12, 6);
             }
         }},
        {"PackedInterpolation", &BayerConverterHandle::convertPackedInterpolation, 1, 3, 6,
         [](const Region& r) {
             if (r.unit) {
                 packedInterpolationBayerToRGB(r.parity, r.width, r.height, r.src, r.srcPitch, r.dst, r.dstPitch, 3);
             } else {
                 packedInterpolationBayerToRGB_gain(r.parity, kRed, kGreen, kBlue, r.width, r.height, r.src, r.srcPitch,
                                                    r.dst, r.dstPitch, 8, 3);
             }
         }},
        {"PackedInterpolationPlanar", &BayerConverterHandle::convertPackedInterpolationPlanar, 1, 1, 12,
         [](const Region& r) {
             // As with the other planar kernel, factors of 1.0f stand for the case without gains.
             const float g[3] = {r.unit ? 1.0f : kRed, r.unit ? 1.0f : kGreen, r.unit ? 1.0f : kBlue};
             packedInterpolationBayerToRGBPlanar_gain(r.parity, g[0], g[1], g[2], r.width, r.height, r.src, r.srcPitch,
                                                      r.dst, r.dstPitch, 8);
         }},
        {"PackedInterpolation16", &BayerConverterHandle::convertPackedInterpolation16, 2, 6, 6,
         [](const Region& r) {
             const auto* src = reinterpret_cast<const Word*>(r.src);
             auto* dst = reinterpret_cast<Word*>(r.dst);
             if (r.unit) {
                 packedInterpolationBayerToRGB16(r.parity, r.width, r.height, src, r.srcPitch, dst, r.dstPitch, 6);
             } else {
                 packedInterpolationBayerToRGB16_gain(r.parity, kRed, kGreen, kBlue, r.width, r.height, src, r.srcPitch,
                                                      dst, r.dstPitch, 12, 6);
             }
         }},
    };
    for (const Case& test : cases) {
        for (const bool unit : {true, false}) {
            // Names the entry and the pass in any failure message, since all of them share the
            // comparison at the end of the loop.
            SCOPED_TRACE(testing::Message() << test.name << (unit ? ", unit gains" : ", gains"));
            BayerConverterHandle handle;
            handle.setParity(1);
            handle.setOrigin(3, 1);
            // Two-byte samples are tested at 12 bits, which differs from the 16 bits of their
            // storage and so shows which of the two reaches the kernel.
            const std::uint32_t depth = test.sampleBytes == 1 ? 8 : 12;
            if (unit) {
                // Setting only the depth leaves the gains at their initial 1, which selects the
                // kernels without gains.
                handle.setBitDepth(depth);
            } else {
                handle.setGainOffset(kRed, 0.0, kGreen, 0.0, kBlue, 0.0, depth);
            }
            // A 9 x 7 mosaic from (3, 1) leaves 6 x 6 samples, of which a destination 5 wide takes 5 x 6.
            Conversion c(9, 7, test.sampleBytes, test.dstBytesPerPixel, 5, test.dstHeight);
            // The kernels with gains receive the depth of the source, so the descriptor must say
            // 12 and not the 16 that Conversion derives from two bytes.
            c.mosaic.bitsPerPixel = static_cast<std::uint16_t>(depth);
            (handle.*test.entry)(c.mosaic, c.output);
            // The source starts at row 1, three samples in: 3 bytes for byte samples, 6 for words.
            // Parity 1 and the 5 x 6 region are written as plain numbers, so an error in the
            // handle's own sums cannot hide here.
            test.kernel({1, 5, 6, imageRowAddress(c.mosaic, 1) + 3 * test.sampleBytes, static_cast<int>(c.mosaic.pitch),
                         c.expected.pData, static_cast<int>(c.expected.pitch), unit});
            EXPECT_EQ(c.outputMemory, c.expectedMemory);
        }
    }
}

TEST(BayerConversion, ModesWithoutKernels) {
    BayerConverterHandle handle;
    // Only red has a gain, which makes it visible in the first result: the cell 10 20 / 30 40
    // becomes blue 20, green 10, red 30 * 2 = 60 and a fourth byte of 0. The second green, 40, is
    // not used.
    handle.setGainOffset(2.0, 0.0, 1.0, 0.0, 1.0, 0.0, 8);
    // Cells G B / R G: blue from the upper right, green from the upper left, red from the lower left.
    std::vector<Byte> mosaic = test::rowsOf({{10, 20, 11, 21},
                                             {30, 40, 31, 41},
                                             {12, 22, 13, 23},
                                             {32, 42, 33, 43},
                                             {14, 24, 15, 25},
                                             {34, 44, 35, 45}}),
                      output(2 * 3 * 4, 0xAA);
    TIMAGE src = test::describe(mosaic, 4, 6, 1, 8, 1);
    // Three output rows are offered for three pairs of source rows, prefilled with 0xAA so that
    // rows left alone can be recognised.
    TIMAGE dst = test::describe(output, 2, 3, 4, 32, 4);
    handle.convertHalfSizeRGB32(src, dst);
    // The last pair of rows is not converted.
    EXPECT_EQ(output, (std::vector<Byte>{20, 10, 60, 0, 21,   11,   62,   0,    22,   12,   64,   0,
                                         23, 13, 66, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
    // Values rise by 4 in both directions, so each 2 x 2 mean is a whole number: (0 + 4 + 4 + 8) /
    // 4 = 4, then 8, 12 and 16. The fifth column has no right-hand neighbour and repeats the 16.
    std::vector<Byte> flat = test::rowsOf({{0, 4, 8, 12, 16},
                                           {4, 8, 12, 16, 20},
                                           {8, 12, 16, 20, 24},
                                           {12, 16, 20, 24, 28},
                                           {16, 20, 24, 28, 32}}),
                      grey(25, 1);
    TIMAGE box = test::describe(flat, 5, 5, 1, 8, 1);
    TIMAGE means = test::describe(grey, 5, 5, 1, 8, 1);
    // The red gain of 2 is still set on this handle but does not affect the means, which come from
    // the raw samples.
    handle.convertBoxGrey8(box, means);
    // Only the row pairs with a row below them; the last pair of columns repeats its last mean.
    EXPECT_EQ(std::vector<Byte>(grey.begin(), grey.begin() + 10),
              (std::vector<Byte>{4, 8, 12, 16, 16, 8, 12, 16, 20, 20}));
}

}  // namespace
}  // namespace ox
