/*
 * Drives the Bayer conversion stage in a small chain with the final format conversion and, in some
 * tests, further stages between the two. A test writes settings, calls prepare() to agree on
 * formats and count the new images, then calls execute() with a uniform mosaic and looks at the
 * image that comes out. Preparation travels from the back of the chain to the front, execution
 * from front to back. Settings belong to the driver side and are shared, while each request keeps
 * what it prepared, which the tests with two requests rely on.
 */
#include <gtest/gtest.h>

#include <thread>

#include <functional>

#include "imageproc/filters/FltMirror.h"
#include "imageproc/stages/ColorTwistFunc.h"
#include "imageproc/stages/ImageProcFuncChannelSplit.h"
#include "imageproc/stages/ImageProcFuncLUT.h"
#include "imageproc/stages/ImageProcFuncWatermark.h"
#include "imageproc/stages/ImageProcGammaFunc.h"
#include "imageproc/stages/ImageRotateFunc.h"
#include "imageproc/stages/StageEntries.h"
#include "imageproc/stages/Stages.h"
#include "tests/imageproc/stages/StageChain.h"

namespace ox {
namespace {

using test::isLocked;
using test::samplesOf;

// Joins the test framework to the stage chain and adds shortcuts for the settings that nearly
// every test needs. The order is settings, prepare(), then execute() or firstPixel(), since the
// last two work with what the preparation left in the request.
class BayerStage : public testing::Test, public test::StageChain {
protected:
    void colourBayer() { setting(BayerEntry::ColorProcessing).propWriteI(ColorProcessing::ColorBayer); }
    void destination(DestinationFormat format) { pixelFormat().propWriteI(format); }

