/*
 * Checks how CFltChannelSplit turns colour images and Bayer mosaics into single-channel ones, with
 * channels stacked, side by side or extracted singly. The fixture's split sets up the filter and
 * runs it on one image, and the tests compare size, format and samples of what comes back. That is
 * normally a new image, but it is the input itself when a copy fails or when planar data only
 * needs a new description. Where a clean pass matters, the log must be empty.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driverbase/image/PackedPixels.h"
#include "imageproc/filters/FltChannelSplit.h"
#include "tests/imageproc/support/FilterTest.h"

namespace ox {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

class ChannelSplit : public test::FilterTest {
protected:
    // The filter is shared by the cases of a test, so enable, format and mode are set anew for
    // each image. The layout returned can be the input itself, which some tests check by address.
    CImageLayout2D* split(CImageLayout2D& image, int mode, int channel = 0, bool deinterlace = false) {
        filter.SetEnabled(true);
        filter.SetInputFormat(image.GetPixelFormat());
        filter.SetMode(mode, channel, deinterlace);
        return run(filter, &image);
    }

    CFltChannelSplit filter;
};

TEST_F(ChannelSplit, PutsTheChannelsInTheirOrder) {
    struct Case {
        TImageBufferPixelFormat format;
        int width, height;
        std::vector<std::uint8_t> samples;
        int mode, channel;
        int outWidth, outHeight;
        std::vector<std::uint8_t> expected;
    };
    // RGB888Packed stores blue first, so the split gives 30, 20, 10, while BGR888Packed keeps its
    // stored order. Extraction can count differently from the split: channel 0 of RGBx888Packed is
    // the stored byte 1, though the split begins with 3. Channel 3 of a three-channel pixel gives
    // the same as its last channel, blue.
    const Case cases[] = {
        {ibpfRGB888Packed, 1, 1, {10, 20, 30}, csmVertical, 0, 1, 3, {30, 20, 10}},
        {ibpfBGR888Packed, 1, 1, {10, 20, 30}, csmVertical, 0, 1, 3, {10, 20, 30}},
        {ibpfRGBx888Packed, 1, 1, {1, 2, 3, 4}, csmHorizontal, 0, 4, 1, {3, 2, 1, 4}},
        {ibpfRGBx888Packed, 1, 1, {1, 2, 3, 4}, csmExtractSingle, 0, 1, 1, {1}},
        {ibpfYUV444_UYVPacked, 1, 1, {7, 8, 9}, csmVertical, 0, 1, 3, {8, 7, 9}},
        {ibpfYUV444_UYVPacked, 1, 1, {7, 8, 9}, csmExtractSingle, 0, 1, 1, {8}},
        {ibpfRGB888Packed, 1, 1, {10, 20, 30}, csmExtractSingle, 3, 1, 1, {10}},
        {ibpfYUV422Packed, 4, 1, {1, 2, 3, 4, 5, 6, 7, 8}, csmHorizontal, 0, 8, 1, {1, 3, 5, 7, 2, 6, 4, 8}},
        {ibpfYUV422_UYVYPacked, 4, 1, {1, 2, 3, 4, 5, 6, 7, 8}, csmVertical, 0, 4, 2, {2, 4, 6, 8, 1, 5, 3, 7}},
        {ibpfYUV422_UYVYPacked, 4, 1, {1, 2, 3, 4, 5, 6, 7, 8}, csmExtractSingle, 1, 4, 1, {2, 4, 6, 8}},
        {ibpfYUV422_UYVYPacked, 4, 1, {1, 2, 3, 4, 5, 6, 7, 8}, csmExtractSingle, 2, 2, 1, {3, 7}},
        {ibpfYUV422Planar, 4, 1, {1, 2, 3, 4, 5, 6, 7, 8}, csmVertical, 0, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
        {ibpfYUV422Planar, 4, 1, {1, 2, 3, 4, 5, 6, 7, 8}, csmHorizontal, 0, 8, 1, {1, 2, 3, 4, 5, 6, 7, 8}},
        {ibpfRGBx888Planar, 2, 1, {1, 2, 3, 4, 5, 6, 0, 0}, csmHorizontal, 0, 6, 1, {5, 6, 3, 4, 1, 2}},
        {ibpfRGBx888Planar, 2, 1, {1, 2, 3, 4, 5, 6, 0, 0}, csmExtractSingle, 1, 2, 1, {3, 4}},
        {ibpfMono8, 2, 1, {1, 2}, csmHorizontal, 3, 2, 1, {1, 2}},
        // An odd width: U and V are two samples wide, at columns 0 and 2 of the lower half.
        {ibpfYUV422Packed, 5, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, csmVertical, 0, 5, 2, {1, 3, 5, 7, 9, 2, 6, 4, 8, 0}},
    };
    // In 4:2:2 the chroma planes have half the columns. Side by side, 4 pixels give 4 + 2 + 2 = 8
    // columns; stacked, luma fills the upper half, and U and V share the lower half next to each
    // other. That is why the stacked height only doubles.
    for (const Case& c : cases) {
        CImageLayout2D* result = split(image<std::uint8_t>(c.format, c.width, c.height, c.samples), c.mode, c.channel);
        EXPECT_EQ(result->GetWidth(), c.outWidth) << c.format << " mode " << c.mode;
        EXPECT_EQ(result->GetHeight(), c.outHeight) << c.format << " mode " << c.mode;
        EXPECT_EQ(result->GetPixelFormat(), ibpfMono8);
        EXPECT_THAT(test::samplesOf<std::uint8_t>(*result), ElementsAreArray(c.expected))
            << c.format << " mode " << c.mode;
    }
    // A failed copy would have left a report here, as the next test shows.
    EXPECT_EQ(log(), "");
}

TEST_F(ChannelSplit, AFailedCopyNamesTheCopyThatFailed) {
    // One pixel of 4:2:2 leaves its chroma planes no column, which the copies refuse.
    struct Case {
        TImageBufferPixelFormat format;
        int mode, channel;
        const char* report;
    };
    const Case cases[] = {
        {ibpfYUV422Packed, csmVertical, 0, "ox::CFltChannelSplit::DoExecuteChannelSplit raised"},
        {ibpfYUV422Packed, csmVertical, 0, "(ippiCopy_8u_C4C1R)"},
        {ibpfYUV422Packed, csmExtractSingle, 1, "ox::CFltChannelSplit::DoExecuteExtractSingle raised"},
        {ibpfYUV422Packed, csmExtractSingle, 1, "(ippiCopy_8u_C4C1R)"},
    };
    for (const Case& c : cases) {
        CImageLayout2D& yuv = image<std::uint8_t>(c.format, 1, 1, {1, 2});
        // The half width of one pixel is 0 columns. After the failure the caller gets its own
        // image back instead of a partly filled one.
        EXPECT_EQ(split(yuv, c.mode, c.channel), &yuv);
        EXPECT_THAT(log(), testing::HasSubstr(c.report)) << c.mode;
    }
}

TEST_F(ChannelSplit, CutsAMosaicIntoItsQuarters) {
    struct Case {
        int mode, channel;
        int outWidth, outHeight;
        std::vector<std::uint16_t> expected;
    };
    // The quarters come in the order even line and even column (1, 3), even line and odd column
    // (2, 4), then the same for the odd line (5, 7 and 6, 8). Each is 2 x 1 here, so four of them
    // make 2 x 4 stacked or 8 x 1 in a row. Channel 3 is the last quarter.
    const Case cases[] = {{csmVertical, 0, 2, 4, {1, 3, 2, 4, 5, 7, 6, 8}},
                          {csmHorizontal, 0, 8, 1, {1, 3, 2, 4, 5, 7, 6, 8}},
                          {csmExtractSingle, 3, 2, 1, {6, 8}}};
    for (const Case& c : cases) {
        CImageLayout2D& mosaic = image<std::uint16_t>(ibpfMono12, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
        // The parity marks the image as a mosaic. A grey image without it has one channel and
        // comes back as it is, as in the table of the first test.
        mosaic.SetAttribute(CImageLayout2D::baBayerMosaicParity, 0);
        CImageLayout2D* result = split(mosaic, c.mode, c.channel);
        EXPECT_EQ(result->GetPixelFormat(), ibpfMono12);
        EXPECT_EQ(result->GetWidth(), c.outWidth);
        EXPECT_EQ(result->GetHeight(), c.outHeight);
        // Neighbouring pixels of the result no longer belong to different colours, so the parity
        // must not be passed on.
        EXPECT_FALSE(result->HasAttribute(CImageLayout2D::baBayerMosaicParity));
        EXPECT_THAT(test::samplesOf<std::uint16_t>(*result), ElementsAreArray(c.expected)) << c.mode;

        // The same in packed pixels.
        CImageLayout2D& packed = image(ibpfMono12Packed_V1, 4, 2);
        for (int n = 0; n < 8; ++n) {
            WritePixelMono12Packed_V1(packed.GetDataPtr(), n, static_cast<std::uint16_t>(n + 1));
        }
        packed.SetAttribute(CImageLayout2D::baBayerMosaicParity, 0);
        CImageLayout2D* quarters = split(packed, c.mode, c.channel);
        // One running index can cross from row to row, because 2 pixels of 12 bits fill 3 bytes
        // exactly and leave no gap at the end of a row.
        for (std::size_t n = 0; n < c.expected.size(); ++n) {
            EXPECT_EQ(GetMono12PackedPixel_HighFirst(quarters->GetDataPtr(), static_cast<std::ptrdiff_t>(n)),
                      c.expected[n])
                << c.mode;
        }
    }
}

TEST_F(ChannelSplit, QuartersOfAnOddSizedMosaicStartAtWholeRows) {
    // 5 x 3: quarters of 2 x 1, the second one a whole row below the first.
    std::vector<std::uint8_t> samples(15);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::uint8_t>(i + 1);
    }
    CImageLayout2D& mosaic = image<std::uint8_t>(ibpfMono8, 5, 3, samples);
    mosaic.SetAttribute(CImageLayout2D::baBayerMosaicParity, 0);
    // The fifth column and the third line have no partner and are left out: 5, 10 and 11 to 15 do
    // not appear. The result is twice as high as the input, 6 rows, but four quarters of one row
    // fill only 4 of them; the rest read as 0.
    CImageLayout2D* result = split(mosaic, csmVertical);
    ASSERT_EQ(result->GetWidth(), 2);
    ASSERT_EQ(result->GetHeight(), 6);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*result), ElementsAre(1, 3, 2, 4, 6, 8, 7, 9, 0, 0, 0, 0));
}

TEST_F(ChannelSplit, UnpacksTheTenBitFields) {
    // Three fields of ten bits, the lowest first. The value 1023 uses its whole field, so a lost
    // bit would show.
    const std::uint32_t word = 1u | 2u << 10 | 1023u << 20;
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &word, 4);
    // The planes keep the order of the fields from the low bits up, and the samples grow to 16
    // bits each.
    CImageLayout2D* planes = split(image<std::uint8_t>(ibpfBGR101010Packed_V2, 1, 1, bytes), csmVertical);
    EXPECT_EQ(planes->GetPixelFormat(), ibpfMono10);
    EXPECT_THAT(test::samplesOf<std::uint16_t>(*planes), ElementsAre(1, 2, 1023));
    CImageLayout2D* field = split(image<std::uint8_t>(ibpfBGR101010Packed_V2, 1, 1, bytes), csmExtractSingle, 2);
    EXPECT_THAT(test::samplesOf<std::uint16_t>(*field), ElementsAre(1023));
}

TEST_F(ChannelSplit, SixteenBitColourBecomesMonoOfItsDepth) {
    // 16-bit RGB also stores blue first, so 300 leads the result.
    CImageLayout2D* result = split(image<std::uint16_t>(ibpfRGB121212Packed, 1, 1, {100, 200, 300}), csmHorizontal);
    EXPECT_EQ(result->GetPixelFormat(), ibpfMono12);
    EXPECT_THAT(test::samplesOf<std::uint16_t>(*result), ElementsAre(300, 200, 100));
    // The samples are Y, U, Y, V, and channel 0 is luma here, which gives 1 and 3.
    CImageLayout2D* luma = split(image<std::uint16_t>(ibpfYUV422_10Packed, 2, 1, {1, 2, 3, 4}), csmExtractSingle, 0);
    EXPECT_EQ(luma->GetPixelFormat(), ibpfMono10);
    EXPECT_THAT(test::samplesOf<std::uint16_t>(*luma), ElementsAre(1, 3));
}

TEST_F(ChannelSplit, PlanarRgbSplitVerticallyIsOnlyDescribedAnew) {
    CImageLayout2D& planar = image<std::uint8_t>(ibpfRGBx888Planar, 2, 1, {1, 2, 3, 4, 5, 6, 0, 0});
    // Format and mode are set before SetEnabled, because its answer is checked for this very
    // combination. The split helper enables first and drops the answer, so it is not used here.
    filter.SetInputFormat(ibpfRGBx888Planar);
    filter.SetMode(csmVertical, 0, false);
    EXPECT_FALSE(filter.SetEnabled(true));
    CImageLayout2D* result = run(filter, &planar);
    EXPECT_EQ(result, &planar);
    EXPECT_EQ(result->GetPixelFormat(), ibpfMono8);
    // Three planes of one row each. The fourth plane is left out of the description, and the
    // others keep their stored order, whereas the horizontal split of the same data puts the last
    // of them first.
    EXPECT_EQ(result->GetHeight(), 3);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*result), ElementsAre(1, 2, 3, 4, 5, 6));
}

TEST_F(ChannelSplit, DeinterlacingPutsEachPairOfLinesSideBySide) {
    std::vector<std::uint8_t> samples(2 * 3 * 3);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::uint8_t>(i);
    }
    // The stacked channels are 2 wide and 3 x 3 = 9 lines high. Pairing lines doubles the width to
    // 4 and gives 9 / 2 = 4 rows.
    CImageLayout2D* result = split(image<std::uint8_t>(ibpfRGB888Packed, 2, 3, samples), csmVertical, 0, true);
    EXPECT_EQ(result->GetWidth(), 4);
    EXPECT_EQ(result->GetHeight(), 4);  // 9 lines of 2, the last one dropped
    // The prediction uses the mode that split left in the filter and must match the size of the
    // image actually made.
    CFltChannelSplit::Size predicted = filter.OutputSizeFor(ibpfRGB888Packed, 2, 3, false);
    EXPECT_EQ(predicted.width, 4);
    EXPECT_EQ(predicted.height, 4);
}

}  // namespace
}  // namespace ox
