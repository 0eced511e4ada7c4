/*
 * Checks the edge-sensing demosaic against a slow model of its rules, then against small hand-made
 * mosaics. The model works in two passes: the first completes the border pixels and finds green
 * for the inner ones, the second fills in red and blue from colour differences, which needs the
 * greens of all neighbours in place. The comparison helper runs model and routine on the same
 * mosaic and matches them channel by channel, for blue-first and red-first layouts. Expected
 * colours are held in the order red, green, blue, whatever the layout in memory.
 */
#include "imageproc/routines/EdgeSensing.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/imageproc/routines/Mosaic.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/InstructionSets.h"

namespace ox {
namespace {

using Byte = std::uint8_t;
using Word = std::uint16_t;
enum { Red, Green, Blue };

// Colour of (x, y) by parity: red, green or blue.
int colourOf(unsigned parity, int x, int y) {
    // Phases 1 and 2 are red and blue; the remaining two, 0 and 3, are both green and cannot be
    // told apart by the result.
    const unsigned phase = test::phaseOf(parity, x, y);
    return phase == 1 ? Red : phase == 2 ? Blue : Green;
}

// The conversion as its rules state it, into red, green and blue planes.
template <class Sample>
std::vector<std::array<int, 3>> reference(const test::Pixels<Sample>& m, test::Shape shape, unsigned parity,
                                          int maximum) {
    const int w = shape.width, h = shape.height;
    // The arrays start at zero, so an inner pixel holds 0 in its missing red or blue until the
    // second pass writes it.
    std::vector<std::array<int, 3>> out(w * h);
    const auto s = [&](int x, int y) { return int{m.at(x, y)}; };
    const auto pixel = [&](int x, int y) -> std::array<int, 3>& { return out[y * w + x]; };
    // Averages each colour over the neighbours that lie inside the image, so a corner uses at most
    // three samples and an edge five. The pixel's own colour is copied, not averaged.
    const auto border = [&](int x, int y) {
        int sum[3] = {}, count[3] = {};
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx || dy) && x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h) {
                    sum[colourOf(parity, x + dx, y + dy)] += s(x + dx, y + dy);
                    ++count[colourOf(parity, x + dx, y + dy)];
                }
            }
        }
        for (int c = 0; c < 3; ++c) {
            const int n = count[c];
            // A colour without neighbours gives 0. That takes an image one pixel wide or high,
            // since any 2 x 2 block contains all three colours. Sums are never negative here, so
            // the shift for four samples equals a division by 4.
            pixel(x, y)[c] = c == colourOf(parity, x, y) ? s(x, y) : n == 0 ? 0 : n == 4 ? sum[c] >> 2 : sum[c] / n;
        }
    };
    // The gradients read two pixels away in each direction, hence the margin of two. A side
    // shorter than 5 leaves no inner pixels.
    const auto inner = [&](int x, int y) { return x >= 2 && x < w - 2 && y >= 2 && y < h - 2; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!inner(x, y)) {
                border(x, y);
            } else if (colourOf(parity, x, y) == Green) {
                pixel(x, y)[Green] = s(x, y);
            } else {
                const int c = s(x, y);
                // The gradient is the distance of the sample from the mean of its two nearest
                // like-coloured samples, rounded down: 50 between 10 and 21 gives |50 - 15| = 35.
                const int horizontal = std::abs(c - ((s(x - 2, y) + s(x + 2, y)) >> 1));
                const int vertical = std::abs(c - ((s(x, y - 2) + s(x, y + 2)) >> 1));
                const int lr = s(x - 1, y) + s(x + 1, y), ud = s(x, y - 1) + s(x, y + 1);
                pixel(x, y)[colourOf(parity, x, y)] = c;
                // Green is averaged along the direction of the smaller gradient; on a tie all four
                // neighbours count equally.
                pixel(x, y)[Green] = horizontal < vertical ? lr / 2 : horizontal > vertical ? ud / 2 : (lr + ud) / 4;
            }
        }
    }
    // Reads a pixel's own colour and its green, neither of which the second pass changes, so that
    // pass may visit pixels in any order. Neighbours at the margin are border pixels, complete
    // since the first pass.
    const auto difference = [&](int x, int y) { return pixel(x, y)[colourOf(parity, x, y)] - pixel(x, y)[Green]; };
    const auto add = [&](int green, int sum, int count) {
        // The mean rounds towards zero for both signs: -3 over 2 gives -1, where a right shift
        // would give -2.
        const int mean = sum >= 0 ? sum / count : -(-sum / count);
        return std::clamp(green + mean, 0, maximum);
    };
    for (int y = 2; y < h - 2; ++y) {
        for (int x = 2; x < w - 2; ++x) {
            const int green = pixel(x, y)[Green];
            if (colourOf(parity, x, y) == Green) {
                // Beside a green lie two samples of one colour, above and below it two of the
                // other; each pair supplies its own channel.
                pixel(x, y)[colourOf(parity, x + 1, y)] = add(green, difference(x - 1, y) + difference(x + 1, y), 2);
                pixel(x, y)[colourOf(parity, x, y + 1)] = add(green, difference(x, y - 1) + difference(x, y + 1), 2);
            } else {
                const int sum = difference(x - 1, y - 1) + difference(x + 1, y - 1) + difference(x - 1, y + 1) +
                                difference(x + 1, y + 1);
                // At a red or blue pixel the four diagonal neighbours carry the opposite colour,
                // the one still to be filled.
                pixel(x, y)[colourOf(parity, x + 1, y + 1)] = add(green, sum, 4);
            }
        }
    }
    return out;
}