    // Blue, green and red of the first pixel of a converted uniform mosaic.
    std::array<int, 3> firstPixel(CProcHead& which, int red, int green, int blue) {
        // A uniform mosaic has the same colour everywhere, so one pixel is enough, and neither the
        // edges nor the conversion mode matter. The request must have been prepared already.
        const std::vector<std::uint8_t> pixels =
            samplesOf<std::uint8_t>(*execute(uniformMosaic(4, 4, red, green, blue), which));
        return {pixels.at(0), pixels.at(1), pixels.at(2)};
    }
    std::array<int, 3> firstPixel(int red, int green, int blue) { return firstPixel(request, red, green, blue); }
};

TEST_F(BayerStage, RawOrAutoOnAGreyCameraLeavesTheMosaic) {
    for (const ColorProcessing mode : {ColorProcessing::Raw, ColorProcessing::Auto}) {
        setting(BayerEntry::ColorProcessing).propWriteI(mode);
        // Sharpening is switched on to show that it does not bring about a conversion, nor count
        // an image, while the mosaic stays raw.
        setting(BayerEntry::Filter).propWriteI(BayerSharpen::Sharpen);
        ASSERT_EQ(prepare(), 0);
        EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 0);
        EXPECT_EQ(request.m_prepareMsg.m_pixelFormat, ibpfMono8);
        CImageLayout2D& mosaic = uniformMosaic(4, 4, 1, 2, 3);
        // The very same layout comes back with its parity attribute, so later code can still read
        // it as a mosaic.
        EXPECT_EQ(execute(mosaic), &mosaic);
        EXPECT_TRUE(mosaic.HasAttribute(CImageLayout2D::baBayerMosaicParity));
    }
}

TEST_F(BayerStage, TheDestinationDecidesWhatTheMosaicBecomes) {
    struct Case {
        ColorProcessing processing;
        DestinationFormat destination;
        BayerConversionMode mode;
        TImageBufferPixelFormat transfer;
        TImageBufferPixelFormat expected;  // ibpfRaw: not converted
    };
    using Mode = BayerConversionMode;
    using D = DestinationFormat;
    const ColorProcessing bayer = ColorProcessing::ColorBayer;
    // The demosaic picks a colour format close to the destination and leaves the rest to the
    // conversion. For Mono16 it delivers four byte colour from an 8 bit mosaic but 16 bit colour
    // from a 16 bit one. Planar output comes only with PackedInterpolation and 8 bits. For
    // YUV444Packed and YUV422_10Packed the mosaic passes through as it is.
    const Case cases[] = {
        {bayer, D::Mono8, Mode::Auto, ibpfMono8, ibpfMono8},
        {bayer, D::Mono16, Mode::Auto, ibpfMono8, ibpfRGBx888Packed},
        {bayer, D::Mono16, Mode::Auto, ibpfMono16, ibpfRGB161616Packed},
        {bayer, D::RGB888Packed, Mode::Auto, ibpfMono8, ibpfRGB888Packed},
        {bayer, D::Auto, Mode::Auto, ibpfMono12Packed_V1, ibpfRGB121212Packed},
        {bayer, D::RGBx888Planar, Mode::LinearInterpolation, ibpfMono8, ibpfRGBx888Packed},
        {bayer, D::RGBx888Planar, Mode::PackedInterpolation, ibpfMono8, ibpfRGBx888Planar},
        {bayer, D::YUV422Packed, Mode::LinearPacked, ibpfMono8, ibpfRGBx888Packed},
        // A deeper mosaic keeps its depth in the packed modes too.
        {bayer, D::RGBx888Planar, Mode::PackedInterpolation, ibpfMono10, ibpfRGB101010Packed},
        {bayer, D::YUV444Packed, Mode::Auto, ibpfMono8, ibpfRaw},
        {bayer, D::YUV422_10Packed, Mode::Auto, ibpfMono10, ibpfRaw},
        {ColorProcessing::ColorBayerToMono, D::RGB888Packed, Mode::Auto, ibpfMono12Packed_V2, ibpfMono12},
        {ColorProcessing::RawToPlanes, D::Auto, Mode::Auto, ibpfMono14, ibpfMono14},
        {ColorProcessing::RawToPlanes, D::Auto, Mode::Auto, ibpfMono8, ibpfMono8},
    };
    for (const Case& c : cases) {
        setting(BayerEntry::ColorProcessing).propWriteI(c.processing);
        setting(BayerEntry::BayerConversionMode).propWriteI(c.mode);
        destination(c.destination);
        // Plays the part of the device, which delivers the mosaic in this format.
        head.transferFormat = c.transfer;
        ASSERT_EQ(prepare(), 0);
        const bool converted = c.expected != ibpfRaw;
        EXPECT_EQ(request.m_prepareMsg.m_pixelFormat, converted ? c.expected : c.transfer)
            << static_cast<int>(c.destination) << " from " << c.transfer;
        // Only a lower bound, because the conversion behind may need a new image of its own.
        EXPECT_GE(request.m_prepareMsg.m_newImageCount, converted ? 1 : 0);
        if (converted) {
            // The stage needs a mosaic to work on, so preparation must have removed the colour
            // formats from what the device may choose.
            for (const TImageBufferPixelFormat format : head.accepted) {
                EXPECT_EQ(CImageLayout2D::GetChannelCount(format), 1) << "the device offers mosaics only";
            }
        }
    }
    EXPECT_EQ(log.take(), "");
}

// Stands for a link between the two stages that works on the image when it is switched on.
class LinkBehind final : public CImageProcFunc {
public:
    using CImageProcFunc::CImageProcFunc;

    // Formats are narrowed before the predecessor is asked, because the demosaic chooses its
    // output from what the stages behind it still accept. Narrowing them afterwards would come too
    // late to influence it.
    int Prepare(CProcHead* request) override {
        if (works) {
            NarrowFormats(request, m_filter);
        }
        return PreparePredecessor(request);
    }
    // Passes the image on whether or not it is switched on; the link makes itself felt in the
    // preparation alone.
    int Execute(CProcHead* request) override { return ExecuteSuccessor(request); }

    bool works = false;

private:
    // The link keeps nothing for a request.
    std::unique_ptr<CFuncObjData> CreateData() override { return nullptr; }

