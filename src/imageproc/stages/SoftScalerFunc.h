// The stage that scales the image to the width and height that the application sets in "ImageDestination". Prepare
// runs on the application's thread, Execute on the thread that delivers the image, the change handler on the thread
// that switches the scaler. Each request number has its own filter.
#pragma once

#include <cstdint>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltSoftScaler.h"
#include "imageproc/stages/ImageProcFunc.h"

namespace ox {

class CSoftScalerFunc final : public FilterStage<CFltSoftScaler> {
public:
    explicit CSoftScalerFunc(CDriver* driver);

    int Prepare(CProcHead* request) override;
    int PrepareSettingLayout(CProcHead* request) override;

    // Runs after "ScalerMode" has changed, and hides the scaler's parameters while scaling is off. Answers the
    // changed component, or kHandlerRefused without it or without a pointer as its user value.
    static constexpr std::intptr_t kHandlerRefused = -1;
    static std::intptr_t ScalerModeChangedHandler(CompHandle self, CompHandle subject, const TaggedValue* userValues,
                                                  std::size_t userCount, TaggedValue* parameters,
                                                  std::size_t parameterCount);

private:
    struct CData : FilterData {
        USAGE_NAMED(CData, "CSoftScalerFunc_CData")
    };

    std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CData>(); }

    USAGE(CSoftScalerFunc)
};

}  // namespace ox
