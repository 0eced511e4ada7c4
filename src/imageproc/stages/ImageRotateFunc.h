// The stage that turns the image by an angle in degrees, in front of the format conversion. Prepare and
// PrepareSettingLayout run on the application's thread, Execute on the thread that delivers the image, the change
// handler on the thread that switches the rotation. Each request number has its own filter.
#pragma once

#include <cstdint>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltRotate.h"
#include "imageproc/stages/ImageProcFunc.h"

namespace ox {

enum class RotationEntry : std::uint16_t { Enable = 0, Angle = 1 };

class CImageRotateFunc final : public FilterStage<CFltRotate> {
public:
    explicit CImageRotateFunc(CDriver* driver);

    int Prepare(CProcHead* request) override;
    int PrepareSettingLayout(CProcHead* request) override;

    // Shows the angle only while the rotation is on. Answers 0.
    int PropertyChanged(CCompAccess enable);

private:
    struct CData : FilterData {
        USAGE_NAMED(CData, "CImageRotateFunc_CData")
    };

    std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CData>(); }

    USAGE(CImageRotateFunc)
};

}  // namespace ox