    // Supplies its list of accepted formats and never runs.
    CFltMirror m_filter{nullptr};
};

TEST_F(BayerStage, DeliversRedFirstColourItselfWhenNothingBehindWorksOnIt) {
    colourBayer();
    destination(DestinationFormat::BGR888Packed);
    // Puts the link between the demosaic and the conversion.
    LinkBehind link(&driver);
    bayer.SetNext(&link);
    link.SetNext(&convert);
    struct Case {
        bool linkWorks;
        BayerSharpen filter;
        BayerConversionMode mode;
        TImageBufferPixelFormat expected;
    };
    using Mode = BayerConversionMode;
    // Red-first output straight from the demosaic needs three things together: no working stage
    // behind, no sharpening, and a mode other than AdaptiveEdgeSensing. Each of the last three
    // cases breaks one of them and gets RGBx888Packed, which the conversion then turns into the
    // destination format.
    const Case cases[] = {
        {false, BayerSharpen::Off, Mode::Auto, ibpfBGR888Packed},
        {false, BayerSharpen::Off, Mode::LinearInterpolation, ibpfBGR888Packed},
        {true, BayerSharpen::Off, Mode::Auto, ibpfRGBx888Packed},
        {false, BayerSharpen::Sharpen, Mode::Auto, ibpfRGBx888Packed},
        {false, BayerSharpen::Off, Mode::AdaptiveEdgeSensing, ibpfRGBx888Packed},
    };
    for (const Case& c : cases) {
        link.works = c.linkWorks;
        setting(BayerEntry::Filter).propWriteI(c.filter);
        setting(BayerEntry::BayerConversionMode).propWriteI(c.mode);
        ASSERT_EQ(prepare(), 0);
        EXPECT_EQ(request.m_prepareMsg.m_pixelFormat, c.expected) << c.linkWorks << static_cast<int>(c.filter);
        const bool direct = c.expected == ibpfBGR888Packed;
        // One image when the demosaic delivers directly, two when the conversion follows, three
        // with the sharpen filter between them. The link creates no image and so adds nothing.
        EXPECT_EQ(request.m_prepareMsg.m_newImageCount, direct                          ? 1
                                                        : c.filter == BayerSharpen::Off ? 2
                                                                                        : 3)
            << "the conversion has nothing left to do";
        const CImageLayout2D* result = execute(uniformMosaic(6, 4, 40, 80, 120));
        // The result has the same format on either path; only the stage that produces it differs.
        EXPECT_EQ(result->GetPixelFormat(), ibpfBGR888Packed);
        const std::vector<std::uint8_t> pixels = samplesOf<std::uint8_t>(*result);
        // In ibpfBGR888Packed red is the first byte, hence 40, 80, 120 in the order the mosaic was
        // given. Sharpened pixels are checked for their format only.
        if (c.filter == BayerSharpen::Off) {
            EXPECT_EQ((std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 3)),
                      (std::vector<std::uint8_t>{40, 80, 120}));
        }
    }
    EXPECT_EQ(log.take(), "");
}

TEST_F(BayerStage, DeliversItsRedFirstColourIntoTheApplicationsMemory) {
    colourBayer();
    destination(DestinationFormat::BGR888Packed);
    ASSERT_EQ(prepare(), 0);
    ASSERT_EQ(request.m_prepareMsg.m_pixelFormat, ibpfBGR888Packed);
    std::vector<std::uint8_t> memory(6 * 4 * 3, 0);
    // The request now has a buffer of the caller's, exactly 6 x 4 pixels of three bytes, as the
    // place for the final image.
    request.m_userBufferLayout.AttachBuffer(std::make_unique<CUserSuppliedBuffer>(memory.data(), memory.size()));
    // The device's installation of the mosaic has counted itself down.
    --request.m_prepareMsg.m_newImageCount;
    const CImageLayout2D* result = execute(uniformMosaic(6, 4, 40, 80, 120));
    // The result is the user's layout itself, so the demosaic wrote straight into `memory`.
    EXPECT_EQ(result, &request.m_userBufferLayout);
    EXPECT_EQ(result->GetPixelFormat(), ibpfBGR888Packed);
    // All 24 pixels are compared, so a wrong pitch or an unfilled edge would show.
    for (std::size_t pixel = 0; pixel < memory.size(); pixel += 3) {
        ASSERT_EQ((std::vector<std::uint8_t>(memory.begin() + pixel, memory.begin() + pixel + 3)),
                  (std::vector<std::uint8_t>{40, 80, 120}))
            << "pixel " << pixel / 3;
    }
    EXPECT_EQ(log.take(), "");
}

// Notes the format that the link in front of it delivers, and passes the image on untouched.
class FormatProbe final : public CImageProcFunc {
public:
    using CImageProcFunc::CImageProcFunc;

    // Reads the format only once the predecessor has prepared, since that call is what sets it.
    // Directly behind the demosaic, this is the demosaic's own choice before a later stage
    // replaces it.
    int Prepare(CProcHead* request) override {
        const int result = PreparePredecessor(request);
        delivered = request->m_prepareMsg.m_pixelFormat;
        return result;
    }
    int Execute(CProcHead* request) override { return ExecuteSuccessor(request); }

