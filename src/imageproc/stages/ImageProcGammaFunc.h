// The hidden stage that applies the fixed gamma curve of 2.2 to colour images. A gamma of one's own choice is the
// look-up-table stage's. Prepare runs on the application's thread, Execute on the device's.
#pragma once

#include <cstdint>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltGamma.h"
#include "imageproc/stages/ImageProcFunc.h"

namespace ox {

// Inside "!Gamma".
enum class GammaEntry : std::uint16_t { GammaEnable = 0 };

class CImageProcGammaFunc final : public FilterStage<CFltGamma> {
public:
    explicit CImageProcGammaFunc(CDriver* driver);

    int Prepare(CProcHead* request) override;

private:
    struct CData : FilterData {
        USAGE_NAMED(CData, "CImageProcGammaFunc_CData")
    };

    std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CData>(); }

    USAGE(CImageProcGammaFunc)
};

}  // namespace ox
