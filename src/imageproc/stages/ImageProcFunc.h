// The base of the image-processing stages. A stage publishes its features in the setting template when it is made,
// configures the filter of a request in Prepare, on the application's thread, and runs it in Execute, on the
// device's thread or the worker's. What it shares between requests, it must guard itself.
//
//     int CImageRotateFunc::Prepare(CProcHead* request) {
//         CFltRotate& filter = GetFilter(request);
//         const CCompAccess settings = GetSettings(request, ImageProcessingEntry::Rotation);
//         EnableFilter(request, filter, settings[Entry::Enable].propReadI<bool>());
//         const int result = PreparePredecessor(request);  // only now is the arriving format known
//         if (result == Result::Ok && filter.IsEnabled()) {
//             filter.SetOutputFormat(request->m_prepareMsg.m_pixelFormat);
//             filter.SetAngle(settings[Entry::Angle].propReadF());
//         }
//         return result;
//     }
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "driverbase/FuncObj.h"
#include "foundation/ListBuilder.h"
#include "imageproc/stages/StageEntries.h"

namespace ox {

class CFltBase;

class CImageProcFunc : public CFuncObj {
public:
    using CFuncObj::CFuncObj;

protected:
    // The lists of the setting template.
    ListBuilder GetImageProcessingList() const;
    ListBuilder GetImageDestinationList() const;

    // Adds a change handler, whose name ends in "Handler@ii", to the driver's "Callbacks".
    CCompAccess RegisterHandler(const std::string& name, Handler target) const;
    // The frame of a change handler named `origin`: logs an Eox from `update`, and answers 0 in any case.
    int HandlePropertyChange(const char* origin, const std::function<void()>& update) const;

    // The first entry inside one of the lists of the request's setting: index it to reach the others.
    static CCompAccess GetSettings(const CProcHead* request, ImageProcessingEntry list);

    // Leaves the links in front only those formats to choose from that the filter accepts, and tells them that the
    // image is used behind them.
    static void NarrowFormats(CProcHead* request, const CFltBase& filter);
    // Switches the filter, and counts it if it will deliver a new image.
    static void SwitchFilter(CProcHead* request, CFltBase& filter, bool enabled);
    // Both, the first only for a filter that is switched on.
    static void EnableFilter(CProcHead* request, CFltBase& filter, bool enabled);

    // Replaces the request's image by the filter's result.
    void RunFilter(CProcHead* request, CFltBase& filter) const;
    // For PrepareSettingLayout: describes the request's image as this stage will leave it.
    void DescribeOutput(CProcHead* request, TImageBufferPixelFormat format, int width, int height) const;
};

// A stage that runs one filter. Its CData derives from FilterData and is counted in the usage statistics.
template <class Filter>
class FilterStage : public CImageProcFunc {
public:
    using CImageProcFunc::CImageProcFunc;

    int Execute(CProcHead* request) override {
        RunFilter(request, GetFilter(request));
        return ExecuteSuccessor(request);
    }

protected:
    struct FilterData : CFuncObjData {
        template <class... Args>
        explicit FilterData(Args&&... args) : filter(std::forward<Args>(args)...) {}

        Filter filter;
    };

    Filter& GetFilter(const CProcHead* request) { return GetData<FilterData>(request).filter; }
};

// The documentation of the list that holds the features of one channel, from 0 to 3.
std::string GetChannelListDescription(int channel, bool withBayer);

}  // namespace ox
