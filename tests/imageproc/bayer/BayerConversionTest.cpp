/*
 * Tests the decisions taken around a Bayer conversion, without converting an image.
 * chooseBayerRoute() maps the mosaic format, the output format, the mode and the wish for planes
 * to a member function of the converter and two flags, or throws. whiteBalanceArea() fits a
 * measuring area into an image. Both are checked with tables of cases, so a new format or mode
 * needs its own row here.
 */
#include "imageproc/filters/BayerConversion.h"

#include <gtest/gtest.h>

#include "foundation/Error.h"

namespace ox {
namespace {

using H = BayerConverterHandle;
using Mode = BayerConversionMode;

TEST(BayerRoute, FollowsTheOutputFormatAndTheMode) {
    struct Case {
        TImageBufferPixelFormat output;
        Mode mode;
        bool planes;
        BayerRoutine routine;
        bool halved;
        bool gainsFirst;
    };
    // The height is halved for PackedInterpolation and LinearPacked with colour output, but not
    // when PackedInterpolation makes Mono8. Gains come first for AdaptiveEdgeSensing with colour
    // output, but not for Mono16. One adaptive routine serves both sample sizes, while the linear
    // ones differ by pixel layout.
    const Case cases[] = {
        {ibpfMono8, Mode::LinearInterpolation, true, &H::rawToPlanes8, false, false},
        {ibpfMono8, Mode::PackedInterpolation, false, &H::convertMono8, false, false},
        {ibpfMono12, Mode::LinearInterpolation, true, &H::rawToPlanes16, false, false},
        {ibpfMono16, Mode::AdaptiveEdgeSensing, false, &H::convertMono16, false, false},
        {ibpfRGBx888Packed, Mode::PackedInterpolation, false, &H::convertPackedInterpolation, true, false},
        {ibpfRGB888Packed, Mode::LinearPacked, false, &H::convertLinearPacked, true, false},
        {ibpfRGBx888Packed, Mode::AdaptiveEdgeSensing, false, &H::convertAdaptiveEdgeSensing, false, true},
        {ibpfRGBx888Packed, Mode::LinearInterpolation, false, &H::convertLinearRGB32, false, false},
        {ibpfRGB888Packed, Mode::LinearInterpolation, false, &H::convertLinearRGB24, false, false},
        {ibpfRGB101010Packed, Mode::PackedInterpolation, false, &H::convertPackedInterpolation16, true, false},
        {ibpfRGB141414Packed, Mode::LinearPacked, false, &H::convertLinearPacked16, true, false},
        {ibpfRGB161616Packed, Mode::AdaptiveEdgeSensing, false, &H::convertAdaptiveEdgeSensing, false, true},
        {ibpfRGB121212Packed, Mode::LinearInterpolation, false, &H::convertLinearRGB48, false, false},
        {ibpfRGBx888Planar, Mode::PackedInterpolation, false, &H::convertPackedInterpolationPlanar, true, false},
        {ibpfRGBx888Planar, Mode::LinearPacked, false, &H::convertLinearPackedPlanar, true, false},
    };
    for (const Case& c : cases) {
        // Picks a mosaic whose samples are as large as those of the output, as a mismatch would be
        // refused. The bit depths need not agree: a 12-bit mosaic serves the outputs of 10, 14 and
        // 16 bits, too.
        const TImageBufferPixelFormat mosaic =
            CImageLayout2D::GetChannelBitDepth(c.output) > 8 ? ibpfMono12 : ibpfMono8;
        const BayerRoute route = chooseBayerRoute(mosaic, c.output, c.mode, c.planes, "BayerConversion");
        EXPECT_TRUE(route.routine == c.routine) << c.output << " " << static_cast<std::uint32_t>(c.mode);
        EXPECT_EQ(route.halvesHeight, c.halved) << c.output;
        EXPECT_EQ(route.gainsFirst, c.gainsFirst) << c.output;
    }
}

TEST(BayerRoute, RefusesFormatsAndModesWithoutRoutine) {
    // The call must throw; if it returns, the next line reports the failure. An exception of
    // another type is not caught here and fails the test as well.
    try {
        chooseBayerRoute(ibpfMono8, ibpfYUV422Packed, Mode::LinearInterpolation, false, "BayerConversion");
        ADD_FAILURE() << "accepted";
    } catch (const EInvalidOutputFormat& e) {
        EXPECT_EQ(e.getErrorString(), "Invalid output format(ibpfYUV422Packed) reached filter BayerConversion");
        EXPECT_EQ(e.getErrorCode(), -4001);
    }
    // The planar format itself is valid, as the packed modes show in the test above. It is the
    // mode that has no routine for it, so the message speaks of the mode and not of the format.
    for (const Mode mode : {Mode::LinearInterpolation, Mode::AdaptiveEdgeSensing}) {
        try {
            chooseBayerRoute(ibpfMono8, ibpfRGBx888Planar, mode, false, "BayerConversion");
            ADD_FAILURE() << "accepted";
        } catch (const EImageProcessing& e) {
            EXPECT_EQ(e.getErrorString(), "Invalid bayer conversion mode selected");
        }
    }
}

// Every routine reads samples of the size that it writes.
TEST(BayerRoute, RefusesAnOutputWhoseSamplesDifferInSizeFromTheMosaics) {
    struct Case {
        TImageBufferPixelFormat mosaic, output;
        Mode mode;
        bool planes;
        const char* message;
    };
    // Covers both directions, one-byte mosaics with two-byte outputs and the reverse, with and
    // without planes. The packed 12-bit mosaic counts as deep and is refused for an 8-bit output.
    // The message names both formats, where the one for an unsupported output names that one
    // alone.
    const Case cases[] = {
        {ibpfMono8, ibpfRGB101010Packed, Mode::LinearInterpolation, false,
         "Invalid output format(ibpfRGB101010Packed) for input format(ibpfMono8) reached filter BayerConversion"},
        {ibpfMono8, ibpfMono16, Mode::LinearInterpolation, true,
         "Invalid output format(ibpfMono16) for input format(ibpfMono8) reached filter BayerConversion"},
        {ibpfMono12, ibpfRGB888Packed, Mode::AdaptiveEdgeSensing, false,
         "Invalid output format(ibpfRGB888Packed) for input format(ibpfMono12) reached filter BayerConversion"},
        {ibpfMono12Packed_V2, ibpfRGBx888Packed, Mode::LinearInterpolation, false,
         "Invalid output format(ibpfRGBx888Packed) for input format(ibpfMono12Packed_V2) reached filter "
         "BayerConversion"},
        {ibpfMono16, ibpfMono8, Mode::LinearInterpolation, false,
         "Invalid output format(ibpfMono8) for input format(ibpfMono16) reached filter BayerConversion"},
    };
    for (const Case& c : cases) {
        try {
            chooseBayerRoute(c.mosaic, c.output, c.mode, c.planes, "BayerConversion");
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const EInvalidOutputFormat& e) {
            EXPECT_EQ(e.getErrorString(), c.message);
            EXPECT_EQ(e.getErrorCode(), -4001);
        }
    }
}

TEST(WhiteBalanceArea, StaysInsideTheImage) {
    using AoiMode = WhiteBalanceAoiMode;
    struct Case {
        AoiMode mode;
        Area user;
        int width, height;
        Area expected;
    };
    // The centred square has sides of 50: (640 - 50) / 2 = 295 and (480 - 50) / 2 = 215, and a
    // width of 51 leaves 1 / 2 = 0. A user area is first moved inside, then cut: x = 700 becomes
    // 639, which leaves one column, and at 600, 470 there is room for 40 x 10. A width of zero
    // stays zero. An empty image gives an empty area at 0, 0 and not a position of -1.
    const Case cases[] = {
        {AoiMode::Centered, {}, 640, 480, {295, 215, 50, 50}},
        {AoiMode::Centered, {}, 51, 50, {0, 0, 50, 50}},
        {AoiMode::Centered, {}, 30, 7, {0, 0, 30, 7}},  // smaller than the centred square
        {AoiMode::Full, {9, 9, 9, 9}, 64, 48, {0, 0, 64, 48}},
        {AoiMode::UseAoi, {10, 20, 30, 40}, 640, 480, {10, 20, 30, 40}},
        {AoiMode::UseAoi, {700, 20, 30, 40}, 640, 480, {639, 20, 1, 40}},
        {AoiMode::UseAoi, {600, 470, 100, 100}, 640, 480, {600, 470, 40, 10}},
        {AoiMode::UseAoi, {10, 20, 0, 40}, 640, 480, {10, 20, 0, 40}},
        {AoiMode::Centered, {}, 0, 0, {0, 0, 0, 0}},
        {AoiMode::UseAoi, {5, 5, 5, 5}, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The user area is passed in each mode, but Full must ignore it: its row gives 9, 9, 9, 9
        // and expects the whole image.
        const Area area = whiteBalanceArea(c.mode, c.user, c.width, c.height);
        EXPECT_EQ(area, c.expected) << static_cast<int>(c.mode) << " " << c.width << "x" << c.height << ": " << area.x
                                    << "," << area.y << " " << area.width << "x" << area.height;
    }
}

}  // namespace
}  // namespace ox
