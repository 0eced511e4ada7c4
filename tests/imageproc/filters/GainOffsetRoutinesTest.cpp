/*
 * Checks the static gain and offset routines of CFltGainOffsetKnee with small buffers whose
 * results can be worked out by hand. Routines that take a raw pointer get width, height and a line
 * step in bytes after it, while the mosaic and three-channel routines get a layout that describes
 * the memory of an Image. The pixel routines work in place, so a test fills memory, makes its call
 * and compares the same memory. One test instead feeds random mosaics through the Bayer gain and
 * recomputes the result pixel by pixel.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "driverbase/image/Buffer.h"
#include "foundation/Clamp.h"
#include "imageproc/filters/FltGainOffsetKnee.h"

namespace ox {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using Routines = CFltGainOffsetKnee;

// An image in memory that ends with its last byte.
struct Image {
    // The layout must know its format and size before GetSize can tell how many bytes to reserve.
    // The buffer is then given the address of memory, and results are read back from there, so the
    // vector must not be resized afterwards.
    Image(TImageBufferPixelFormat format, int width, int height) {
        layout.Allocate(format, width, height);
        memory.resize(layout.GetSize());
        layout.AttachBuffer(std::make_unique<CUserSuppliedBuffer>(memory.data(), memory.size()));
    }
    // Returns the whole memory as samples of the requested type, line after line. The caller has
    // to name the type that fits the format, such as 16-bit samples for ibpfMono12.
    template <class Sample>
    std::vector<Sample> samples() const {
        std::vector<Sample> result(memory.size() / sizeof(Sample));
        std::memcpy(result.data(), memory.data(), memory.size());
        return result;
    }
    // The samples must fill the memory exactly. A failed ASSERT_EQ leaves only this function, so
    // the test would go on with the memory as it was.
    template <class Sample>
    void set(const std::vector<Sample>& samples) {
        ASSERT_EQ(samples.size() * sizeof(Sample), memory.size());
        std::memcpy(memory.data(), samples.data(), memory.size());
    }

    // Declared before the layout, so it is destroyed after the layout whose buffer was given its
    // address.
    std::vector<std::uint8_t> memory;
    CImageLayout2D layout{ibpfMono8};
};

// Sums are formed in a wider type than the sample and then limited: 230 + 40 = 270 becomes 255 and
// 30 - 40 becomes 0. With 16 bits, 4050 + 100 stops at the given maximum of 4095, and 65500 + 100
// = 65600 becomes 65535 where a wrapped sum would be 64.
TEST(GainOffset, OffsetsSaturateAndClipToTheDepth) {
    std::vector<std::uint8_t> bytes = {230, 30};
    Routines::ApplyOffset_8u_C1(40, bytes.data(), 1, 1, 2);
    Routines::ApplyOffset_8u_C1(-40, bytes.data() + 1, 1, 1, 2);
    EXPECT_THAT(bytes, ElementsAre(255, 0));

    std::vector<std::uint16_t> words = {4050, 65500};
    Routines::ApplyOffset_16u_C1(100, words.data(), 1, 1, 4, 4095);
    Routines::ApplyOffset_16u_C1(100, words.data() + 1, 1, 1, 4, 65535);
    EXPECT_THAT(words, ElementsAre(4095, 65535));

    // An offset beyond the range of a byte is not cut to its low bits.
    std::vector<std::uint8_t> grey = {10};
    // Cut to a byte, 300 would be 44 and the sample would end as 54.
    Routines::ApplyOffset_8u_C1(300, grey.data(), 1, 1, 1);
    EXPECT_THAT(grey, ElementsAre(255));
}

TEST(GainOffset, GroupsOfFourAndTheirLeftovers) {
    // Six samples a line: one group and two left over, which take the first two constants.
    std::vector<std::uint8_t> line = {100, 100, 100, 100, 250, 5};
    // The leftovers 250 and 5 take 10 and -20, which gives 260 and -15 and so reaches both limits.
    Routines::ApplyOffset_8u_C4({10, -20, 0, 0}, line.data(), 6, 1, 6);
    EXPECT_THAT(line, ElementsAre(110, 80, 100, 100, 255, 0));

    std::vector<std::uint16_t> deep = {1000, 1000, 1000, 1000, 1020, 3};
    // Six 16-bit samples make a step of 12 bytes. The leftover 1020 + 10 passes the maximum of
    // 1023, and 3 - 5 stops at 0.
    Routines::ApplyOffset_16u_C4({10, -5, 0, 0}, deep.data(), 6, 1, 12, 1023);
    EXPECT_THAT(deep, ElementsAre(1010, 995, 1000, 1000, 1023, 0));
}

TEST(GainOffset, GainConstantsCountSixteenthsAndSaturate) {
    struct Case {
        double gain;
        int constant8;
        int constant16;
    };
    // The constant is 16 times the gain with the fraction cut off: 1.03 gives 16.48 and so 16,
    // 0.99 gives 15.84 and so 15. Gain 20 needs 320, which fits the 16-bit constant but is limited
    // to 255 for bytes.
    for (const Case& c : {Case{1.5, 24, 24}, Case{1.03, 16, 16}, Case{0.99, 15, 15}, Case{0, 0, 0}, Case{10, 160, 160},
                          Case{20, 255, 320}}) {
        EXPECT_EQ(Routines::GainConstant<std::uint8_t>(c.gain), c.constant8) << c.gain;
        EXPECT_EQ(Routines::GainConstant<std::uint16_t>(c.gain), c.constant16) << c.gain;
    }
    // A high gain makes an 8-bit channel white, not black.
    std::vector<std::uint8_t> line = {100, 100, 100, 100};
    // The first constant is 255 rather than 320, and 100 x 255 / 16 is still far above 255. The
    // gains of 1 give the constant 16, which returns the sample itself.
    Routines::ApplyGain_T_C4<std::uint8_t>({20, 1, 1, 1}, line.data(), 4, 1, 4, 255);
    EXPECT_THAT(line, ElementsAre(255, 100, 100, 100));
}

TEST(GainOffset, GainsRoundInGroupsTruncateLeftoversAndClip) {
    std::vector<std::uint16_t> line = {3, 3000, 3, 1, 3, 3000};
    // The fifth and sixth samples reuse the first two gains. In the group, (3 x 24 + 8) / 16 gives
    // 5, and 3000 doubled is 6000, which is clipped to 4095.
    Routines::ApplyGain_T_C4<std::uint16_t>({1.5, 2, 1, 1}, line.data(), 6, 1, 12, 4095);
    // 3 x 24 / 16 is 4.5: rounded in a group, truncated behind it.
    EXPECT_THAT(line, ElementsAre(5, 4095, 3, 1, 4, 4095));

    std::vector<std::uint16_t> full = {40000, 0, 0, 0};
    // The product 80000 does not fit 16 bits, so it has to be limited before it is stored;
    // wrapped, it would be 14464.
    Routines::ApplyGain_T_C4<std::uint16_t>({2, 1, 1, 1}, full.data(), 4, 1, 8, 65535);
    EXPECT_EQ(full[0], 65535);

    std::vector<std::uint16_t> untouched = {7, 7, 7, 7};
    // Gains from 1 up to just below 1.0625 share the constant 16: 1.0624 x 16 is 16.9984. Such
    // gains therefore change nothing.
    Routines::ApplyGain_T_C4<std::uint16_t>({1.03, 1.0, 1.0624, 1}, untouched.data(), 4, 1, 8, 4095);
    EXPECT_THAT(untouched, ElementsAre(7, 7, 7, 7));
}

TEST(GainOffset, BayerLineTypes) {
    // An odd height has one more line of the type that comes first: 5 lines are 3 of one type and
    // 2 of the other.
    EXPECT_EQ(Routines::GetBayerLineCount(5, true), 3);
    EXPECT_EQ(Routines::GetBayerLineCount(5, false), 2);
    EXPECT_EQ(Routines::GetBayerLineCount(4, true), 2);
    // With crossed bounds the last argument wins, so the result is 3 and not 10.
    EXPECT_EQ(ClampToRange_u32(5, 10, 3), 3U);

    // Red, green of red lines, blue, green of blue lines; parity 1 starts with red and green.
    Image mosaic(ibpfMono8, 5, 3);
    mosaic.set<std::uint8_t>(std::vector<std::uint8_t>(15, 100));
    // The offsets follow the order of the comment above. The first line alternates +1 and +2, the
    // second starts with its green at +4 and then takes +3 for blue, and the third repeats the
    // first.
    Routines::ApplyOffset_8u_Bayer({1, 2, 3, 4}, mosaic.layout, bmpRedGreen);
    EXPECT_THAT(mosaic.samples<std::uint8_t>(),
                ElementsAreArray({101, 102, 101, 102, 101, 104, 103, 104, 103, 104, 101, 102, 101, 102, 101}));
    // A deeper mosaic is clipped to its depth: the green of the blue lines passes 4095 here.
    Image deep(ibpfMono12, 5, 3);
    deep.set<std::uint16_t>(std::vector<std::uint16_t>(15, 4090));
    Routines::ApplyOffset_16u_Bayer({1, 2, 3, 10}, deep.layout, bmpRedGreen);
    EXPECT_THAT(deep.samples<std::uint16_t>(), ElementsAreArray({4091, 4092, 4091, 4092, 4091, 4095, 4093, 4095, 4093,
                                                                 4095, 4091, 4092, 4091, 4092, 4091}));

    // The green of the blue lines comes first under parity 3.
    std::array<int, 4> pattern{};
    // The pair of offsets for a line, here 4 for green and 3 for blue, is repeated to fill a group
    // of four.
    Routines::BuildBayerOffsetPattern(pattern, {1, 2, 3, 4}, bmpGreenBlue, true);
    EXPECT_THAT(pattern, ElementsAre(4, 3, 4, 3));
    // Relies on the call before it: the 4, 3, 4, 3 compared below are what that call left in the
    // pattern.
    Routines::BuildBayerOffsetPattern(pattern, {1, 2, 3, 4}, 7, true);
    EXPECT_THAT(pattern, ElementsAre(4, 3, 4, 3)) << "an unknown parity writes nothing";
}

// The sizes cover lines with leftovers only (1 and 3 wide), one group with two left over (6) and
// three groups with one left over (13). The fixed seed repeats the same samples on each run.
TEST(GainOffset, BayerGainsOnEverySizeEqualTheirFormula) {
    std::mt19937 random(5);
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{6, 5}, std::pair{13, 4}}) {
        for (const int parity : {0, 1, 2, 3}) {
            Image mosaic(ibpfMono12, width, height);
            std::vector<std::uint16_t> before(width * height);
            for (std::uint16_t& sample : before) {
                // Keeps the samples within 12 bits, so a value above 4095 can come only from a
                // gain.
                sample = static_cast<std::uint16_t>(random() % 4096);
            }
            mosaic.set(before);
            const CFltGainOffsetKnee::ChannelGains gains = {1.5, 1.0, 2.25, 0.5};  // red, green, blue, green
            Routines::ApplyGain_16u_C4_Bayer_2Channels(mosaic.layout, parity, gains);
            const std::vector<std::uint16_t> after = mosaic.samples<std::uint16_t>();
            // Indexed by the phase of a pixel: 0 is green of the red lines, 1 red, 2 blue and 3
            // green of the blue lines.
            static constexpr int kChannelOfPhase[4] = {1, 0, 2, 3};
            for (int y = 0; y < height; ++y) {
                // First column behind the last full group, 12 for a width of 13 and 0 for a width
                // of 3.
                const int leftover = width / 4 * 4;
                const bool unchanged = (y % 2 == 0) == (parity < 2);  // the line type of red and green
                for (int x = 0; x < width; ++x) {
                    // An odd column flips bit 0 and an odd line flips bit 1. Under parity 1 the
                    // pixel at 0, 0 has phase 1, red; its right neighbour has phase 0, green; the
                    // pixel below has phase 3, green of the blue lines.
                    const int phase = parity ^ (x % 2) ^ (2 * (y % 2));
                    const int constant = static_cast<int>(16 * gains[kChannelOfPhase[phase]]);
                    const int sample = before[y * width + x];
                    // Adding 8, half of 16, rounds in the groups, while leftovers are cut off. The
                    // largest product, 4095 x 36, fits an int easily.
                    const int product = x < leftover ? (sample * constant + 8) / 16 : sample * constant / 16;
                    const int expected = unchanged && constant == 16 ? sample : std::min(product, 4095);
                    EXPECT_EQ(after[y * width + x], expected) << width << " x " << height << " at " << x << ", " << y;
                }
            }
        }
    }
}

TEST(GainOffset, AMosaicOfAnUnknownParityTurnsBlackUnderAGain) {
    Image mosaic(ibpfMono8, 4, 2);
    mosaic.set<std::uint8_t>({9, 9, 9, 9, 9, 9, 9, 9});
    // Gain 2 would make 18 of each 9 if the parity were known. This differs from the offset
    // pattern above, which an unknown parity leaves as it was.
    Routines::ApplyGain_8u_C4_Bayer_2Channels(mosaic.layout, -1, {2, 2, 2, 2});
    EXPECT_THAT(mosaic.samples<std::uint8_t>(), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0));
}

TEST(GainOffset, PixelsOfThreeTakeMasterOffsetGainsAndChannelOffsets) {
    Image rgb(ibpfRGB888Packed, 1, 1);
    rgb.set<std::uint8_t>({10, 20, 30});  // blue, green, red
    // The master offset comes before the gain and the channel offset after it: red is (30 + 5) x 2
    // + 1 = 71, green 20 + 5 - 2 = 23 and blue 10 + 5 + 3 = 18. The list {2, 1, 0} gives the
    // positions of red, green and blue in the pixel.
    Routines::Process_8u_Cx_Data<3>(rgb.layout, {2, 1, 0}, 5, {1, -2, 3, 0}, {2, 1, 1, 1});
    EXPECT_THAT(rgb.samples<std::uint8_t>(), ElementsAre(18, 23, 71));

    Image rgbx(ibpfRGBx888Packed, 1, 1);
    rgbx.set<std::uint8_t>({10, 20, 30, 99});
    Routines::Process_8u_Cx_Data<4>(rgbx.layout, {2, 1, 0}, 5, {0, 0, 0, 0}, {1, 1, 1, 1});
    EXPECT_THAT(rgbx.samples<std::uint8_t>(), ElementsAre(15, 25, 35, 99)) << "the fourth byte stays";

    Image deep(ibpfRGB101010Packed, 1, 1);
    deep.set<std::uint16_t>({1000, 10, 0});
    // The third gain belongs to blue, which is stored first: 1000 x 2 is clipped to 1023.
    Routines::Process_16u_C3_Data(deep.layout, {2, 1, 0}, 0, {0, 0, 0, 0}, 1023, {1, 1, 2, 1});
    EXPECT_THAT(deep.samples<std::uint16_t>(), ElementsAre(1023, 10, 0));
}

TEST(GainOffset, ScalarMosaicArithmetic) {
    // Channels 0, 1, 3, 2: red, green of red lines, green of blue lines, blue.
    std::vector<std::uint8_t> mosaic = {100, 100, 100, 100};
    // The order of steps is that of the pixel routines: the first sample is (100 + 10) x 2 = 220.
    // The last takes the fourth gain and offset, 110 x 0.5 - 100 = -45, and stops at 0.
    Routines::ApplyGainOffsetScalar_Bayer(mosaic.data(), 2, 2, 2, bmpRedGreen, {2, 1, 1, 0.5}, 10, {0, 0, 0, -100}, 8);
    EXPECT_THAT(mosaic, ElementsAre(220, 110, 110, 0));
}

}  // namespace
}  // namespace ox
