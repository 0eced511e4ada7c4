/*
 * Scales the image in software when scaling is asked for and no earlier stage has done it. Prepare
 * puts the wanted size into the request's message, lets the predecessors run, and then switches
 * this request's filter on or off by what they report back. PrepareSettingLayout afterwards
 * describes the scaled size in the image layout, relying on the filter state that Prepare left.
 * The change handler, registered by the constructor, works only on the visibility of the settings.
 */
#include "imageproc/stages/SoftScalerFunc.h"

#include "driverbase/ProcHead.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/ObjectHandler.h"

namespace ox {

namespace {

constexpr DictEntry kInterpolations[] = {{"NearestNeighbor", ScalerInterpolation::NearestNeighbor},
                                         {"Linear", ScalerInterpolation::Linear},
                                         {"Cubic", ScalerInterpolation::Cubic}};
constexpr int kLargest = 2147483647;

// Whether an image of this size can be described at all; a format that is still a choice has no size yet.
bool fits(TImageBufferPixelFormat format, int width, int height) {
    if (format == ibpfRaw || format == ibpfAuto) {
        return true;
    }
    try {
        CImageLayout2D probe(format);
        probe.Allocate(format, width, height);
        return true;
    } catch (const EImageLayout&) {
        return false;
    }
}

}  // namespace

CSoftScalerFunc::CSoftScalerFunc(CDriver* driver) : FilterStage(driver) {
    const ListBuilder list = GetImageDestinationList();
    const IntBuilder mode = list.addInt(ImageDestinationEntry::ScalerMode, "ScalerMode")
                                .dict(kOffOn)
                                .value(0)
                                .doc("Enables the scaling filter")
                                .level(Level::Advanced);
    list.addInt(ImageDestinationEntry::ScalerInterpolationMode, "ScalerInterpolationMode")
        .dict(kInterpolations)
        .value(ScalerInterpolation::NearestNeighbor)
        .level(Level::Advanced)
        .doc("The interpolation mode will only be taken into account when the scaling is done in software");
    list.addInt(ImageDestinationEntry::ImageWidth, "ImageWidth")
        .range(64, kLargest, 4)
        .value(640)
        .doc("The desired width of the image after the scaling process")
        .level(Level::Advanced);
    list.addInt(ImageDestinationEntry::ImageHeight, "ImageHeight")
        .range(48, kLargest, 4)
        .value(480)
        .doc("The desired height of the image after the scaling process")
        .level(Level::Advanced);
    // Registered last, because the handler reaches for the three other entries, which must exist
    // by then. The stage is passed as the user value, which the handler casts back for its log.
    mode.onChange(RegisterHandler("ScalerModeChangedHandler@ii", Handler{&ScalerModeChangedHandler, this}));
}

int CSoftScalerFunc::Prepare(CProcHead* request) {
    CFltSoftScaler& filter = GetFilter(request);
    CPrepareMsg& message = request->m_prepareMsg;
    const CCompAccess settings = request->GetImageDestinationList().compFirstChild();
    message.m_scalerMode = settings[ImageDestinationEntry::ScalerMode].propReadI();
    if (message.m_scalerMode != 0) {
        // Done before the predecessors are prepared, so that they see the narrowed formats and the
        // wanted size while making their own choices.
        NarrowFormats(request, filter);
        message.m_scalerWidth = settings[ImageDestinationEntry::ImageWidth].propReadI();
        message.m_scalerHeight = settings[ImageDestinationEntry::ImageHeight].propReadI();
    }
    const int result = PreparePredecessor(request);
    if (result != Result::Ok) {
        return result;
    }
    // Uses the format as the predecessors left it: the scaler changes the size and not the pixel
    // format.
    filter.SetOutputFormat(message.m_pixelFormat);
    bool on = false;
    // A predecessor that has scaled already sets m_boScalingDone, and this filter then stays off,
    // so the image is not scaled twice.
    if (message.m_scalerMode != 0 && !message.m_boScalingDone) {
        if (!fits(message.m_pixelFormat, message.m_scalerWidth, message.m_scalerHeight)) {
            // No buffer can hold it: the request fails rather than delivering into too little memory.
            GetLogWriter()->writeError("%s: ERROR!!! An image of %d x %d pixels is too large.\n",
                                       "ox::CSoftScalerFunc::Prepare", message.m_scalerWidth, message.m_scalerHeight);
            // Switched off explicitly, since the filter may still be on from an earlier
            // preparation of this request.
            SwitchFilter(request, filter, false);
            return Result::InvalidInput;
        }
        on = true;
        filter.SetInterpolationMode(settings[ImageDestinationEntry::ScalerInterpolationMode].propReadI());
        filter.SetOutputSize(message.m_scalerWidth, message.m_scalerHeight);
        // Tells the stages prepared after this one that the size has been dealt with.
        message.m_boScalingDone = true;
    }
    SwitchFilter(request, filter, on);
    return Result::Ok;
}

int CSoftScalerFunc::PrepareSettingLayout(CProcHead* request) {
    CFltSoftScaler& filter = GetFilter(request);
    // Only an enabled filter has an output size that applies to this request; otherwise the layout
    // keeps the size it already describes.
    if (filter.IsEnabled() && request->m_pImageLayout != nullptr) {
        int width = 0;
        int height = 0;
        filter.GetOutputSize(&width, &height);
        DescribeOutput(request, request->m_pImageLayout->GetPixelFormat(), width, height);
    }
    return CImageProcFunc::PrepareSettingLayout(request);
}

std::intptr_t CSoftScalerFunc::ScalerModeChangedHandler(CompHandle /*self*/, CompHandle /*subject*/,
                                                        const TaggedValue* userValues, std::size_t userCount,
                                                        TaggedValue* parameters, std::size_t parameterCount) {
    // The handler works in the list of the changed component alone; the stage is needed only for its log.
    if (parameterCount == 0 || userCount == 0 || userValues[0].tag != ValueType::Pointer) {
        return kHandlerRefused;
    }
    const auto* stage = static_cast<const CSoftScalerFunc*>(userValues[0].value.pointer);
    const CCompAccess changed(parameters[0].handle());
    try {
        const bool on = changed[ImageDestinationEntry::ScalerMode].propReadI() != 0;
        for (const ImageDestinationEntry entry :
             {ImageDestinationEntry::ScalerInterpolationMode, ImageDestinationEntry::ImageHeight,
              ImageDestinationEntry::ImageWidth}) {
            changed[entry].setHidden(!on);
        }
    } catch (...) {
        // An exception must not unwind through the property library.
        ObjectHandlerBase::logCurrentException(stage != nullptr ? stage->GetLogWriter() : nullptr);
        return Result::InternalError;
    }
    // The component's handle is returned as an integer, the same type that carries kHandlerRefused
    // and the error code.
    return static_cast<std::intptr_t>(changed.hObj());
}

}  // namespace ox
