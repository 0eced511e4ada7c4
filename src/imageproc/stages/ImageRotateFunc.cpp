/*
 * Rotates the image by the angle in the request's setting. Prepare stores the switch and the angle
 * in the request's filter, and PrepareSettingLayout later relies on that state to announce the
 * size of the rotated image. So Prepare has to come first for the same request.
 */
#include "imageproc/stages/ImageRotateFunc.h"

#include "driverbase/ProcHead.h"

namespace ox {

CImageRotateFunc::CImageRotateFunc(CDriver* driver) : FilterStage(driver) {
    const CCompAccess changed =
        RegisterHandler("!RotationPropHandler@ii", handler<&CImageRotateFunc::PropertyChanged>(this));
    const ListBuilder list =
        GetImageProcessingList()
            .addList(ImageProcessingEntry::Rotation, "!Rotation")
            .doc("Features of this filter will allow to rotate the image before passing it back to the application");
    list.addInt(RotationEntry::Enable, "!RotationEnable").dict(kOffOn).doc("Enables the filter").onChange(changed);
    list.addDouble(RotationEntry::Angle, "!RotationAngle")
        .format("%.3f")
        .range(0.0, 360.0)
        .value(90.0)
        .doc("Defines the desired rotation value in degrees");
}

int CImageRotateFunc::Prepare(CProcHead* request) {
    CFltRotate& filter = GetFilter(request);
    const CCompAccess settings = GetSettings(request, ImageProcessingEntry::Rotation);
    const bool enabled = settings[RotationEntry::Enable].propReadI() != 0;
    EnableFilter(request, filter, enabled);
    const int result = PreparePredecessor(request);
    if (result != Result::Ok) {
        return result;
    }
    // The angle is read only for an enabled rotation; otherwise the filter keeps its previous one.
    if (enabled) {
        filter.SetOutputFormat(request->m_prepareMsg.m_pixelFormat);
        filter.SetAngle(settings[RotationEntry::Angle].propReadF());
    }
    return Result::Ok;
}

int CImageRotateFunc::PrepareSettingLayout(CProcHead* request) {
    const CFltRotate& filter = GetFilter(request);
    // Without a rotation or without a layout there is no new size to describe, and the call goes
    // straight to the base class.
    if (filter.IsEnabled() && request->m_pImageLayout != nullptr) {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        filter.GetOutputDimension(*request->m_pImageLayout, &width, &height);
        // Only the width and height change; the pixel format is carried over from the layout.
        DescribeOutput(request, request->m_pImageLayout->GetPixelFormat(), static_cast<int>(width),
                       static_cast<int>(height));
    }
    return CImageProcFunc::PrepareSettingLayout(request);
}

// Reads the switch from its argument directly, so it may only be attached to the enable feature.
int CImageRotateFunc::PropertyChanged(CCompAccess enable) {
    return HandlePropertyChange("ox::CImageRotateFunc::PropertyChanged",
                                [&] { enable[RotationEntry::Angle].setHidden(enable.propReadI() != 1); });
}

}  // namespace ox