    // Holds ibpfAuto until the first preparation.
    TImageBufferPixelFormat delivered = ibpfAuto;

private:
    std::unique_ptr<CFuncObjData> CreateData() override { return nullptr; }
};

// Every stage of the chain that can stand between the two, switched on by its own setting, keeps the red-first
// colour to the format conversion, and switched off leaves it to the demosaic.
TEST_F(BayerStage, EveryStageThatWorksBehindItLeavesTheRedFirstColourToTheConversion) {
    colourBayer();
    destination(DestinationFormat::BGR888Packed);
    // Looks the entry up at every call instead of keeping it, because a stage adds its settings
    // only when it is created, further down in the loop.
    const auto entryOf = [&](ImageProcessingEntry list, auto entry) {
        return request.GetImageProcessingFirstEntry()[list].compFirstChild()[entry];
    };
    struct Case {
        StageId id;
        std::function<void(int on)> enable;
    };
    // Each case names a stage and the writes that switch it on or off. The LUT has to be set to
    // its software implementation as well, or enabling it would not give this stage any work. The
    // scaler's switch lies in the image destination list, not among the image processing settings.
    const Case cases[] = {
        {StageId::ColorTwist,
         [&](int on) { entryOf(ImageProcessingEntry::ColorTwist, ColorTwistEntry::Enable).propWriteI(on); }},
        {StageId::Gamma, [&](int on) { entryOf(ImageProcessingEntry::Gamma, GammaEntry::GammaEnable).propWriteI(on); }},
        {StageId::LUT,
         [&](int on) {
             entryOf(ImageProcessingEntry::LUTOperations, LUTOperationsEntry::LUTImplementation)
                 .propWriteI(LUTImplementation::Software);
             entryOf(ImageProcessingEntry::LUTOperations, LUTOperationsEntry::LUTEnable).propWriteI(on);
         }},
        {StageId::SoftScaler,
         [&](int on) {
             request.GetImageDestinationList().compFirstChild()[ImageDestinationEntry::ScalerMode].propWriteI(on);
         }},
        {StageId::ChannelSplit,
         [&](int on) { entryOf(ImageProcessingEntry::ChannelSplit, ChannelSplitEntry::Enable).propWriteI(on); }},
        {StageId::Watermark,
         [&](int on) { entryOf(ImageProcessingEntry::WatermarkGenerator, WatermarkEntry::Enable).propWriteI(on); }},
        {StageId::Rotation,
         [&](int on) { entryOf(ImageProcessingEntry::Rotation, RotationEntry::Enable).propWriteI(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << static_cast<int>(c.id));
        const std::unique_ptr<CFuncObj> stage = createStage(c.id, &driver);
        ASSERT_NE(stage, nullptr);
        // The stage has added its settings to the template; the request reads them from here on.
        useFirstSetting(request);
        FormatProbe probe(&driver);
        // The order becomes demosaic, probe, stage, conversion: the probe has to sit in front of
        // the stage to see what the demosaic delivers.
        bayer.SetNext(&probe);
        probe.SetNext(stage.get());
        stage->SetNext(&convert);
        // On comes first and off second, so the second pass shows that the direct path returns,
        // and the setting is off again before the next stage is tried.
        for (const int on : {1, 0}) {
            c.enable(on);
            ASSERT_EQ(prepare(), 0) << "on " << on;
            EXPECT_EQ(probe.delivered, on ? ibpfRGBx888Packed : ibpfBGR888Packed) << "on " << on;
        }
        // The probe and the stage are destroyed at the end of this pass, while `bayer` lives on
        // and must not keep pointing at the probe.
        bayer.SetNext(&convert);
    }
    EXPECT_EQ(log.take(), "");
}

TEST_F(BayerStage, DescribesTheLayoutOfTheConvertedImage) {
    colourBayer();
    destination(DestinationFormat::RGB888Packed);
    ASSERT_EQ(prepare(), 0);
    CImageLayout2D& layout = uniformMosaic(4, 2, 1, 2, 3);
    request.m_pImageLayout = &layout;
    // Rewrites the layout it is given: the format becomes that of the converted image, while width
    // and height stay those of the mosaic.
    EXPECT_EQ(bayer.PrepareSettingLayout(&request), 0);
    EXPECT_EQ(layout.GetPixelFormat(), ibpfRGB888Packed);
    EXPECT_EQ(layout.GetWidth(), 4);
    EXPECT_EQ(layout.GetHeight(), 2);
    EXPECT_EQ(log.take(), "");
}

TEST_F(BayerStage, SharpensBehindTheConversionOnly) {
    colourBayer();
    setting(BayerEntry::Filter).propWriteI(BayerSharpen::Sharpen);
    // The demosaic does not convert for this destination, so there will be no colour image to
    // sharpen.
    destination(DestinationFormat::YUV444Packed);
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 2) << "the sharpen filter counts, though it will not run";
    // With the successor taken away, execute() returns what this stage alone passes on. Getting
    // the mosaic itself back shows that neither the demosaic nor the filter ran.
    bayer.SetNext(nullptr);
    CImageLayout2D& mosaic = uniformMosaic(4, 4, 1, 2, 3);
    EXPECT_EQ(execute(mosaic), &mosaic);
    EXPECT_EQ(log.take(), "");
    bayer.SetNext(&convert);

    destination(DestinationFormat::RGBx888Packed);
    ASSERT_EQ(prepare(), 0);
    // The two images are the demosaic's and the filter's; the destination format is reached
    // without a third.
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 2) << "the conversion has nothing left to do";
    const CImageLayout2D* result = execute(uniformMosaic(4, 4, 1, 2, 3));
    EXPECT_EQ(result->GetPixelFormat(), ibpfRGBx888Packed);
    EXPECT_EQ(log.take(), "");
}

