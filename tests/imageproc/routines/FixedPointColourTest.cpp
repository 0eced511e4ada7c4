/*
 * Tests the fixed-point Bayer conversions to grey, to four-byte colour and to YUV 4:2:2. Some
 * tests use flat or tiny mosaics with results worked out by hand; one compares unit gains with the
 * linear demosaic; the broadest recomputes each pixel from the stencils and weights. In that one,
 * gained() yields the saturated blue, green and red, from which luma and chroma are then derived.
 * The last test reads the constant block that the Shared variants fill, so its checks depend on
 * which call ran before them.
 */
#include "imageproc/routines/FixedPointColour.h"

#include <gtest/gtest.h>

#include <thread>

#include "imageproc/routines/Demosaic.h"
#include "tests/imageproc/routines/Mosaic.h"
#include "tests/support/InstructionSets.h"

namespace ox {
namespace {

using Byte = std::uint8_t;

// Rows are packed without padding, so callers pass the width as the pitch.
std::vector<Byte> uniform(int width, int height, int value) {
    return std::vector<Byte>(width * height, static_cast<Byte>(value));
}

TEST(FixedPointColour, GreyWeighsLuminance) {
    const struct {
        int value;
        float gain;
        int grey;
    } cases[] = {{255, 1.0f, 254}, {100, 1.0f, 99}, {0, 1.0f, 0}, {255, 2.0f, 255}};
    for (const auto& one : cases) {
        const std::vector<Byte> mosaic = uniform(5, 4, one.value);
        std::vector<Byte> grey(20);
        // A flat mosaic loses a little through the weights, which add to 1023 and not 1024: 1023 *
        // 255 >> 10 = 254, and 100 becomes 99. The case with a gain of 2 must saturate at 255.
        linearBayerToMono8_luma(1, one.gain, one.gain, one.gain, 5, 4, mosaic.data(), 5, grey.data(), 5);
        EXPECT_EQ(grey, std::vector<Byte>(20, static_cast<Byte>(one.grey))) << one.value << " " << one.gain;
    }
    EXPECT_EQ(clampShift10(-1), 0);
    // 1023 * 300 >> 10 is 299, above the byte range, so the upper clamp applies.
    EXPECT_EQ(clampShift10(1023 * 300), 255);
}

TEST(FixedPointColour, ColourAppliesGainsAndKeepsTheFourthByte) {
    const std::vector<Byte> mosaic = uniform(4, 3, 200);
    std::vector<Byte> out(48, 0xAA);
    // Gains are passed red, green, blue while the bytes come out blue first: 200 * 0.5 = 100, 200
    // * 1 = 200, and 200 * 1.5 = 300 saturates to 255.
    linearBayerToRGBx_fixed(2, 1.5f, 1.0f, 0.5f, 4, 3, mosaic.data(), 4, out.data(), 16);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ((std::vector<Byte>(out.begin() + 4 * i, out.begin() + 4 * i + 4)),
                  (std::vector<Byte>{100, 200, 255, 0xAA}));
    }
    // Every sample of a 2 x 2 mosaic is a corner.
    const std::vector<Byte> corner = test::rowsOf({{10, 200}, {90, 51}});
    std::vector<Byte> small(16);
    // Parity 0 makes 200 the only red and 90 the only blue, so all four pixels share them. Green
    // is the mean of 10 and 51 rounded down, 30, at the green pixels as well.
    linearBayerToRGBx_fixed(0, 1.0f, 1.0f, 1.0f, 2, 2, corner.data(), 2, small.data(), 8);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((std::vector<Byte>(small.begin() + 4 * i, small.begin() + 4 * i + 3)),
                  (std::vector<Byte>{90, 30, 200}));
    }
}

// With gains of 1 the fixed-point colour is the linear demosaic, on any shape.
TEST(FixedPointColour, UnitGainsGiveTheLinearDemosaic) {
    for (const test::Shape shape : test::kMosaicShapes) {
        const test::Mosaic<Byte> mosaic(shape);
        for (unsigned parity = 0; parity < 4; ++parity) {
            const int pitch = 4 * shape.width;
            // All three buffers start with the same ones, so the fourth bytes take part in the
            // comparisons too.
            std::vector<Byte> fixed(pitch * shape.height, 1), linear = fixed, grbg = fixed;
            // Gains count in steps of 1/32: 1.01 is 32.32 steps and becomes 32, so this red gain
            // must act exactly like 1.
            linearBayerToRGBx_fixed(parity, 1.01f, 1.0f, 1.0f, shape.width, shape.height, mosaic.data(), mosaic.pitch(),
                                    fixed.data(), pitch);
            linearBayerToRGB(parity, shape.width, shape.height, mosaic.data(), mosaic.pitch(), linear.data(), pitch, 4);
            EXPECT_EQ(fixed, linear) << parity << ": " << shape.width << " x " << shape.height;
            if (parity == 0) {
                linearBayerToRGBx_GRBG(shape.width, shape.height, mosaic.data(), mosaic.pitch(), grbg.data(), pitch);
                EXPECT_EQ(grbg, fixed);
            }
        }
    }
}

