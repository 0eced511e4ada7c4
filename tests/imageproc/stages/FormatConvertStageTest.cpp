#include <gtest/gtest.h>

#include "foundation/Error.h"
#include "tests/imageproc/stages/StageChain.h"

namespace ox {
namespace {

using test::samplesOf;

class FormatConvertStage : public testing::Test, public test::StageChain {
protected:
    void destination(DestinationFormat format) { pixelFormat().propWriteI(format); }
};

TEST_F(FormatConvertStage, PublishesTheDestinationFormats) {
    TranslationDict dictionary;
    pixelFormat().propGetTranslationDict(dictionary);
    ASSERT_EQ(dictionary.size(), 27u);
    EXPECT_EQ(dictionary.front(), (std::pair<std::string, int>{"Auto", 0}));
    EXPECT_EQ(dictionary[1], (std::pair<std::string, int>{"Raw", 1}));
    const std::pair<std::string, int> some[] = {
        {"Mono16", 9}, {"RGB888Packed", 10}, {"YUV422Planar", 13}, {"Mono12Packed_V2", 19}, {"BGR888Packed", 22}};
    for (const auto& entry : some) {
        EXPECT_NE(std::find(dictionary.begin(), dictionary.end(), entry), dictionary.end()) << entry.first;
    }
    EXPECT_EQ(dictionary.back(), (std::pair<std::string, int>{"YUV422Planar", 13}));
    EXPECT_EQ(pixelFormat().propReadI(), 0);
}

TEST_F(FormatConvertStage, AutoAndRawDeliverWhatArrives) {
    CFltFormatConvert reference;
    const std::vector<TImageBufferPixelFormat> forRaw = reference.GetPreferredInputFormats(ibpfRaw);
    for (const DestinationFormat format : {DestinationFormat::Auto, DestinationFormat::Raw}) {
        destination(format);
        ASSERT_EQ(prepare(), 0);
        EXPECT_EQ(request.m_prepareMsg.m_destinationFormat, format == DestinationFormat::Auto ? ibpfAuto : ibpfRaw);
        EXPECT_EQ(head.accepted, forRaw);
        EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 0);
        CImageLayout2D& grey = image<std::uint8_t>(ibpfMono8, 2, 1, {7, 8});
        EXPECT_EQ(execute(grey), &grey);
    }
}

TEST_F(FormatConvertStage, ConvertsIntoTheBufferFormatOfTheCode) {
    struct Case {
        DestinationFormat code;
        TImageBufferPixelFormat format;
    };
    const Case cases[] = {{DestinationFormat::Mono16, ibpfMono16},
                          {DestinationFormat::RGB888Packed, ibpfRGB888Packed},
                          {DestinationFormat::YUV422Planar, ibpfYUV422Planar},
                          {DestinationFormat::Mono12Packed_V2, ibpfMono12Packed_V2}};
    for (const Case& c : cases) {
        destination(c.code);
        ASSERT_EQ(prepare(), 0);
        EXPECT_EQ(request.m_prepareMsg.m_destinationFormat, c.format);
        EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 1) << c.format;
        EXPECT_EQ(execute(image<std::uint8_t>(ibpfMono8, 4, 2, {0, 1, 2, 3, 4, 5, 6, 7}))->GetPixelFormat(), c.format);
    }
    EXPECT_EQ(log.take(), "");
}

TEST_F(FormatConvertStage, AnImageInTheWantedFormatPassesUnchanged) {
    destination(DestinationFormat::Mono8);
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 0);
    CImageLayout2D& grey = image<std::uint8_t>(ibpfMono8, 2, 1, {7, 8});
    request.m_imageProcTimer.restart();
    EXPECT_EQ(execute(grey), &grey);
    EXPECT_GE(request.m_formatConvertTime_s, 0.0);
    EXPECT_GE(request.m_imageProcTime_s, request.m_formatConvertTime_s);
}

TEST_F(FormatConvertStage, AnInPlaceConversionMakesNoNewImage) {
    head.transferFormat = ibpfRGB888Packed;
    destination(DestinationFormat::BGR888Packed);
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 0);
    CImageLayout2D& colour = image<std::uint8_t>(ibpfRGB888Packed, 1, 1, {1, 2, 3});
    CImageLayout2D* result = execute(colour);
    EXPECT_EQ(result->GetPixelFormat(), ibpfBGR888Packed);
    EXPECT_EQ(samplesOf<std::uint8_t>(*result), (std::vector<std::uint8_t>{3, 2, 1}));
}

TEST_F(FormatConvertStage, DescribesTheLayoutOfTheDeliveredImage) {
    head.transferFormat = ibpfRGB888Packed;
    destination(DestinationFormat::BGR888Packed);
    ASSERT_EQ(prepare(), 0);
    CImageLayout2D& layout = image<std::uint8_t>(ibpfRGB888Packed, 3, 2, {});
    request.m_pImageLayout = &layout;
    EXPECT_EQ(convert.PrepareSettingLayout(&request), 0);
    EXPECT_EQ(layout.GetPixelFormat(), ibpfBGR888Packed);
    EXPECT_EQ(layout.GetWidth(), 3);
    EXPECT_EQ(layout.GetHeight(), 2);
    EXPECT_EQ(log.take(), "");
}

TEST_F(FormatConvertStage, AnImageThatCannotBeConvertedGoesOnAsItIs) {
    destination(DestinationFormat::Mono8);
    head.transferFormat = ibpfMono32;
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 1);
    CImageLayout2D& deep = image<std::uint32_t>(ibpfMono32, 1, 1, {1});
    EXPECT_EQ(execute(deep), &deep);
    EXPECT_NE(log.take().find("Wrong image format. ibpfMono32 is not supported"), std::string::npos);
}

TEST_F(FormatConvertStage, AFailureInFrontLeavesTheFilterAsItWas) {
    destination(DestinationFormat::Mono16);
    ASSERT_EQ(prepare(), 0);
    head.result = Result::InvalidState;
    destination(DestinationFormat::Mono8);
    EXPECT_EQ(prepare(), Result::InvalidState);
    head.result = 0;
    EXPECT_EQ(execute(image<std::uint8_t>(ibpfMono8, 2, 1, {7, 8}))->GetPixelFormat(), ibpfMono16);
}

}  // namespace
}  // namespace ox
