/*
 * placeholder
 */
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <random>

#include "imageproc/routines/Demosaic.h"
#include "platform/primitives/LargePass.h"
#include "tests/imageproc/routines/Mosaic.h"
#include "tests/support/InstructionSets.h"

namespace ox {
namespace {

using test::Mosaic;
using test::Pixels;
using Byte = std::uint8_t;
using Word = std::uint16_t;

// The entries follow a fixed formula, so a failure repeats on the next run. They jump about within
// 0 to maximum instead of rising: with a maximum of 255 the first two are 13 and 252, so a wrong
// index is likely to show.
std::vector<Word> randomTable(std::size_t size, unsigned maximum) {
    std::vector<Word> table(size);
    for (std::size_t i = 0; i < size; ++i) {
        table[i] = static_cast<Word>((i * 7919 + 13) % (maximum + 1));
    }
    return table;
}

// Every colour kernel, with and without tables, on 3 and 4 channels, blue or red first; the fourth keeps its value
// or is 0, as told.
template <class Sample, int Step, bool RedFirst = false, FourthChannel Fourth = FourthChannel::Kept>
void expectColour(const Mosaic<Sample>& mosaic, unsigned parity, bool throughTables, std::size_t tableSize,
                  bool sameGreen = false) {
    const test::Shape shape = mosaic.shape;
    SCOPED_TRACE(testing::Message() << sizeof(Sample) << " bytes, step " << Step << ", red first " << RedFirst
                                    << ", fourth 0 " << (Fourth == FourthChannel::Zero) << ", parity " << parity
                                    << ", tables " << throughTables << ", green table the same " << sameGreen << ", "
                                    << shape.width << " x " << shape.height);
    const unsigned entryMaximum = sizeof(Sample) == 1 ? 255 : 65535;
    // Tables and colours are both indexed blue, green, red, while the kernels take the red table
    // first, hence tables[2] to tables[0] in the calls below. The three ranges differ so that
    // exchanged tables give different pixels.
    std::vector<Word> tables[3] = {randomTable(tableSize, entryMaximum), randomTable(tableSize, entryMaximum / 3),
                                   randomTable(tableSize, entryMaximum / 5)};
    if (sameGreen) {
        // Makes the green table an identity while red and blue still change their values.
        std::iota(tables[1].begin(), tables[1].end(), Word{0});
    }
    Pixels<Sample, Step> actual({shape.width, shape.height, 3});
    // Taken before the kernel runs, so samples it must not touch, such as a kept fourth one, match
    // only if they keep their starting value.
    Pixels<Sample, Step> expected = actual;
    actual.forEachPixel([&](int x, int y) {
        const auto colour = mosaic.linear(parity, x, y);
        for (int c = 0; c < 3; ++c) {
            // A colour beyond the table reads its last entry: with 100 entries, a value of 200
            // reads entry 99.
            const std::size_t index = std::min<std::size_t>(colour[c], tableSize - 1);
            // The model's colours come blue first; for a red-first destination the position is
            // mirrored, so blue goes to sample 2.
            expected.at(x, y, RedFirst ? 2 - c : c) = static_cast<Sample>(throughTables ? tables[c][index] : colour[c]);
        }
        // Resolved at compile time, as a pixel of three samples has no sample 3 to clear.
        if constexpr (Fourth == FourthChannel::Zero) {
            expected.at(x, y, 3) = 0;
        }
    });
    auto out = actual.view();
    // The kernel is chosen by template arguments, so each instantiation compiles just the calls
    // that accept its sample type. The red-first kernels take no step, which means RedFirst goes
    // with a Step of 3.
    if constexpr (RedFirst) {
        if (throughTables) {
            linearBayerToBGR_gain(parity, tables[2].data(), tables[1].data(), tables[0].data(), shape.width,
                                  shape.height, mosaic.data(), mosaic.pitch(), out.data, out.pitch, tableSize);
        } else {
            linearBayerToBGR(parity, shape.width, shape.height, mosaic.data(), mosaic.pitch(), out.data, out.pitch);
        }
    } else if constexpr (sizeof(Sample) == 1 && Fourth == FourthChannel::Zero) {
        if (throughTables) {
            linearBayerToRGB_gain(parity, tables[2].data(), tables[1].data(), tables[0].data(), shape.width,
                                  shape.height, mosaic.data(), mosaic.pitch(), out.data, out.pitch, Step, tableSize,
                                  Fourth);
        } else {
            linearBayerToRGB(parity, shape.width, shape.height, mosaic.data(), mosaic.pitch(), out.data, out.pitch,
                             Step, Fourth);
        }
    } else if constexpr (sizeof(Sample) == 1) {
        // The argument for the fourth channel is left out here, so that with four channels its
        // default is tested too: the fourth byte must be kept.
        if (throughTables) {
            linearBayerToRGB_gain(parity, tables[2].data(), tables[1].data(), tables[0].data(), shape.width,
                                  shape.height, mosaic.data(), mosaic.pitch(), out.data, out.pitch, Step, tableSize);
        } else {
            linearBayerToRGB(parity, shape.width, shape.height, mosaic.data(), mosaic.pitch(), out.data, out.pitch,
                             Step);
        }
    } else if (throughTables) {
        linearBayerToRGB16_gain(parity, tables[2].data(), tables[1].data(), tables[0].data(), shape.width, shape.height,
                                mosaic.data(), mosaic.pitch(), out.data, out.pitch, Step, tableSize);
    } else {
        linearBayerToRGB16(parity, shape.width, shape.height, mosaic.data(), mosaic.pitch(), out.data, out.pitch, Step);
    }
    EXPECT_EQ(actual.samples(), expected.samples());
}

TEST(LinearDemosaic, EqualsTheFormulaOnEveryShapeParityAndInstructionSet) {
    test::forEachInstructionSet([] {
        for (const test::Shape shape : test::kMosaicShapes) {
            const Mosaic<Byte> bytes(shape);
            const Mosaic<Word> words(shape);
            for (unsigned parity = 0; parity < 4; ++parity) {
                // Without tables the size merely bounds an index whose result goes unused.
                expectColour<Byte, 3>(bytes, parity, false, 256);
                expectColour<Byte, 4>(bytes, parity, false, 256);
                expectColour<Byte, 4>(bytes, parity, true, 256);
                expectColour<Byte, 4, false, FourthChannel::Zero>(bytes, parity, false, 256);
                expectColour<Byte, 4, false, FourthChannel::Zero>(bytes, parity, true, 256);
                // A table that gives each value itself, as the green one of a white balance mostly does.
                expectColour<Byte, 4, false, FourthChannel::Zero>(bytes, parity, true, 256, true);
                expectColour<Byte, 3, true>(bytes, parity, false, 256);
                // Values above a short table's end read its last entry.
                expectColour<Byte, 3, true>(bytes, parity, true, 100);
                expectColour<Word, 3>(words, parity, false, 65536);
                // Samples above the tables' depth read the last entry.
                expectColour<Word, 3>(words, parity, true, 4096);
            }
        }
    });
}

template <class Sample>
void expectGrey(const Mosaic<Sample>& mosaic, unsigned parity) {
    const test::Shape shape = mosaic.shape;
    SCOPED_TRACE(testing::Message() << sizeof(Sample) << " bytes, parity " << parity << ", " << shape.width << " x "
                                    << shape.height);
    Pixels<Sample> actual({shape.width, shape.height, 2});
    Pixels<Sample> expected = actual;
    actual.forEachPixel([&](int x, int y) {
        const auto [blue, green, red] = mosaic.linear(parity, x, y);
        // The weights are 9, 18 and 3 out of 32. They add to 30, so white comes out slightly
        // darker than full scale.
        int redTerm = 9 * red;
        // Inner greens between two reds, in rows that begin with red, halve the red sum after
        // weighting it, not before. For reds 101 and 102 that gives 203 * 9 >> 1 = 913, where the
        // rounded mean gives 101 * 9 = 909. The first and last rows and columns, and rows that
        // begin with green, keep the rounded mean.
        const bool innerRowStartingWithRed = (parity ^ 2 * (y & 1)) == 1 && y > 0 && y < shape.height - 1;
        if (innerRowStartingWithRed && x > 0 && x < shape.width - 1 && test::phaseOf(parity, x, y) == 0) {
            redTerm = ((mosaic.at(x - 1, y) + mosaic.at(x + 1, y)) * 9) >> 1;
        }
        // No clamp is needed: 30 * 255 >> 5 is 239, and for words 30 * 65535 >> 5 is 61439, with
        // the sums well inside an int.
        expected.at(x, y) = static_cast<Sample>((redTerm + 18 * green + 3 * blue) >> 5);
    });
    auto out = actual.view();
    if constexpr (sizeof(Sample) == 1) {
        bayerToMono8(parity, shape.width, shape.height, mosaic.data(), mosaic.pitch(), out.data, out.pitch);
    } else {
        bayerToMono16(parity, shape.width, shape.height, mosaic.data(), mosaic.pitch(), out.data, out.pitch);
    }
    EXPECT_EQ(actual.samples(), expected.samples());
}

TEST(LinearDemosaic, GreyWeighsTheColoursOnEveryShapeParityAndInstructionSet) {
    test::forEachInstructionSet([] {
        for (const test::Shape shape : test::kMosaicShapes) {
            const Mosaic<Byte> bytes(shape);
            const Mosaic<Word> words(shape);
            for (unsigned parity = 0; parity < 4; ++parity) {
                expectGrey(bytes, parity);
                expectGrey(words, parity);
            }
        }
    });
}

TEST(LinearDemosaic, HandWorkedPixels) {
    // A 2 x 2 mosaic R G / G B: every pixel is a corner.
    const std::vector<Byte> corner = test::rowsOf({{100, 60}, {40, 10}});
    Byte rgb[27] = {};
    // The two greens, 60 and 40, average to 50; red and blue each have one sample to come from.
    linearBayerToRGB(1, 2, 2, corner.data(), 2, rgb, 6, 3);
    EXPECT_EQ((std::vector<Byte>(rgb, rgb + 3)), (std::vector<Byte>{10, 50, 100}));
    // A green of 100 with diagonal greens 50, 50, 50 and 51.
    const std::vector<Byte> smoothing = test::rowsOf({{50, 0, 50}, {0, 100, 0}, {50, 0, 51}});
    linearBayerToRGB(3, 3, 3, smoothing.data(), 3, rgb, 9, 3);
    // Row 1, pixel 1, green: the diagonals add to 201, whose quarter rounds down to 50, and (50 +
    // 100) / 2 is 75.
    EXPECT_EQ(rgb[9 + 3 + 1], 75);
    // Grey of an inner green 80 between reds 101 and 102, blues 5 above and below and greens 80 on its diagonals:
    // 73 in a row that begins with a green, 74 in one that begins with a red.
    const std::vector<Byte> greenFirst = test::rowsOf({{5, 80, 5, 80, 5}, {80, 101, 80, 102, 80}, {5, 80, 5, 80, 5}});
    const std::vector<Byte> redFirst = test::rowsOf({{80, 5, 80}, {101, 80, 102}, {80, 5, 80}});
    Byte grey[15] = {};
    // Parity 2 starts row 1 with a green: 909 + 18 * 80 + 3 * 5 = 2364, and 2364 >> 5 is 73.
    bayerToMono8(2, 5, 3, greenFirst.data(), 5, grey, 5);
    EXPECT_EQ(grey[5 + 2], 73);
    // Parity 3 starts row 1 with a red, so the red term is 913 and the sum 2368, which is exactly
    // 74 * 32. The pair of tests thus tells the two roundings apart.
    bayerToMono8(3, 3, 3, redFirst.data(), 3, grey, 3);
    EXPECT_EQ(grey[3 + 1], 74);
}

TEST(LinearDemosaic, UniformMosaicsStayUniform) {
    for (const int value : {0, 77, 255}) {
        const std::vector<Byte> flat(35, static_cast<Byte>(value));
        std::vector<Byte> rgb(35 * 4, 0xAA), grey(35);
        linearBayerToRGB(2, 7, 5, flat.data(), 7, rgb.data(), 28, 4);
        bayerToMono8(2, 7, 5, flat.data(), 7, grey.data(), 7);
        for (int i = 0; i < 35; ++i) {
            EXPECT_EQ(rgb[4 * i], value);
            EXPECT_EQ(rgb[4 * i + 2], value);
            EXPECT_EQ(rgb[4 * i + 3], 0xAA);
            // Grey of a flat image is 30/32 of its value, rounded down: 77 gives 72 and 255 gives
            // 239.
            EXPECT_EQ(grey[i], (30 * value) >> 5);
        }
    }
    const std::vector<Word> white(12, 65535);
    std::vector<Word> rgb(36), grey(12);
    // Pitches are in bytes even for 16-bit samples: four words make 8 bytes of mosaic, and twelve
    // make 24 bytes of colour.
    linearBayerToRGB16(0, 4, 3, white.data(), 8, rgb.data(), 24, 3);
    bayerToMono16(0, 4, 3, white.data(), 8, grey.data(), 8);
    EXPECT_EQ(rgb, std::vector<Word>(36, 65535));
    EXPECT_EQ(grey, std::vector<Word>(12, 61439));
}

// Images larger than the caches go past them while other such passes run: every byte is as it is alone, rows that
// do not start on a vector's boundary included, and nothing between the rows is touched.
TEST(LinearDemosaic, WritesTheSameWhileOtherLargePassesRun) {
    constexpr int kWidth = 2051, kHeight = 2049;
    std::mt19937 engine(5);
    std::vector<Byte> bytes(std::size_t{kWidth} * kHeight);
    std::vector<Word> words(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<Byte>(engine());
        // Keeps words below 1024, the size of the word table. The kernel is told of 1000 entries,
        // so values from 1000 to 1023 also exercise the read of the last entry.
        words[i] = static_cast<Word>(engine() & 1023);
    }
    const std::vector<Word> table = randomTable(256, 255), wordTable = randomTable(1024, 1023);
    // Pairs a kernel with its sizes in bytes, from which the loop below works out offset, gap and
    // pitch. All kernels are called through a byte address and a pitch in bytes, whatever their
    // sample type.
    struct Case {
        const char* name;
        int sampleBytes, pixelBytes;
        std::function<void(Byte*, int)> run;
    };
    const Case cases[] = {
        {"BGR", 1, 3,
         [&](Byte* out, int pitch) { linearBayerToBGR(1, kWidth, kHeight, bytes.data(), kWidth, out, pitch); }},
        {"RGBx, fourth 0", 1, 4,
         [&](Byte* out, int pitch) {
             linearBayerToRGB(2, kWidth, kHeight, bytes.data(), kWidth, out, pitch, 4, FourthChannel::Zero);
         }},
        // Worked out where it lies, as it reads the fourth byte back.
        {"RGBx, fourth kept", 1, 4,
         [&](Byte* out, int pitch) {
             linearBayerToRGB(3, kWidth, kHeight, bytes.data(), kWidth, out, pitch, 4, FourthChannel::Kept);
         }},
        {"RGBx through tables, fourth 0", 1, 4,
         [&](Byte* out, int pitch) {
             linearBayerToRGB_gain(0, table.data(), table.data(), table.data(), kWidth, kHeight, bytes.data(), kWidth,
                                   out, pitch, 4, table.size(), FourthChannel::Zero);
         }},
        {"RGB through tables", 1, 3,
         [&](Byte* out, int pitch) {
             linearBayerToRGB_gain(3, table.data(), table.data(), table.data(), kWidth, kHeight, bytes.data(), kWidth,
                                   out, pitch, 3, table.size());
         }},
        {"grey", 1, 1,
         [&](Byte* out, int pitch) { bayerToMono8(0, kWidth, kHeight, bytes.data(), kWidth, out, pitch); }},
        {"RGB of 16 bits", 2, 6,
         [&](Byte* out, int pitch) {
             // The cast back to words relies on the offset and the pitch both being whole numbers
             // of samples: the start is 2 bytes in, and the pitch is 6 * 2051 + 14 = 12320.
             linearBayerToRGB16(1, kWidth, kHeight, words.data(), 2 * kWidth, reinterpret_cast<Word*>(out), pitch, 3);
         }},
        {"RGB of 16 bits through tables", 2, 6,
         [&](Byte* out, int pitch) {
             linearBayerToRGB16_gain(2, wordTable.data(), wordTable.data(), wordTable.data(), kWidth, kHeight,
                                     words.data(), 2 * kWidth, reinterpret_cast<Word*>(out), pitch, 3, 1000);
         }},
        {"grey of 16 bits", 2, 2,
         [&](Byte* out, int pitch) {
             bayerToMono16(3, kWidth, kHeight, words.data(), 2 * kWidth, reinterpret_cast<Word*>(out), pitch);
         }},
    };
    test::forEachInstructionSet([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The image starts one sample into the buffer, with a gap of seven samples between rows, which must keep
            // its bytes.
            const int start = c.sampleBytes, gap = 7 * c.sampleBytes, pitch = c.pixelBytes * kWidth + gap;
            std::vector<Byte> alone(static_cast<std::size_t>(start + pitch * kHeight), 0xA5);
            // Copied before the first run, so both runs start from the same bytes, including the
            // fourth ones that a kernel may read back.
            std::vector<Byte> crowded = alone;
            c.run(alone.data() + start, pitch);
            {
                // Lives just for this run; the inner scope ends it before the next case runs
                // alone, which would otherwise no longer be alone.
                const prim::LargePass other;
                c.run(crowded.data() + start, pitch);
            }
            ASSERT_TRUE(alone == crowded);
            // Both buffers are known to be equal by now, so checking the gaps of one covers the
            // other. A gap fills the last bytes of each pitch, after the row's pixels, and the one
            // behind the final row is checked as well.
            for (int y = 0; y < kHeight; ++y) {
                const auto from = crowded.begin() + start + pitch * y + pitch - gap;
                ASSERT_EQ(std::count(from, from + gap, 0xA5), gap) << "row " << y;
            }
        }
    });
}

}  // namespace
}  // namespace ox
