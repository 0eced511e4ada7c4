/*
 * Checks the pixel format filter the way a request uses it: the formats are set, the filter
 * answers whether it will need a new image, and then it runs on an image. Two successful outcomes
 * are told apart. Where the source memory can serve, the source itself comes back under its new
 * format with its buffer still locked; otherwise another image comes back and the source buffer is
 * unlocked. A refused conversion hands back the source and leaves a message in the log. The widest
 * test runs the pairs of different formats from test::kFormats and compares with a direct
 * convertImage call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "imageproc/convert/Conversion.h"
#include "imageproc/convert/FltFormatConvert.h"
#include "tests/imageproc/convert/Images.h"
#include "tests/imageproc/support/FilterTest.h"

namespace ox {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// One filter object serves several prepare calls within a test, so a new preparation has to
// replace the former one completely.
class FormatConvertFilter : public test::FilterTest {
protected:
    // Configures the filter as the stage does while a request is prepared.
    bool prepare(TImageBufferPixelFormat input, TImageBufferPixelFormat output) {
        filter.SetOutputFormat(output);
        filter.SetInputFormat(input);
        // True means that the filter expects to need a new image. Equal formats switch it off, and
        // then the expected answer is false.
        return filter.SetEnabled(input != output);
    }

    CFltFormatConvert filter;
};

TEST_F(FormatConvertFilter, AcceptsTheConvertibleFormatsAndAsksForNewImagesOnlyWhereNeeded) {
    EXPECT_EQ(filter.GetName(), "FormatConvert");
    EXPECT_EQ(filter.GetOutputFormat(), ibpfRGBx888Packed);
    // As many as test::kFormats has rows. A newly accepted format needs a row there to take part
    // in the test of all pairs.
    EXPECT_EQ(filter.GetInputFormats().size(), 25U);
    for (const TImageBufferPixelFormat refused : {ibpfRaw, ibpfYUV444Planar, ibpfMono32}) {
        EXPECT_FALSE(filter.IsFormatSupported(refused));
    }
    EXPECT_TRUE(prepare(ibpfMono8, ibpfRGB888Packed));
    // This and the next two cases can use the memory of the source: red and blue change places,
    // grey words keep their size of 16 bits, and the luma plane is used alone.
    EXPECT_FALSE(prepare(ibpfRGB888Packed, ibpfBGR888Packed));
    EXPECT_FALSE(prepare(ibpfMono12, ibpfMono16));
    EXPECT_FALSE(prepare(ibpfYUV422Planar, ibpfMono8));
    EXPECT_TRUE(prepare(ibpfMono8, ibpfYUV422Planar));
    // U, Y, V to Y, U, V keeps the size of the samples, yet a new image is expected here, unlike
    // the swap of red and blue above.
    EXPECT_TRUE(prepare(ibpfYUV444_UYV_10Packed, ibpfYUV444_10Packed));
    EXPECT_FALSE(prepare(ibpfMono8, ibpfMono8));
}

TEST_F(FormatConvertFilter, SwapsRedAndBlueInTheRequestsOwnImage) {
    prepare(ibpfRGB888Packed, ibpfBGR888Packed);
    CImageLayout2D& source = image<std::uint8_t>(ibpfRGB888Packed, 2, 1, {1, 2, 3, 4, 5, 6});
    CImageLayout2D* result = run(filter, &source);
    EXPECT_EQ(result, &source);
    EXPECT_EQ(result->GetPixelFormat(), ibpfBGR888Packed);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*result), ElementsAre(3, 2, 1, 6, 5, 4));
    // The result is the source itself, so unlocking its buffer would take the memory away from the
    // image that goes on.
    EXPECT_TRUE(source.GetBuffer()->IsLocked());
}

TEST_F(FormatConvertFilter, TheLumaPlaneOfPlanarYuvIsAGreyImage) {
    prepare(ibpfYUV422Planar, ibpfMono8);
    // Four Y bytes come first, then two U and two V bytes, one of each for a pair of pixels. Read
    // as grey with a pitch of 4, the first four bytes are already the result.
    CImageLayout2D& source = image<std::uint8_t>(ibpfYUV422Planar, 4, 1, {1, 2, 3, 4, 50, 60, 70, 80});
    CImageLayout2D* result = run(filter, &source);
    EXPECT_EQ(result, &source);
    EXPECT_EQ(result->GetPixelFormat(), ibpfMono8);
    EXPECT_EQ(result->GetLinePitch(0), 4);
    EXPECT_EQ(result->GetDataPtr()[3], 4);
}

TEST_F(FormatConvertFilter, ANewImageTakesTheAttributesAndReleasesTheSource) {
    prepare(ibpfMono8, ibpfMono16);
    CImageLayout2D& mono = image<std::uint8_t>(ibpfMono8, 2, 1, {255, 1});
    mono.SetAttribute(CImageLayout2D::baBayerMosaicParity, bmpRedGreen);
    mono.SetAttribute(CImageLayout2D::baOffsetX, 8);
    CImageLayout2D* wide = run(filter, &mono);
    // The checks below compare the two images, which has a meaning only if they are separate
    // objects.
    ASSERT_NE(wide, &mono);
    EXPECT_EQ(wide->GetPixelFormat(), ibpfMono16);
    // Eight bits are scaled to sixteen by a factor of 256: 255 x 256 = 65280 and 1 x 256 = 256.
    EXPECT_THAT(test::samplesOf<std::uint16_t>(*wide), ElementsAre(65280, 256));
    EXPECT_FALSE(mono.GetBuffer()->IsLocked());
    EXPECT_EQ(wide->GetAttributeOr(CImageLayout2D::baBayerMosaicParity, -1), bmpRedGreen) << "a mono result keeps it";

    prepare(ibpfMono8, ibpfRGB888Packed);
    CImageLayout2D& mosaic = image<std::uint8_t>(ibpfMono8, 2, 1, {7, 9});
    mosaic.SetAttribute(CImageLayout2D::baBayerMosaicParity, bmpRedGreen);
    mosaic.SetAttribute(CImageLayout2D::baOffsetX, 8);
    CImageLayout2D* colour = run(filter, &mosaic);
    // With three components in each pixel there is no mosaic left to describe, so the parity must
    // go, while the offset still holds for the new image.
    EXPECT_FALSE(colour->HasAttribute(CImageLayout2D::baBayerMosaicParity));
    EXPECT_EQ(colour->GetAttributeOr(CImageLayout2D::baOffsetX, -1), 8);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*colour), ElementsAre(7, 7, 7, 9, 9, 9));
    EXPECT_EQ(log(), "");
}

TEST_F(FormatConvertFilter, AnImageOfTheOutputFormatPassesUntouched) {
    // The preparation expects grey, but the image already has the output format. It must come back
    // as it is, with no second conversion and its buffer still locked.
    prepare(ibpfMono8, ibpfRGB888Packed);
    CImageLayout2D& source = image<std::uint8_t>(ibpfRGB888Packed, 1, 1, {1, 2, 3});
    EXPECT_EQ(run(filter, &source), &source);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(source), ElementsAre(1, 2, 3));
    EXPECT_TRUE(source.GetBuffer()->IsLocked());
}

TEST_F(FormatConvertFilter, DecidesFromTheImageThatArrivesNotTheOneExpected) {
    // Prepared for a swap in place, but an earlier filter failed and left grey.
    EXPECT_FALSE(prepare(ibpfRGB888Packed, ibpfBGR888Packed));
    // Grey cannot become three components in its own memory, so the filter has to make a new image
    // although prepare answered false.
    CImageLayout2D& grey = image<std::uint8_t>(ibpfMono8, 1, 1, {42});
    CImageLayout2D* result = run(filter, &grey);
    ASSERT_NE(result, &grey);
    EXPECT_EQ(result->GetPixelFormat(), ibpfBGR888Packed);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(*result), ElementsAre(42, 42, 42));

    // And the other way round: a new image expected, a swap in place suffices.
    EXPECT_TRUE(prepare(ibpfMono8, ibpfBGR888Packed));
    CImageLayout2D& colour = image<std::uint8_t>(ibpfRGB888Packed, 1, 1, {1, 2, 3});
    EXPECT_EQ(run(filter, &colour), &colour);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(colour), ElementsAre(3, 2, 1));
}

// The filter may bring the source into a related layout before the conversion is refused. The
// message names the format met at that point, which can differ from the source format and from the
// format in which the image goes on.
TEST_F(FormatConvertFilter, RefusedDestinationsNameTheFormatThatMetThem) {
    struct Case {
        TImageBufferPixelFormat source;
        TImageBufferPixelFormat destination;
        const char* text;
        TImageBufferPixelFormat left;  // the format in which the image goes on
    };
    // For example, packed 12-bit grey is reported as ibpfMono12 but the image stays packed,
    // whereas ibpfYUV422_UYVYPacked is reported as ibpfYUV422Packed and the image really is left
    // in that order.
    const Case cases[] = {
        {ibpfMono8, ibpfMono32, "Cannot convert ibpfMono8 to ibpfMono32", ibpfMono8},
        {ibpfMono12Packed_V1, ibpfMono32, "Cannot convert ibpfMono12 to ibpfMono32", ibpfMono12Packed_V1},
        {ibpfBGR101010Packed_V2, ibpfYUV444Planar, "Cannot convert ibpfRGB101010Packed to ibpfYUV444Planar",
         ibpfBGR101010Packed_V2},
        {ibpfYUV422_UYVYPacked, ibpfYUV444Planar, "Cannot convert ibpfYUV422Packed to ibpfYUV444Planar",
         ibpfYUV422Packed},
    };
    for (const Case& c : cases) {
        prepare(c.source, c.destination);
        CImageLayout2D& source = image(c.source, 2, 2);
        EXPECT_EQ(run(filter, &source), &source);
        EXPECT_EQ(source.GetPixelFormat(), c.left);
        EXPECT_TRUE(source.GetBuffer()->IsLocked());
        const std::string text = log();
        EXPECT_THAT(text, HasSubstr("ox::CFltBase::Execute of FormatConvert: ERROR! An exception was raised during "
                                    "filter execution(" +
                                    std::string(c.text) + "/-4002). Returning unprocessed image."));
    }
}

// The reordering takes place in the source before the refusal and is not undone: U Y0 V Y1 = 20,
// 10, 40, 30 becomes Y0 U Y1 V = 10, 20, 30, 40. The format has to change with the bytes, or luma
// and chroma would be mistaken for each other.
TEST_F(FormatConvertFilter, ARefusedChromaFirstImageGoesOnInLumaFirstOrder) {
    prepare(ibpfYUV422_UYVYPacked, ibpfYUV444Planar);
    CImageLayout2D& source = image<std::uint8_t>(ibpfYUV422_UYVYPacked, 2, 1, {20, 10, 40, 30});  // U Y0 V Y1
    EXPECT_EQ(run(filter, &source), &source);
    EXPECT_EQ(source.GetPixelFormat(), ibpfYUV422Packed);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(source), ElementsAre(10, 20, 30, 40));
}

TEST_F(FormatConvertFilter, EveryDestinationIsReachedFromEverySource) {
    // The fixed seed gives the same samples on each run, so a failure can be repeated.
    std::mt19937 random(11);
    for (const test::Format& from : test::kFormats) {
        for (const test::Format& to : test::kFormats) {
            if (from.format == to.format) {
                continue;
            }
            SCOPED_TRACE(std::string(CImageLayout2D::GetPixelFormatAsString(from.format)) + " to " +
                         CImageLayout2D::GetPixelFormatAsString(to.format));
            const bool newImage = prepare(from.format, to.format);
            // The odd width leaves the last pixel of a 4:2:2 row without a partner, and the odd
            // height makes the pixel count of the packed 12-bit stream odd.
            CImageLayout2D& source = image(from.format, 5, 3);
            test::TestImage reference(from.format, 5, 3);
            reference.randomise(random, from.depth);
            // The filter may change the source in place, so the untouched samples stay in
            // reference for the direct conversion below.
            std::memcpy(source.GetDataPtr(), reference.bytes().data(), reference.bytes().size());

            CImageLayout2D* result = run(filter, &source);
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->GetPixelFormat(), to.format);
            // The answer given while preparing must agree with what happens: a promised new image
            // means another layout and an unlocked source, and otherwise neither.
            EXPECT_EQ(result != &source, newImage);
            EXPECT_EQ(source.GetBuffer()->IsLocked(), !newImage);

            test::TestImage expected(to.format, 5, 3);
            BandMemory memory;
            convertImage(reference.layout(), *findFormatTraits(from.format), expected.layout(),
                         *findFormatTraits(to.format), memory);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 5; ++x) {
                    const test::Pixel wanted = expected.read(x, y);
                    // The result is copied into a TestImage so that its pixels are compared
                    // through read, which leaves out bits and bytes that a format does not use.
                    test::TestImage got(to.format, 5, 3);
                    std::memcpy(got.layout().GetDataPtr(), result->GetDataPtr(), got.bytes().size());
                    EXPECT_EQ(got.read(x, y).c[0], wanted.c[0]);
                    EXPECT_EQ(got.read(x, y).c[2], wanted.c[2]);
                }
            }
        }
    }
    EXPECT_EQ(log(), "");
}

TEST_F(FormatConvertFilter, WritesStraightIntoTheApplicationsBuffer) {
    // Two pixels of three bytes fill the six bytes exactly.
    std::vector<std::uint8_t> memory(6);
    supplyUserBuffer(memory);
    prepare(ibpfMono8, ibpfRGB888Packed);
    CImageLayout2D* result = run(filter, &image<std::uint8_t>(ibpfMono8, 2, 1, {5, 6}));
    // The result is the layout that the request keeps for the user buffer, so the samples appear
    // in the vector without a further copy.
    EXPECT_EQ(result, &request().m_userBufferLayout);
    EXPECT_THAT(memory, ElementsAre(5, 5, 5, 6, 6, 6));
}

}  // namespace
}  // namespace ox