// Into pixels of three or four samples, blue first or, through other channel addresses, red first; a fourth
// sample keeps its value, or becomes 0 when its address is given for that.
template <class Sample, int Channels = 3>
void expectEdgeSensing(test::Shape shape, unsigned parity, unsigned depth, bool redFirst = false,
                       bool zeroFourth = false) {
    SCOPED_TRACE(testing::Message() << "depth " << depth << ", parity " << parity << ", " << shape.width << " x "
                                    << shape.height << ", " << Channels << " channels, red first " << redFirst
                                    << ", fourth 0 " << zeroFourth);
    const test::Pixels<Sample> mosaic(shape, (1U << depth) - 1);
    // The destination has no padding, because the routine reports a pitch that differs from the
    // pixel size times the width. The mosaic may be padded, and its pitch is counted in bytes.
    test::Pixels<Sample, Channels> actual({shape.width, shape.height});
    const test::Pixels<Sample, Channels> before = actual;
    const auto expected = reference(mosaic, shape, parity, (1 << depth) - 1);
    auto out = actual.view();
    const int pitch = (shape.width + shape.padding) * int{sizeof(Sample)};
    Sample* const red = out.data + (redFirst ? 0 : 2);
    Sample* const blue = out.data + (redFirst ? 2 : 0);
    adaptiveBayerToRGB_edgeSensing(mosaic.samples().data(), pitch, depth, parity, red, out.data + 1, blue, out.pitch,
                                   Channels * sizeof(Sample), shape.width, shape.height,
                                   zeroFourth ? out.data + 3 : nullptr);
    actual.forEachPixel([&](int x, int y) {
        for (int c = 0; c < 3; ++c) {
            // Maps the model's red, green, blue order to memory: with blue first, red is sample 2
            // and blue sample 0.
            ASSERT_EQ(actual.at(x, y, redFirst ? c : 2 - c), expected[y * shape.width + x][c])
                << x << ", " << y << " channel " << c;
        }
        if constexpr (Channels == 4) {
            ASSERT_EQ(actual.at(x, y, 3), zeroFourth ? 0 : before.at(x, y, 3)) << x << ", " << y;
        }
    });
}

TEST(EdgeSensing, FollowsItsRulesOnRandomMosaicsOnEveryInstructionSet) {
    const test::DebugCapture quiet;
    std::vector<test::Shape> shapes(std::begin(test::kMosaicShapes), std::end(test::kMosaicShapes));
    // Adds sizes around the margin of two: 5 x 5 has a single inner pixel, 6 x 6 a block of 2 x 2,
    // and 263 x 6 two long inner rows.
    shapes.insert(shapes.end(), {{23, 11, 2}, {6, 6}, {5, 5}, {40, 7, 1}, {263, 6, 1}});
    test::forEachInstructionSet([&] {
        for (const test::Shape shape : shapes) {
            for (unsigned parity = 0; parity < 4; ++parity) {
                expectEdgeSensing<Byte>(shape, parity, 8);
                expectEdgeSensing<Byte, 4>(shape, parity, 8);
                expectEdgeSensing<Byte, 4>(shape, parity, 8, false, true);
                expectEdgeSensing<Byte>(shape, parity, 8, true);
                // With 12 bits the results must be clamped at 4095, well below what a word can
                // hold.
                expectEdgeSensing<Word>(shape, parity, 12);
                expectEdgeSensing<Word>(shape, parity, 16);
            }
        }
    });
}

