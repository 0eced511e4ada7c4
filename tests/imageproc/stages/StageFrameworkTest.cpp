#include <gtest/gtest.h>

#include "imageproc/stages/ImageProcFunc.h"
#include "tests/imageproc/stages/StageChain.h"

namespace ox {
namespace {

TEST(ChannelListDescription, NamesTheChannelOfEachKindOfImage) {
    const std::string prefix = "Parameters in this list will be applied to the ";
    EXPECT_EQ(GetChannelListDescription(0, false),
              prefix + "GREY channel for MONO images, the RED channel for RGB images or the Y channel for YUV images");
    EXPECT_EQ(GetChannelListDescription(0, true),
              prefix +
                  "GREY channel for MONO images, the RED channel for RGB or bayer images or the Y channel for YUV "
                  "images");
    EXPECT_EQ(GetChannelListDescription(1, true),
              prefix +
                  "GREEN channel for RGB images, the GREEN channel of the RED-GREEN lines for bayer images or the "
                  "U channel for YUV images");
    EXPECT_EQ(GetChannelListDescription(2, false),
              prefix + "BLUE channel for RGB images or the V channel for YUV images");
    EXPECT_EQ(GetChannelListDescription(3, true), prefix + "GREEN channel of the BLUE-GREEN lines for bayer images");
    EXPECT_EQ(GetChannelListDescription(3, false), "");
}

// A filter that inverts Mono8 images into a new one when asked to.
class Inverter final : public CFltBase {
public:
    Inverter() : CFltBase("Inverter", false) { RegisterInputFormats({ibpfMono8, ibpfMono16}); }
    bool HasWork() const override { return IsEnabled() && makesNewImage; }
    bool makesNewImage = true;

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override {
        CImageLayout2D& output = InstallOutput(driver, request, *image, ibpfMono8, image->GetWidth(), 1);
        for (int x = 0; x < image->GetWidth(); ++x) {
            output.GetDataPtr()[x] = static_cast<std::uint8_t>(255 - image->GetDataPtr()[x]);
        }
        image->UnlockBuffer();
        return m_pCurrentOutput = &output;
    }
};

class InverterStage final : public FilterStage<Inverter> {
public:
    using FilterStage::FilterStage;

    int Prepare(CProcHead* request) override {
        EnableFilter(request, GetFilter(request), enabled);
        return PreparePredecessor(request);
    }
    Inverter& filterOf(CProcHead& request) { return GetFilter(&request); }

    bool enabled = false;

private:
    std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<FilterData>(); }
};

class StageFramework : public testing::Test, public test::StageRig {
protected:
    StageFramework() { stage.SetNext(&last); }

    InverterStage stage{&driver};
    test::FormatHead last{&driver};
};

TEST_F(StageFramework, AnEnabledStageNarrowsTheFormatsAndCountsItsNewImage) {
    request.m_prepareMsg.m_acceptableFormats = {ibpfRGB888Packed, ibpfMono16, ibpfMono8};
    stage.enabled = true;
    ASSERT_EQ(stage.Prepare(&request), 0);
    EXPECT_EQ(request.m_prepareMsg.m_acceptableFormats, (std::vector{ibpfMono16, ibpfMono8}));
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 1);

    stage.filterOf(request).makesNewImage = false;
    request.m_prepareMsg.m_newImageCount = 0;
    ASSERT_EQ(stage.Prepare(&request), 0);
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 0) << "a filter that works in place is not counted";
    stage.filterOf(request).makesNewImage = true;

    request.m_pImageLayout = &image<std::uint8_t>(ibpfMono8, 2, 1, {0, 200});
    EXPECT_EQ(stage.Execute(&request), 0);
    EXPECT_EQ(test::samplesOf<std::uint8_t>(*request.m_pImageLayout), (std::vector<std::uint8_t>{255, 55}));
}

TEST_F(StageFramework, ADisabledStageHandsOnItsImage) {
    request.m_prepareMsg.m_acceptableFormats = {ibpfRGB888Packed};
    ASSERT_EQ(stage.Prepare(&request), 0);
    EXPECT_EQ(request.m_prepareMsg.m_acceptableFormats, (std::vector{ibpfRGB888Packed}));
    EXPECT_EQ(request.m_prepareMsg.m_newImageCount, 0);
    CImageLayout2D& input = image<std::uint8_t>(ibpfMono8, 2, 1, {0, 200});
    request.m_pImageLayout = &input;
    EXPECT_EQ(stage.Execute(&request), 0);
    EXPECT_EQ(request.m_pImageLayout, &input);
}

}  // namespace
}  // namespace ox
