#include "imageproc/stages/TapSortFunc.h"

#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "foundation/LogMsgWriter.h"

namespace ox {

CTapSortFunc::CTapSortFunc(CDriver* driver) : FilterStage(driver) {
    GetImageProcessingList()
        .addList(ImageProcessingEntry::TapSort, "TapSort")
        .doc("Features of this filter will allow to re-arrange data from multi-tap image sources")
        .addInt(TapSortEntry::Enable, "TapSortEnable")
        .format("")
        .dict(kOffOn)
        .value(1)
        .doc("Enables the filter");
}

int CTapSortFunc::Prepare(CProcHead* request) {
    CFltTapSort& filter = GetFilter(request);
    const bool on = GetSettings(request, ImageProcessingEntry::TapSort)[TapSortEntry::Enable].propReadI() != 0;
    const int result = PreparePredecessor(request);
    if (result != Result::Ok) {
        return result;
    }
    CPrepareMsg& message = request->m_prepareMsg;
    filter.SetOutputFormat(message.m_pixelFormat);
    bool works = false;
    bool inPlace = GetDriver()->GetLists().system.child(SystemEntry::ImageProcessingOptimization).propReadI() ==
                   static_cast<int>(ImageProcessingOptimization::MinimizeMemoryUsage);
    if (on) {
        const int x = message.m_tapGeometryX;
        const int y = message.m_tapGeometryY;
        switch (x) {
            case 2:
            case 3:
            case 4:
            case 6:
            case 8:
            case 9:
            case 10:
            case 11:
            case 12:
            case 14:
            case 15:
            case 16:
                works = true;
                break;
            default:
                if (y == 1 || y == 2) {
                    if (x == 5 || x == 7 || x == 13) {
                        GetLogWriter()->writeError("%s: Invalid tap geometry: %d_%d.\n", "ox::CTapSortFunc::Prepare", x,
                                                   y);
                    } else {
                        works = true;
                        inPlace = false;
                    }
                }
                break;
        }
        if ((x == 2 || x == 3 || x == 4) && y == 2) {
            inPlace = false;  // two tap rows are never sorted in place
        }
        NarrowFormats(request, filter);
        filter.SetTapGeometryX(x);
        filter.SetTapGeometryY(y);
        filter.SetInPlace(inPlace);
    }
    SwitchFilter(request, filter, works);
    if (filter.IsEnabled()) {
        message.m_tapGeometryX = 0;
        message.m_tapGeometryY = 0;
    }
    return result;
}

}  // namespace ox