TEST_F(BayerStage, PresetsSetTheGainsWhateverTheProfiles) {
    colourBayer();
    // If this gain reached the preset, red would be 500, limited to 255, instead of 114.
    profile(1, WhiteBalanceEntry::RedGain).propWriteF(5.0);
    setting(BayerEntry::WhiteBalance).propWriteI(WhiteBalance::DayLight);
    ASSERT_EQ(prepare(), 0);
    // Through the tables: trunc(100 x 1.145) and trunc(100 x 1.785).
    EXPECT_EQ(firstPixel(100, 100, 100), (std::array<int, 3>{178, 114, 100}));
}

TEST_F(BayerStage, AProfileGainIsTimesItsTotalGain) {
    colourBayer();
    profile(1, WhiteBalanceEntry::TotalGain).propWriteF(2.0);
    profile(1, WhiteBalanceEntry::RedGain).propWriteF(1.5);
    ASSERT_EQ(prepare(), 0);
    // Red is 40 x 1.5 x 2 = 120, green 50 x 2 = 100, blue 60 x 2 = 120. The white balance
    // selection is left alone, so profile 1 is the one in use.
    EXPECT_EQ(firstPixel(40, 50, 60), (std::array<int, 3>{120, 100, 120}));
}

TEST_F(BayerStage, EveryRequestFollowsTheChangesOfItsSetting) {
    test::ScratchList more;
    // A second request on the same driver, copied from the request template. Its own number and
    // the same setting let both use one stage side by side.
    CProcHead other(CComponentList::AddCopy(more, driver.GetRequestTemplateHandle(), "Other"), &driver);
    other.SetRequestNr(request.GetRequestNr() + 1);
    useFirstSetting(other);
    colourBayer();
    ASSERT_EQ(prepare(), 0);
    // The order matters: the gain changes after the first request has prepared, and the other
    // request is the first to see it. Its preparation must not use up the change, or the first
    // request would go on with the old gain.
    profile(1, WhiteBalanceEntry::RedGain).propWriteF(2.0);
    ASSERT_EQ(prepare(other), 0);
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(firstPixel(40, 50, 60)[2], 80) << "this request's list has changed since it last looked";
    EXPECT_EQ(firstPixel(other, 40, 50, 60)[2], 80);
}

