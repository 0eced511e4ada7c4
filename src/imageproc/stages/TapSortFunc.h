// The stage for images of multi-tap sensors: it hands the tap geometry of the request to its filter, which puts the
// pixels into natural order, and tells the links behind that the image is sorted. A driver whose device delivers
// such images inserts it into its chain. Prepare runs on the application's thread, Execute on the thread that
// delivers the image.
#pragma once

#include <cstdint>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltTapSort.h"
#include "imageproc/stages/ImageProcFunc.h"

namespace ox {

enum class TapSortEntry : std::uint16_t { Enable = 0 };

class CTapSortFunc final : public FilterStage<CFltTapSort> {
public:
    explicit CTapSortFunc(CDriver* driver);

    int Prepare(CProcHead* request) override;

private:
    struct CData : FilterData {
        USAGE_NAMED(CData, "CTapSortFunc_CData")
    };

    std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CData>(); }

    USAGE(CTapSortFunc)
};

}  // namespace ox
