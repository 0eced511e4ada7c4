// The stage that applies a gain and an offset to each channel, and a master offset to all, with its filter. On a
// colour camera it works on the raw mosaic. The knee points are kept in the settings but reach no pixel. The change
// handler runs on the thread that changes a property, Prepare on the application's and Execute on the device's.
#pragma once

#include <cstdint>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltGainOffsetKnee.h"
#include "imageproc/stages/ImageProcFunc.h"

namespace ox {

// Inside "GainOffsetKnee".
enum class GainOffsetKneeEntry : std::uint16_t {
    Enable = 0,
    MasterOffset_pc = 1,
    KneePointX = 2,
    KneePointY = 3,
    Channels = 4,
};

// Inside each "Channel-N".
enum class GainOffsetKneeChannelEntry : std::uint16_t { Gain = 0, Offset_pc = 1 };

class CImageProcFuncGainOffsetKnee final : public FilterStage<CFltGainOffsetKnee> {
public:
    explicit CImageProcFuncGainOffsetKnee(CDriver* driver);

    int Prepare(CProcHead* request) override;

private:
    struct CData : FilterData {
        USAGE_NAMED(CData, "CImageProcFuncGainOffsetKnee_CData")
    };

    std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CData>(); }

    int PropertyChanged(CCompAccess changed);

    USAGE(CImageProcFuncGainOffsetKnee)
};

}  // namespace ox
