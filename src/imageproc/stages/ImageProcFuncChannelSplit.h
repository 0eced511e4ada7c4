// The stage that re-arranges the channels of the image into one single-channel image, behind the scaler and in
// front of the watermark. Prepare and PrepareSettingLayout run on the application's thread, Execute on the thread
// that delivers the image, the change handler on the thread that changes the features. Each request number has its
// own filter.
#pragma once

#include <cstdint>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltChannelSplit.h"
#include "imageproc/stages/ImageProcFunc.h"

namespace ox {

enum class ChannelSplitEntry : std::uint16_t { Enable = 0, Mode = 1, ChannelIndex = 2, DeinterlaceEnable = 3 };

class CImageProcFuncChannelSplit final : public FilterStage<CFltChannelSplit> {
public:
    explicit CImageProcFuncChannelSplit(CDriver* driver);

    int Prepare(CProcHead* request) override;
    int PrepareSettingLayout(CProcHead* request) override;

    // Shows the features that the switch and the mode make use of. Answers 0.
    int PropertyChanged(CCompAccess changed);

private:
    struct CData : FilterData {
        USAGE_NAMED(CData, "CImageProcFuncChannelSplit_CData")
    };

    std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CData>(); }

    USAGE(CImageProcFuncChannelSplit)
};

}  // namespace ox
