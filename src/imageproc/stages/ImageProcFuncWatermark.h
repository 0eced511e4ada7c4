// The stage that draws a cross-hair into the image, behind the channel split and in front of the rotation. Prepare
// runs on the application's thread, Execute on the thread that delivers the image, the change handler on the thread
// that changes the features. Each request number has its own filter.
#pragma once

#include <cstdint>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltWatermark.h"
#include "imageproc/stages/ImageProcFunc.h"

namespace ox {

enum class WatermarkEntry : std::uint16_t {
    Enable = 0,
    Layout = 1,
    PositionMode = 2,
    PositionUserX = 3,
    PositionUserY = 4,
    ColorMode = 5,
    ColorUser = 6,
    ThicknessMode = 7,
    ThicknessUser = 8,
};

class CImageProcFuncWatermark final : public FilterStage<CFltWatermark> {
public:
    explicit CImageProcFuncWatermark(CDriver* driver);

    int Prepare(CProcHead* request) override;

    // Shows the features that the switch and the modes make use of. Answers 0.
    int PropertyChanged(CCompAccess changed);

private:
    struct CData : FilterData {
        USAGE_NAMED(CData, "CImageProcFuncWatermark_CData")
    };

    std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CData>(); }

    USAGE(CImageProcFuncWatermark)
};

}  // namespace ox