// A "Trial" request runs the stages on the worker's thread while others run on the device's.
TEST_F(BayerStage, RequestsOnTwoThreadsConvertEachWithItsOwnGains) {
    test::ScratchList more;
    CProcHead other(CComponentList::AddCopy(more, driver.GetRequestTemplateHandle(), "Other"), &driver);
    other.SetRequestNr(request.GetRequestNr() + 1);
    useFirstSetting(other);
    colourBayer();
    // This request prepares with a red gain of 1 and is not prepared again after the change below.
    // Only the other one picks up the gain of 2, so any mixing of their data shows as a wrong red.
    ASSERT_EQ(prepare(), 0);
    profile(1, WhiteBalanceEntry::RedGain).propWriteF(2.0);
    ASSERT_EQ(prepare(other), 0);
    // Ends the chain at the demosaic, so the threads meet in this stage alone.
    bayer.SetNext(nullptr);

    constexpr int kImages = 40;
    std::vector<CImageLayout2D*> mine, theirs;
    // The mosaics are made before the worker starts, so the threads do not share the fixture's
    // image list while they run.
    for (int i = 0; i < kImages; ++i) {
        mine.push_back(&uniformMosaic(8, 6, 40, 50, 60));
        theirs.push_back(&uniformMosaic(8, 6, 40, 50, 60));
    }
    const auto convertAll = [this](CProcHead& which, const std::vector<CImageLayout2D*>& mosaics, int& wrong) {
        for (CImageLayout2D* mosaic : mosaics) {
            // The stage takes its input from this pointer and puts the converted image in its
            // place, so the lines below look at the result.
            which.m_pImageLayout = mosaic;
            bayer.Execute(&which);
            const int expected = &which == &request ? 40 : 80;
            // Byte 2 is red: 40 x 1 for this request, 40 x 2 = 80 for the other.
            wrong += which.m_pImageLayout->GetDataPtr()[2] != expected ? 1 : 0;
            // Lets go of the converted image before the next one is made.
            which.m_pImageLayout->UnlockBuffer();
        }
    };
    // Each thread counts in a variable of its own, and both are read only after the join, so no
    // lock is needed.
    int wrongHere = 0, wrongThere = 0;
    std::thread worker([&] { convertAll(other, theirs, wrongThere); });
    convertAll(request, mine, wrongHere);
    worker.join();
    EXPECT_EQ(wrongHere, 0);
    EXPECT_EQ(wrongThere, 0);
    EXPECT_EQ(log.take(), "");
}

TEST_F(BayerStage, CalibratesAProfileOnTheNextImage) {
    colourBayer();
    profile(2, WhiteBalanceEntry::TotalGain).propWriteF(2.0);
    setting(BayerEntry::WhiteBalance).propWriteI(WhiteBalance::User2);
    setting(BayerEntry::WhiteBalanceCalibration).propWriteI(wbcCalibrateNextFrame);
    ASSERT_EQ(prepare(), 0);
    // The request has taken the calibration on, so the setting returns to off and a later request
    // does not repeat it.
    EXPECT_EQ(setting(BayerEntry::WhiteBalanceCalibration).propReadI(), wbcOff);
    execute(uniformMosaic(64, 64, 50, 200, 100));
    // Green is brightest at 200. Red needs 200 / 50 = 4, green 1 and blue 200 / 100 = 2, and each
    // is multiplied by the profile's total gain of 2 before it is stored.
    EXPECT_EQ(profile(2, WhiteBalanceEntry::RedGain).propReadF(), 8.0);
    EXPECT_EQ(profile(2, WhiteBalanceEntry::GreenGain).propReadF(), 2.0);
    EXPECT_EQ(profile(2, WhiteBalanceEntry::BlueGain).propReadF(), 4.0);
    EXPECT_EQ(profile(2, WhiteBalanceEntry::WBResult).propReadI(), static_cast<int>(WhiteBalanceResult::OK));
    EXPECT_EQ(log.take(), "");
}

TEST_F(BayerStage, ALayoutRequestLeavesTheCalibrationWaiting) {
    colourBayer();
    setting(BayerEntry::WhiteBalanceCalibration).propWriteI(wbcCalibrateNextFrame);
    // The invalid number marks a request that only asks for the layout and will not see an image,
    // so it must not use up the calibration meant for the next one.
    request.SetRequestNr(CProcHead::invalidID);
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(setting(BayerEntry::WhiteBalanceCalibration).propReadI(), wbcCalibrateNextFrame);
}

