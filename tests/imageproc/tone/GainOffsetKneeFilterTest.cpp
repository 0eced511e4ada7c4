/*
 * Checks the arithmetic of the gain and offset filter: master offset first, then the gain, then
 * the channel offset, with the result held to the depth of the image. Offsets are percentages of
 * full scale, so the same setting means different counts at 8, 10 and 16 bits. Further tests check
 * which channel's values reach which sample in colour, YUV and mosaic layouts, and that neutral
 * values change no byte.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "imageproc/filters/FltGainOffsetKnee.h"
#include "tests/imageproc/support/FilterTest.h"

namespace ox {
namespace {

using test::samplesOf;
using testing::ElementsAre;

// Starts with the filter enabled; each test calls set before its first run.
class GainOffsetKneeFilter : public test::FilterTest {
protected:
    GainOffsetKneeFilter() { filter.SetEnabled(true); }

    // Index 0 is red or grey, 1 green (on a mosaic, that of the red lines), 2 blue, 3 the green of
    // the blue lines. Omitted offsets are written as zero, so nothing is left from an earlier
    // call.
    void set(CFltGainOffsetKnee::ChannelGains gains, double master = 0, std::array<double, 4> offsets = {}) {
        filter.SetGains(gains);
        filter.SetOffsets(master, offsets);
    }

    CFltGainOffsetKnee filter;
};

TEST_F(GainOffsetKneeFilter, OffsetsArePercentOfFullScale) {
    struct Case {
        TImageBufferPixelFormat format;
        double percent;
        std::uint16_t sample, expected;
    };
    // Truncation goes towards zero on both sides: 2.55 becomes 2 and -2.55 becomes -2, hence 102
    // and 98. For 10 bits, 10 % of 1023 is 102.3 and gives 102.
    const Case cases[] = {
        {ibpfMono8, 1, 100, 102}, {ibpfMono8, -1, 100, 98},   // 2.55 counts, truncated
        {ibpfMono8, 100, 0, 255}, {ibpfMono8, -100, 255, 0},  // the whole range, to the last count
        {ibpfMono10, 10, 0, 102}, {ibpfMono16, 100, 0, 65535},
    };
    for (const Case& c : cases) {
        // With a gain of 1 the master offset and the offset of channel 0 must give the same
        // result, so each case runs once through either.
        for (const bool master : {true, false}) {
            set({1, 1, 1, 1}, master ? c.percent : 0, {master ? 0 : c.percent, 0, 0, 0});
            CImageLayout2D& grey = c.format == ibpfMono8 ? image<std::uint8_t>(c.format, 1, 1, {std::uint8_t(c.sample)})
                                                         : image<std::uint16_t>(c.format, 1, 1, {c.sample});
            run(filter, &grey);
            // An int, so that a failure prints a number and not a character.
            const int result =
                c.format == ibpfMono8 ? samplesOf<std::uint8_t>(grey)[0] : samplesOf<std::uint16_t>(grey)[0];
            EXPECT_EQ(result, c.expected) << c.format << " " << c.percent << "% " << (master ? "master" : "channel");
        }
    }
    EXPECT_EQ(log(), "");
}

TEST_F(GainOffsetKneeFilter, AddsTheMasterOffsetThenMultipliesThenAddsTheChannelOffset) {
    // +10 % is 25, a gain of 2 is the constant 32, -10 % is -25; the other channels do not reach grey.
    set({2, 5, 5, 5}, 10, {-10, 50, 50, 50});
    CImageLayout2D& grey = image<std::uint8_t>(ibpfMono8, 2, 1, {100, 0});
    run(filter, &grey);
    // (100 + 25) * 2 - 25 = 225 and (0 + 25) * 2 - 25 = 25. With the two offsets swapped the first
    // would be (100 - 25) * 2 + 25 = 175.
    EXPECT_THAT(samplesOf<std::uint8_t>(grey), ElementsAre(225, 25));
}

TEST_F(GainOffsetKneeFilter, GainsClipAtTheDepthOfTheImage) {
    set({2, 1, 1, 1});
    CImageLayout2D& twelve = image<std::uint16_t>(ibpfMono12, 2, 1, {1000, 3000});
    run(filter, &twelve);
    // Twice 3000 is 6000, above the 4095 of 12 bits; below, twice 40000 is held at 65535.
    EXPECT_THAT(samplesOf<std::uint16_t>(twelve), ElementsAre(2000, 4095));
    CImageLayout2D& sixteen = image<std::uint16_t>(ibpfMono16, 1, 1, {40000});
    run(filter, &sixteen);
    EXPECT_THAT(samplesOf<std::uint16_t>(sixteen), ElementsAre(65535));

    set({1, 1, 2, 1});  // blue: the first sample of a blue-first pixel
    CImageLayout2D& colour = image<std::uint16_t>(ibpfRGB121212Packed, 1, 1, {3000, 1000, 1000});
    run(filter, &colour);
    EXPECT_THAT(samplesOf<std::uint16_t>(colour), ElementsAre(4095, 1000, 1000));
}

TEST_F(GainOffsetKneeFilter, EachLayoutFindsItsChannels) {
    set({2, 1, 1, 1});  // red
    // The red gain must hit the third sample here, 30 to 60, and the first one in the red-first
    // layout below, 10 to 20.
    CImageLayout2D& bgr = image<std::uint8_t>(ibpfRGB888Packed, 1, 1, {10, 20, 30});
    run(filter, &bgr);
    EXPECT_THAT(samplesOf<std::uint8_t>(bgr), ElementsAre(10, 20, 60));
    CImageLayout2D& rgb = image<std::uint8_t>(ibpfBGR888Packed, 1, 1, {10, 20, 30});
    run(filter, &rgb);
    EXPECT_THAT(samplesOf<std::uint8_t>(rgb), ElementsAre(20, 20, 30));

    // 4:2:2 pairs Y U Y V: the master offset raises chroma too, and V takes the blue channel's gain.
    set({1, 1, 2, 1}, 10);
    CImageLayout2D& yuv = image<std::uint8_t>(ibpfYUV422Packed, 2, 1, {100, 100, 100, 100});
    run(filter, &yuv);
    // All four samples rise by 25 to 125; V alone is then doubled to 250.
    EXPECT_THAT(samplesOf<std::uint8_t>(yuv), ElementsAre(125, 125, 125, 250));

    // A mosaic G R / B G takes all four channels: red 0, the red lines' green 1, blue 2, the blue lines' green 3.
    set({2, 1, 1, 0.5}, 0, {0, 0, 10, 0});
    CImageLayout2D& mosaic = image<std::uint8_t>(ibpfMono8, 4, 2, {10, 10, 10, 10, 10, 10, 10, 10});
    // The attribute marks the Mono8 layout as a mosaic; grey would use channel 0 alone. First
    // line: green 10, red 10 * 2 = 20. Second line: blue 10 + 25 = 35, green 10 * 0.5 = 5.
    mosaic.SetAttribute(CImageLayout2D::baBayerMosaicParity, 0);
    run(filter, &mosaic);
    EXPECT_THAT(samplesOf<std::uint8_t>(mosaic), ElementsAre(10, 20, 10, 20, 35, 5, 35, 5));
}

TEST_F(GainOffsetKneeFilter, NeutralValuesLeaveEveryLayoutAsItWas) {
    set({1, 1, 1, 1});
    for (const TImageBufferPixelFormat format :
         {ibpfMono8, ibpfMono14, ibpfRGBx888Planar, ibpfRGBx888Packed, ibpfRGB141414Packed, ibpfYUV422_UYVY_10Packed,
          ibpfYUV444_UYVPacked, ibpfYUV444_10Packed, ibpfYUV422Planar}) {
        // Odd width and height, so that layouts with paired samples are tried on a line that does
        // not divide evenly.
        CImageLayout2D& layout = image(format, 5, 3);
        std::vector<std::uint8_t> bytes(layout.GetSize());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Neighbouring bytes always differ and the pattern repeats only after 61, so moved or
            // swapped samples would show.
            bytes[i] = static_cast<std::uint8_t>(i * 7 % 61);
        }
        std::copy(bytes.begin(), bytes.end(), layout.GetDataPtr());
        run(filter, &layout);
        // Compares the whole buffer as bytes, whatever the sample width, so samples beyond the
        // colour channels count too.
        EXPECT_EQ(samplesOf<std::uint8_t>(layout), bytes) << format;
    }
    EXPECT_EQ(log(), "");
}

}  // namespace
}  // namespace ox