// Blue, green and red with gains in steps of 1/32, from the stencils after the border rule.
std::array<int, 3> gained(const test::Mosaic<Byte>& m, unsigned parity, int x, int y, const int (&g)[3]) {
    // Neighbours are read beyond the image's edges as well; the mosaic's accessor supplies them by
    // the border rule, so the stencils need no special cases here.
    const int c = m.at(x, y), ud = m.at(x, y - 1) + m.at(x, y + 1), lr = m.at(x - 1, y) + m.at(x + 1, y);
    const int diagonal = m.at(x - 1, y - 1) + m.at(x + 1, y - 1) + m.at(x - 1, y + 1) + m.at(x + 1, y + 1);
    // The shift removes the 5 bits of the gain plus one bit for a sum of two samples or two bits
    // for four. Multiplying first means one rounding: a gain of 48 on a single 200 gives 9600 >> 5
    // = 300, saturated to 255.
    const auto value = [](int gain, int sum, int shift) { return std::min(255, (gain * sum) >> shift); };
    // Green at a green pixel is smoothed: the diagonal mean is rounded down first, then averaged
    // with the pixel's own sample under the gain.
    const int greenAtGreen = value(g[1], (diagonal >> 2) + c, 6);
    // The two green phases differ in where the colours lie: phase 0 has blue above and below and
    // red at its sides, phase 3 the reverse. Results and gains are both ordered blue, green, red.
    switch (test::phaseOf(parity, x, y)) {
        case 0:
            return {value(g[0], ud, 6), greenAtGreen, value(g[2], lr, 6)};
        case 1:
            return {value(g[0], diagonal, 7), value(g[1], ud + lr, 7), value(g[2], c, 5)};
        case 2:
            return {value(g[0], c, 5), value(g[1], ud + lr, 7), value(g[2], diagonal, 7)};
        default:
            return {value(g[0], lr, 6), greenAtGreen, value(g[2], ud, 6)};
    }
}

TEST(FixedPointColour, ColourAndYuvFollowTheirFormulasOnEveryShapeAndInstructionSet) {
    const int g[3] = {24, 32, 48};                                 // blue 0.75, green 1, red 1.5
    // These are the plain weights 446, -295, -150 and -102, -527, 629, in the order blue, green,
    // red, scaled by 0.8 and 1.2 and rounded to nearest: 356.8 becomes 357, -632.4 becomes -632.
    const int u[3] = {357, -236, -120}, v[3] = {-122, -632, 755};  // weights 0.8 and 1.2
    test::forEachInstructionSet([&] {
        for (const test::Shape shape : test::kMosaicShapes) {
            const test::Mosaic<Byte> mosaic(shape);
            for (unsigned parity = 0; parity < 4; ++parity) {
                SCOPED_TRACE(testing::Message() << "parity " << parity << ", " << shape.width << " x " << shape.height);
                test::Pixels<Byte, 4> colour({shape.width, shape.height, 2});
                test::Pixels<Byte, 2> yuv({shape.width, shape.height, 3});
                // Copied before any conversion, so bytes that a kernel must leave alone have the
                // same starting value on both sides.
                test::Pixels<Byte, 4> expectedColour = colour;
                test::Pixels<Byte, 2> expectedYuv = yuv;
                colour.forEachPixel([&](int x, int y) {
                    const auto [b, gr, r] = gained(mosaic, parity, x, y, g);
                    expectedColour.at(x, y, 0) = static_cast<Byte>(b);
                    expectedColour.at(x, y, 1) = static_cast<Byte>(gr);
                    expectedColour.at(x, y, 2) = static_cast<Byte>(r);
                    expectedYuv.at(x, y, 0) = static_cast<Byte>(std::min(255, (306 * r + 601 * gr + 116 * b) >> 10));
                    // Even columns carry U and odd ones V, each from the pixel's own colour
                    // without averaging over the pair.
                    const int* k = x % 2 == 0 ? u : v;
                    // 131072 is 128 << 10, which puts neutral chroma at 128. The colours used are
                    // those already saturated to 255, and the sum may still leave the byte range
                    // at either end.
                    const int chroma = (k[2] * r + k[1] * gr + k[0] * b + 131072) >> 10;
                    expectedYuv.at(x, y, 1) = static_cast<Byte>(std::clamp(chroma, 0, 255));
                });
                auto out = colour.view();
                linearBayerToRGBx_fixed(parity, 1.5f, 1.0f, 0.75f, shape.width, shape.height, mosaic.data(),
                                        mosaic.pitch(), out.data, out.pitch);
                EXPECT_EQ(colour.samples(), expectedColour.samples());
                // Told so, the fourth byte becomes 0 and nothing else changes.
                expectedColour.forEachPixel([&](int x, int y) { expectedColour.at(x, y, 3) = 0; });
                linearBayerToRGBx_fixed(parity, 1.5f, 1.0f, 0.75f, shape.width, shape.height, mosaic.data(),
                                        mosaic.pitch(), out.data, out.pitch, FourthChannel::Zero);
                EXPECT_EQ(colour.samples(), expectedColour.samples());
                auto yuvOut = yuv.view();
                linearBayerToYUV422_fixed(parity, 1.5f, 1.0f, 0.75f, 0.8f, 1.2f, 1, shape.width, shape.height,
                                          mosaic.data(), mosaic.pitch(), yuvOut.data, yuvOut.pitch);
                EXPECT_EQ(yuv.samples(), expectedYuv.samples());
            }
        }
    });
}