// A 7 x 7 mosaic of parity 1 with the value of each sample given by where it lies.
std::array<Byte, 3> centreOf(const std::function<int(int x, int y)>& value, unsigned parity = 1) {
    // Seven by seven makes the centre and its eight neighbours all inner pixels, so no border
    // average enters the result.
    std::vector<Byte> mosaic(49), out(49 * 3);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            mosaic[y * 7 + x] = static_cast<Byte>(value(x, y));
        }
    }
    adaptiveBayerToRGB_edgeSensing(mosaic.data(), 7, 8, parity, out.data() + 2, out.data() + 1, out.data(), 21, 3, 7,
                                   7);
    const int at = 3 * (3 * 7 + 3);
    return {out[at + 2], out[at + 1], out[at]};
}

TEST(EdgeSensing, GreenFollowsTheSmallerGradient) {
    // Parity 1 puts a blue at (3, 3): beside a vertical edge green comes from above and below.
    EXPECT_EQ(centreOf([](int x, int y) { return x < 4 ? 10 + y : 200; })[Green], (12 + 14) / 2);
    EXPECT_EQ(centreOf([](int x, int y) { return y < 4 ? 10 + x : 200; })[Green], (12 + 14) / 2);
    // Red and blue places all hold 50, so both gradients are 0 and the tie averages the greens:
    // 406 / 4 = 101.
    EXPECT_EQ(centreOf([](int x, int y) { return (x + y) % 2 == 0 ? 50 : 101 + (x % 2); })[Green],
              (101 + 102 + 101 + 102) / 4);
    EXPECT_EQ(centreOf([](int, int) { return 77; }), (std::array<Byte, 3>{77, 77, 77}));
}

TEST(EdgeSensing, ReportsBrokenPreconditionsAndStaysInsideTheImages) {
    const test::DebugCapture capture;
    std::vector<Byte> mosaic(6, 9), out(6 * 4, 1);
    // Three pixels of 3 bytes need 9 bytes a row but the pitch is 12, and the height is 2: two
    // conditions fail while the width of 3 passes.
    adaptiveBayerToRGB_edgeSensing(mosaic.data(), 3, 8, 0, out.data() + 2, out.data() + 1, out.data(), 12, 3, 3, 2);
    const std::string text = capture.text();
    // The searched text includes the condition itself, so renaming a parameter in the routine's
    // check also changes what must be expected here.
    EXPECT_NE(
        text.find("destBytesPerSample * width == destPitch && \"adaptiveBayerToRGB_edgeSensing : invalid pitch\""),
        std::string::npos);
    EXPECT_NE(text.find("height > 2 && \"adaptiveBayerToRGB_edgeSensing : height must be > 2\""), std::string::npos);
    EXPECT_EQ(text.find("width must be"), std::string::npos);
    // A padded destination is still converted, and its padding kept.
    EXPECT_EQ(out, (std::vector<Byte>{9, 9, 9, 9, 9, 9, 9, 9, 9, 1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 1, 1, 1}));
}

TEST(EdgeSensing, ScatterPutsEachSampleIntoItsOwnChannel) {
    const std::vector<Byte> mosaic = test::rowsOf({{1, 2}, {3, 4}});
    std::vector<Byte> out(12, 99);
    // With parity 0 the samples 1 and 4 are green, 2 is red and 3 is blue. The other two channels
    // of each pixel must be written as 0, replacing the 99.
    adaptiveBayerToRGB(mosaic.data(), 2, 8, 0, out.data() + 2, out.data() + 1, out.data(), 6, 3, 2, 2);
    EXPECT_EQ(out, (std::vector<Byte>{0, 1, 0, 0, 0, 2, 3, 0, 0, 0, 4, 0}));
}

}  // namespace
}  // namespace ox
