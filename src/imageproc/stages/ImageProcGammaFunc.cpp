/*
 * Switches a fixed gamma correction on or off for each request. The constructor adds the single
 * switch, and Prepare carries it from the request's setting to the request's filter.
 */
#include "imageproc/stages/ImageProcGammaFunc.h"

#include "driverbase/ProcHead.h"

namespace ox {

CImageProcGammaFunc::CImageProcGammaFunc(CDriver* driver) : FilterStage(driver) {
    const ListBuilder list =
        GetImageProcessingList()
            .addList(ImageProcessingEntry::Gamma, "!Gamma")
            .doc(
                "Features of this filter will allow to apply a gamma correction to the image. Supported input pixel "
                "formats: All RGB and BGR formats except BGR101010Packed_V2");
    list.addInt(GammaEntry::GammaEnable, "!GammaEnable")
        .dict(kOffOn)
        .value(0)
        .doc("When this feature is enabled a gamma correction with a gamma value of 2.2 will be applied to the image");
}

int CImageProcGammaFunc::Prepare(CProcHead* request) {
    CFltGamma& filter = GetFilter(request);
    const bool enabled = GetSettings(request, ImageProcessingEntry::Gamma)[GammaEntry::GammaEnable].propReadI() != 0;
    EnableFilter(request, filter, enabled);
    const int result = PreparePredecessor(request);
    // The format is set even while the filter is disabled, but only after the predecessors have
    // succeeded, so that it reflects what they left in the prepare message.
    if (result == Result::Ok) {
        filter.SetOutputFormat(request->m_prepareMsg.m_pixelFormat);
    }
    return result;
}

}  // namespace ox