TEST_F(BayerStage, ARefusedResultEndsTheCalibration) {
    colourBayer();
    setting(BayerEntry::WhiteBalanceCalibration).propWriteI(wbcCalibrateNextFrame);
    ASSERT_EQ(prepare(), 0);
    // Without blue, its gain would be 200, beyond the profile's limit.
    execute(uniformMosaic(64, 64, 100, 200, 0));
    EXPECT_EQ(profile(1, WhiteBalanceEntry::WBResult).propReadI(), static_cast<int>(WhiteBalanceResult::UnknownError));
    // Red alone would have been fine with a gain of 2, but one gain beyond its limit rejects all
    // three, and the profile keeps its old values.
    EXPECT_EQ(profile(1, WhiteBalanceEntry::RedGain).propReadF(), 1.0);
    // Taking the log also empties it, so the expected message does not count against later checks.
    EXPECT_NE(log.take().find("ox::CBayerConversionFunc::Execute: Processing aborted"), std::string::npos);

    // The failed attempt must not leave the stage busy: the second calibration is accepted, which
    // the return to off at the next preparation shows.
    setting(BayerEntry::WhiteBalanceCalibration).propWriteI(wbcCalibrateNextFrame);
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(setting(BayerEntry::WhiteBalanceCalibration).propReadI(), wbcOff) << "a new calibration is taken on";
}

TEST_F(BayerStage, HidesWhatHasNoEffect) {
    // There is no preparation in this test: visibility has to follow directly from writing the
    // settings.
    const auto hidden = [&](EntryIndex entry) { return processing(entry).isHidden(); };
    setting(BayerEntry::ColorProcessing).propWriteI(ColorProcessing::Raw);
    EXPECT_TRUE(hidden(BayerEntry::WhiteBalance));
    EXPECT_TRUE(hidden(BayerEntry::WhiteBalanceCalibration));
    EXPECT_TRUE(hidden(BayerEntry::Filter));
    EXPECT_TRUE(hidden(BayerEntry::BayerConversionMode));

    colourBayer();
    setting(BayerEntry::WhiteBalance).propWriteI(WhiteBalance::User3);
    EXPECT_FALSE(hidden(BayerEntry::WhiteBalance));
    EXPECT_FALSE(hidden(BayerEntry::WhiteBalanceCalibration));
    EXPECT_FALSE(hidden(BayerEntry::BayerConversionMode));
    // The profiles lie one behind the other, so the first index plus 2 is profile 3, the one User3
    // selects. The others stay hidden.
    EXPECT_FALSE(hidden(static_cast<int>(BayerEntry::WhiteBalanceSettings1) + 2));
    EXPECT_TRUE(hidden(BayerEntry::WhiteBalanceSettings1));
    EXPECT_TRUE(profile(3, WhiteBalanceEntry::WBAoi).isHidden());
    // The area of interest is of use only once the profile measures with it, so it appears with
    // this mode.
    profile(3, WhiteBalanceEntry::WBAoiMode).propWriteI(WhiteBalanceAoiMode::UseAoi);
    EXPECT_FALSE(profile(3, WhiteBalanceEntry::WBAoi).isHidden());

    // A preset has fixed gains, so there is neither a profile to edit nor anything to calibrate.
    setting(BayerEntry::WhiteBalance).propWriteI(WhiteBalance::BlueSky);
    EXPECT_TRUE(hidden(BayerEntry::WhiteBalanceCalibration));
    EXPECT_TRUE(hidden(static_cast<int>(BayerEntry::WhiteBalanceSettings1) + 2));
    setting(BayerEntry::ColorProcessing).propWriteI(ColorProcessing::ColorBayerToMono);
    EXPECT_TRUE(hidden(BayerEntry::BayerConversionMode));
}

TEST_F(BayerStage, TheChangeHandlerWantsItsStageAndTheChangedFeature) {
    // The handler receives its arguments as tagged values: the stage as a pointer, the changed
    // feature as a handle.
    TaggedValue changed = TaggedValue::ofHandle(setting(BayerEntry::ColorProcessing).hObj());
    const TaggedValue stage = TaggedValue::ofPointer(&bayer);
    const TaggedValue nothing = TaggedValue::ofPointer(nullptr);
    // A null stage pointer is refused even though the changed feature is valid.
    EXPECT_EQ(CBayerConversionFunc::PropChangedStub(kInvalidHandle, kInvalidHandle, &nothing, 1, &changed, 1),
              Result::InvalidInput);
    // With a valid stage but no changed feature there is nothing to react to, which is refused
    // too.
    EXPECT_EQ(CBayerConversionFunc::PropChangedStub(kInvalidHandle, kInvalidHandle, &stage, 1, nullptr, 0),
              Result::InvalidInput);
    EXPECT_EQ(CBayerConversionFunc::PropChangedStub(kInvalidHandle, kInvalidHandle, &stage, 1, &changed, 1),
              Result::Ok);
}

}  // namespace
}  // namespace ox