TEST(FixedPointColour, YuvCarriesEachPixelsOwnChroma) {
    std::vector<Byte> out(2 * 5 * 3);
    for (const int value : {255, 100}) {
        const std::vector<Byte> mosaic = uniform(5, 3, value);
        linearBayerToYUV422_fixed(1, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1, 5, 3, mosaic.data(), 5, out.data(), 10);
        for (int i = 0; i < 15; ++i) {
            EXPECT_EQ(out[2 * i], (1023 * value) >> 10);
            // On grey the chroma weights nearly cancel: U's add to 1 and V's to 0, so 255 gives
            // (255 + 131072) >> 10 = 128.
            EXPECT_EQ(out[2 * i + 1], 128);
        }
    }
    // Parity 0 with every red 0 and all else 255: Y 178, U 165 on the even columns, V -29 saturated to 0.
    std::vector<Byte> mosaic(5 * 3, 255);
    // With parity 0 the reds lie at odd columns of even rows.
    for (int y = 0; y < 3; y += 2) {
        for (int x = 1; x < 5; x += 2) {
            mosaic[y * 5 + x] = 0;
        }
    }
    // Y is (601 + 116) * 255 >> 10 = 178, U is (151 * 255 + 131072) >> 10 = 165, and V is (-629 *
    // 255 + 131072) >> 10 = -29.
    linearBayerToYUV422_fixedShared(nullptr, 0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 5, 3, mosaic.data(), 5, out.data(),
                                    10);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(out[2 * i], 178);
        // The odd width's last pixel carries a U.
        EXPECT_EQ(out[2 * i + 1], i % 5 % 2 == 0 ? 165 : 0) << i;
    }
}

TEST(FixedPointColour, LockedKernelsRefreshTheSharedConstants) {
    const std::vector<Byte> mosaic = uniform(4, 4, 50);
    std::vector<Byte> out(64), shared(64);
    linearBayerToRGBx_fixed(3, 1.5f, 1.0f, 2.0f, 4, 4, mosaic.data(), 4, out.data(), 16);
    linearBayerToRGBx_fixedShared(nullptr, 3, 1.5f, 1.0f, 2.0f, 4, 4, mosaic.data(), 4, shared.data(), 16);
    EXPECT_EQ(shared, out);
    // The gains in steps of 1/32 fill 16-bit lanes from the low end as blue 64, green 32, red 48.
    EXPECT_EQ(kernelConstantBlock[8], 64U + (32ULL << 16) + (48ULL << 32));
    EXPECT_EQ(kernelConstantBlock[11], 0xFFFFFFFFFFFFFFFFULL);
    std::vector<Byte> yuv(32);
    linearBayerToYUV422_fixedShared(nullptr, 0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 4, 4, mosaic.data(), 4, yuv.data(), 8);
    const auto pack = [](std::int64_t b, std::int64_t g, std::int64_t r) {
        // The lanes are added as signed numbers, so a negative one borrows from the lane above: in
        // pack(-102, -527, 629) the green lane reads -528 and the red one 628. Joining the 16-bit
        // patterns side by side would give a different value.
        return static_cast<std::uint64_t>(b + g * 65536 + r * 4294967296LL);
    };
    EXPECT_EQ(kernelConstantBlock[18], pack(116, 601, 306));
    // Parity 0 exchanges the U and V packs.
    EXPECT_EQ(kernelConstantBlock[20], pack(-102, -527, 629));
    EXPECT_EQ(kernelConstantBlock[21], pack(446, -295, -150));
    std::vector<Byte> a(64), b(64);
    std::thread first(
        [&] { linearBayerToRGBx_fixedShared(nullptr, 1, 1, 1, 1, 4, 4, mosaic.data(), 4, a.data(), 16); });
    linearBayerToRGBx_fixedShared(nullptr, 1, 1, 1, 1, 4, 4, mosaic.data(), 4, b.data(), 16);
    // The other thread writes a, so it must have finished before the comparison reads it.
    first.join();
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace ox
