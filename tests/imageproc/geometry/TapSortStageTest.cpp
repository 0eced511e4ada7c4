/*
 * Checks how the tap sorting stage decides between a new image, sorting in place and leaving the
 * image alone. A small head in front reports the tap geometry during its own Prepare, and the
 * stage then acts on it. The decision is read from the count of new images and from the geometry
 * left in the request.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "imageproc/stages/TapSortFunc.h"
#include "tests/imageproc/stages/StageChain.h"

namespace ox {
namespace {

class TapSortStage : public testing::Test, public test::StageRig {
protected:
    TapSortStage() {
        head.SetNext(&stage);
        useFirstSetting(request);
    }

    // The device reports the geometry while it is prepared.
    struct GeometryHead final : CFuncObj {
        using CFuncObj::CFuncObj;
        int Prepare(CProcHead* which) override {
            // Written anew on every pass, so the 0_0 that the stage leaves after sorting does not
            // carry over into the next case.
            which->m_prepareMsg.m_tapGeometryX = x;
            which->m_prepareMsg.m_tapGeometryY = y;
            return 0;
        }
        int Execute(CProcHead*) override { return 0; }
        std::unique_ptr<CFuncObjData> CreateData() override { return nullptr; }
        int x = 0, y = 0;
    };

    int added(int x, int y, ImageProcessingOptimization optimization) {
        driver.GetLists().system.child(SystemEntry::ImageProcessingOptimization).propWriteI(optimization);
        // The head must hold the geometry before stage.Prepare, which is what makes it report
        // these values.
        head.x = x;
        head.y = y;
        request.m_prepareMsg.m_newImageCount = 0;
        request.UpdateFromRequestControl();
        EXPECT_EQ(stage.Prepare(&request), 0);
        return request.m_prepareMsg.m_newImageCount;
    }

    GeometryHead head{&driver};
    CTapSortFunc stage{&driver};
};

TEST_F(TapSortStage, SortsInPlaceOnlyWhereItCanAndToSaveMemory) {
    using enum ImageProcessingOptimization;
    struct Case {
        int x, y;
        ImageProcessingOptimization optimization;
        int newImages;
        bool sorted;
    };
    // A count of 0 means either sorting in place or no sorting, and the last field tells them
    // apart. With MinimizeMemoryUsage, 4_0 and 8_2 need no new image, but 0_1 and 2_2 still do.
    const Case cases[] = {{2, 0, MaximizeSpeed, 1, true},       {0, 1, MinimizeMemoryUsage, 1, true},
                          {4, 0, MinimizeMemoryUsage, 0, true}, {8, 2, MinimizeMemoryUsage, 0, true},
                          {2, 2, MinimizeMemoryUsage, 1, true}, {7, 0, MaximizeSpeed, 0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(added(c.x, c.y, c.optimization), c.newImages) << c.x << "_" << c.y;
        // A sorted image reaches the links behind as geometry 0_0.
        EXPECT_EQ(request.m_prepareMsg.m_tapGeometryX, c.sorted ? 0 : c.x) << c.x << "_" << c.y;
    }
    // 7_0 is left unsorted without being called invalid, unlike 7_1 in the next test.
    EXPECT_THAT(log.take(), testing::Not(testing::HasSubstr("Invalid tap geometry")));
}

TEST_F(TapSortStage, ReportsAnInvalidGeometryAndLeavesIt) {
    EXPECT_EQ(added(7, 1, ImageProcessingOptimization::MaximizeSpeed), 0);
    EXPECT_EQ(request.m_prepareMsg.m_tapGeometryX, 7);
    EXPECT_EQ(request.m_prepareMsg.m_tapGeometryY, 1);
    EXPECT_THAT(log.take(), testing::HasSubstr("Invalid tap geometry: 7_1."));
}

TEST_F(TapSortStage, WhenOffLeavesTheGeometry) {
    // The switch is on at first, as the other tests get sorting without writing it.
    processing(ImageProcessingEntry::TapSort).compFirstChild()[TapSortEntry::Enable].propWriteI(0);
    EXPECT_EQ(added(2, 0, ImageProcessingOptimization::MaximizeSpeed), 0);
    EXPECT_EQ(request.m_prepareMsg.m_tapGeometryX, 2);
}

}  // namespace
}  // namespace ox
