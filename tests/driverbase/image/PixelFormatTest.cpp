/*
 * Checks the static questions CImageLayout2D answers about a pixel format: bytes, channels, bit
 * depth, family, channel names and printable names. A table written by hand holds the expected
 * answers, and two tests walk through it, one comparing each row and one collecting the members of
 * two families. The remaining tests cover the largest channel value and the values that have no
 * name or no geometry, which must throw EImageLayout. Printing a name is possible for more values
 * than asking for geometry.
 */
#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driverbase/image/ImageLayout.h"

namespace ox {
namespace {

using ::testing::HasSubstr;
using L = CImageLayout2D;

// The model as the format descriptions give it, written out by hand.
struct FormatRow {
    TImageBufferPixelFormat format;
    // Not always the space a pixel takes in memory: the packed 12-bit grey formats say 2 here,
    // although two pixels share 3 bytes.
    int bytesPerPixel;
    int channels;
    // One depth for all channels of the format.
    int bits;
    const char* names;  // the channel letters, or the name of the only channel
    // Planar also holds for grey formats with whole bytes per pixel, since their one channel is a
    // plane of its own. The two packed 12-bit grey formats are the exception. Grey formats are
    // neither rgb nor yuv.
    bool planar, rgb, yuv;
};

// The rows stand in ascending order of the format values, and the family test relies on it,
// because it compares numbers in the order they are collected.
constexpr FormatRow kRows[] = {
    {ibpfMono8, 1, 1, 8, "Mono8", true, false, false},
    {ibpfMono16, 2, 1, 16, "Mono16", true, false, false},
    {ibpfRGBx888Packed, 4, 3, 8, "RGB", false, true, false},
    {ibpfYUV422Packed, 2, 3, 8, "YUV", false, false, true},
    {ibpfRGBx888Planar, 3, 3, 8, "RGB", true, true, false},
    {ibpfMono10, 2, 1, 10, "Mono10", true, false, false},
    {ibpfMono12, 2, 1, 12, "Mono12", true, false, false},
    {ibpfMono14, 2, 1, 14, "Mono14", true, false, false},
    {ibpfRGB888Packed, 3, 3, 8, "RGB", false, true, false},
    {ibpfYUV444Planar, 3, 3, 8, "YUV", true, false, true},
    {ibpfMono32, 4, 1, 32, "Mono32", true, false, false},
    {ibpfYUV422Planar, 2, 3, 8, "YUV", true, false, true},
    {ibpfRGB101010Packed, 6, 3, 10, "RGB", false, true, false},
    {ibpfRGB121212Packed, 6, 3, 12, "RGB", false, true, false},
    {ibpfRGB141414Packed, 6, 3, 14, "RGB", false, true, false},
    {ibpfRGB161616Packed, 6, 3, 16, "RGB", false, true, false},
    {ibpfYUV422_UYVYPacked, 2, 3, 8, "UYV", false, false, true},
    {ibpfMono12Packed_V2, 2, 1, 12, "Mono12Packed_V2", false, false, false},
    {ibpfYUV422_10Packed, 4, 3, 10, "YUV", false, false, true},
    {ibpfYUV422_UYVY_10Packed, 4, 3, 10, "UYV", false, false, true},
    {ibpfBGR888Packed, 3, 3, 8, "BGR", false, true, false},
    {ibpfBGR101010Packed_V2, 4, 3, 10, "BGR", false, true, false},
    {ibpfYUV444_UYVPacked, 3, 3, 8, "UYV", false, false, true},
    {ibpfYUV444_UYV_10Packed, 6, 3, 10, "UYV", false, false, true},
    {ibpfYUV444Packed, 3, 3, 8, "YUV", false, false, true},
    {ibpfYUV444_10Packed, 6, 3, 10, "YUV", false, false, true},
    {ibpfMono12Packed_V1, 2, 1, 12, "Mono12Packed_V1", false, false, false},
};

TEST(PixelFormat, EveryFormatAnswersItsRowOfTheModel) {
    for (const FormatRow& row : kRows) {
        SCOPED_TRACE(L::GetPixelFormatAsString(row.format));
        EXPECT_EQ(L::GetBytesPerPixel(row.format), row.bytesPerPixel);
        EXPECT_EQ(L::GetChannelCount(row.format), row.channels);
        // Channel 2 is asked even where there is a single channel. The answer depends on the
        // format and not on the channel number.
        EXPECT_EQ(L::GetChannelBitDepth(row.format, 2), row.bits);
        EXPECT_EQ(L::IsPlanarFormat(row.format), row.planar);
        EXPECT_EQ(L::IsPackedFormat(row.format), !row.planar);
        EXPECT_EQ(L::IsRGBFormat(row.format), row.rgb);
        EXPECT_EQ(L::IsYUVFormat(row.format), row.yuv);
        const L layout(row.format);
        for (int channel = 0; channel < row.channels; ++channel) {
            // With one channel the text is the name of the format. Otherwise the letter at the
            // channel's position is taken, so "UYV" gives "U" for channel 0.
            const std::string expected = row.channels == 1 ? row.names : std::string(1, row.names[channel]);
            EXPECT_EQ(layout.GetChannelDesc(channel), expected);
        }
    }
}

TEST(PixelFormat, FamiliesOfTwoByteGreyAndHighBitColour) {
    std::vector<int> mono2, rgbHigh;
    for (const FormatRow& row : kRows) {
        if (L::IsMono2ByteFormat(row.format)) {
            mono2.push_back(row.format);
        }
        if (L::IsRGBHighBitFormat(row.format)) {
            rgbHigh.push_back(row.format);
        }
    }
    // These are the rows with one channel and 2 bytes per pixel, the two packed 12-bit formats (18
    // and 28) among them.
    EXPECT_THAT(mono2, ::testing::ElementsAre(2, 6, 7, 8, 18, 28));
    // These are the RGB and BGR rows with more than 8 bits per channel. The 8-bit ones and the YUV
    // formats with 10 bits stay out.
    EXPECT_THAT(rgbHigh, ::testing::ElementsAre(13, 14, 15, 16, 23));
}

TEST(PixelFormat, MaximumChannelValueUsesTheWholeDepth) {
    EXPECT_EQ(L::GetMaxChannelValue(ibpfMono8), 255u);
    EXPECT_EQ(L::GetMaxChannelValue(ibpfMono10), 1023u);
    // The case that is easy to break: 2^32 - 1 needs a 64-bit step on the way, because shifting a
    // 32-bit 1 by 32 places is undefined.
    EXPECT_EQ(L::GetMaxChannelValue(ibpfMono32), 4294967295u);
}

TEST(PixelFormat, NamesWithAndWithoutPrefix) {
    // The automatic and the raw format have names although they have no geometry, so messages can
    // print them.
    EXPECT_STREQ(L::GetPixelFormatAsString(ibpfAuto), "ibpfAuto");
    EXPECT_STREQ(L::GetPixelFormatAsString(ibpfRaw), "ibpfRaw");
    EXPECT_STREQ(L::GetPixelFormatAsString(ibpfYUV422_UYVY_10Packed), "ibpfYUV422_UYVY_10Packed");
    EXPECT_STREQ(L::GetPixelFormatAsString(ibpfMono12Packed_V1), "ibpfMono12Packed_V1");
    // Stripping removes the four letters "ibpf" and leaves the rest as it is, version suffix
    // included.
    EXPECT_STREQ(L::GetPixelFormatAsString_Stripped(ibpfAuto), "Auto");
    EXPECT_STREQ(L::GetPixelFormatAsString_Stripped(ibpfBGR101010Packed_V2), "BGR101010Packed_V2");
    // -2 lies below the known values and 29 above them, while 19 is a gap in between, so a plain
    // range check would not be enough.
    for (const int bad : {-2, 19, 29}) {
        EXPECT_THROW(L::GetPixelFormatAsString(static_cast<TImageBufferPixelFormat>(bad)), EImageLayout);
        EXPECT_THROW(L::GetPixelFormatAsString_Stripped(static_cast<TImageBufferPixelFormat>(bad)), EImageLayout);
    }
}

TEST(PixelFormat, FormatsWithoutGeometryAreRefusedByName) {
    // The name test accepts -1 and 0, but here they are refused like the unknown 19 and 29.
    for (const int bad : {-1, 0, 19, 29}) {
        const auto format = static_cast<TImageBufferPixelFormat>(bad);
        try {
            L::GetBytesPerPixel(format);
            // Records the failure and goes on, so the remaining values are still tried.
            ADD_FAILURE() << bad;
        } catch (const EImageLayout& error) {
            EXPECT_EQ(error.getErrorCode(), -4070);
            EXPECT_EQ(error.getErrorString(),
                      "An unhandled format was encountered in "
                      "'ox::CImageLayout2D::GetBytesPerPixel': " +
                          std::to_string(bad));
        }
        EXPECT_THROW(L::GetChannelCount(format), EImageLayout);
        EXPECT_THROW(L::GetChannelBitDepth(format), EImageLayout);
        EXPECT_THROW(L::GetMaxChannelValue(format), EImageLayout);
        EXPECT_THROW(L::IsPlanarFormat(format), EImageLayout);
        EXPECT_THROW(L::IsMono2ByteFormat(format), EImageLayout);
        // The constructor refuses these values too, so a layout cannot start out with a format
        // that has no channel count.
        EXPECT_THROW(L layout(format), EImageLayout);
    }
}

}  // namespace
}  // namespace ox
