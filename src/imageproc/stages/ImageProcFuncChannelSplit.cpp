/*
 * Spreads the channels of an image over one single-channel buffer, as far as the settings
 * registered here ask for it. For each request, Prepare lets the stages in front settle their
 * pixel format, configures the request's filter for the format that arrives and writes the
 * resulting format back into the prepare message. PrepareSettingLayout comes later, when the
 * layout of the image is known, and derives the output size from it. The change handler touches
 * visibility only, since Prepare reads the values afresh from the settings.
 */
#include "imageproc/stages/ImageProcFuncChannelSplit.h"

#include "driverbase/ProcHead.h"

namespace ox {

namespace {

constexpr DictEntry kModes[] = {
    {"Vertical", csmVertical}, {"Horizontal", csmHorizontal}, {"ExtractSingle", csmExtractSingle}};
// The filter starts switched off, so the features that carry this flag start out of sight until
// PropertyChanged uncovers them.
constexpr std::uint32_t kStartsHidden = CompFlag::Normal | CompFlag::Hidden;

}  // namespace

CImageProcFuncChannelSplit::CImageProcFuncChannelSplit(CDriver* driver) : FilterStage(driver) {
    const CCompAccess changed = RegisterHandler("ChannelSplitPropertyChangedHandler@ii",
                                                handler<&CImageProcFuncChannelSplit::PropertyChanged>(this));
    const ListBuilder list = GetImageProcessingList()
                                 .addList(ImageProcessingEntry::ChannelSplit, "ChannelSplit")
                                 .doc(
                                     "Features of this filter will allow to re-arrange pixel data of various "
                                     "multi-channel formats into a single channel buffer");
    list.addInt(ChannelSplitEntry::Enable, "ChannelSplitEnable")
        .format("")
        .dict(kOnOff)
        .value(0)
        .doc("Enables the filter")
        .onChange(changed);
    list.addInt(ChannelSplitEntry::Mode, "ChannelSplitMode", kStartsHidden)
        .format("")
        .dict(kModes)
        .value(csmVertical)
        .doc(
            "Defines the way the data will be re-arranged. In 'Vertical' mode the channels will be re-arranged one "
            "after the other thus the resulting image will have the same width but 'channel count' times more lines "
            "then the input image. In 'Horizontal' mode, the resulting image will have the same height but 'channel "
            "count' times more pixels per line. In 'ExtractSingle' only one selectable channel will be extracted and "
            "forwarded.")
        .onChange(changed);
    // No change handler is attached, because no other feature depends on the index; Prepare picks
    // up its value with the next request.
    list.addInt(ChannelSplitEntry::ChannelIndex, "ChannelSplitChannelIndex", kStartsHidden)
        .format("")
        .range(0, 3)
        .value(0)
        .doc(
            "If 'ChannelSplitMode' is set to 'ExtractSingle' this property will define which channel shall be "
            "extracted.");
    list.addInt(ChannelSplitEntry::DeinterlaceEnable, "ChannelSplitDeinterlaceEnable")
        .format("")
        .dict(kOnOff)
        .value(0)
        .doc(
            "Enables deinterlacing within this filter. If Active odd and even lines within the image will also be "
            "split(for Bayer data every 2 lines will be considered to belong to one frame)");
    list.levelForAll(Level::Advanced);
}

int CImageProcFuncChannelSplit::Prepare(CProcHead* request) {
    CFltChannelSplit& filter = GetFilter(request);
    const CCompAccess settings = GetSettings(request, ImageProcessingEntry::ChannelSplit);
    const bool enabled = settings[ChannelSplitEntry::Enable].propReadI() == 1;
    if (enabled) {
        // The order around PreparePredecessor matters: the formats are narrowed before it, and the
        // format it leaves in the message is read after it.
        NarrowFormats(request, filter);
    }
    const int result = PreparePredecessor(request);
    if (result != Result::Ok) {
        return result;
    }
    if (enabled) {
        const TImageBufferPixelFormat arriving = request->m_prepareMsg.m_pixelFormat;
        filter.SetInputFormat(arriving);
        filter.SetMode(settings[ChannelSplitEntry::Mode].propReadI(),
                       settings[ChannelSplitEntry::ChannelIndex].propReadI(),
                       settings[ChannelSplitEntry::DeinterlaceEnable].propReadI() == 1);
        // The stages behind get a single-channel image.
        if (arriving != ibpfRaw && arriving != ibpfAuto) {
            // ibpfRaw and ibpfAuto stay in the message as they arrived; the others are replaced by
            // the format the filter will deliver.
            request->m_prepareMsg.m_pixelFormat = CFltChannelSplit::OutputFormatFor(arriving);
        }
    }
    // Also reached with the filter off, so a request that ran with it before gets it switched off
    // again. A failing predecessor returns earlier and leaves the switch as it was.
    SwitchFilter(request, filter, enabled);
    return Result::Ok;
}

int CImageProcFuncChannelSplit::PrepareSettingLayout(CProcHead* request) {
    const CFltChannelSplit& filter = GetFilter(request);
    // Asks the filter, not the setting, so the layout follows what Prepare decided for this
    // request even if the setting has changed since.
    if (filter.IsEnabled() && request->m_pImageLayout != nullptr) {
        const CImageLayout2D& image = *request->m_pImageLayout;
        const TImageBufferPixelFormat format = image.GetPixelFormat();
        // Both conditions must hold: an image with several channels is not taken as a mosaic, even
        // if it carries the parity attribute.
        const bool mosaic = image.GetChannelCount() == 1 && image.HasAttribute(CImageLayout2D::baBayerMosaicParity);
        const CFltChannelSplit::Size size = filter.OutputSizeFor(format, image.GetWidth(), image.GetHeight(), mosaic);
        DescribeOutput(request, CFltChannelSplit::OutputFormatFor(format), size.width, size.height);
    }
    return CImageProcFunc::PrepareSettingLayout(request);
}

int CImageProcFuncChannelSplit::PropertyChanged(CCompAccess changed) {
    return HandlePropertyChange("ox::CImageProcFuncChannelSplit::PropertyChanged", [&] {
        const bool enabled = changed[ChannelSplitEntry::Enable].propReadI() != 0;
        const bool single = changed[ChannelSplitEntry::Mode].propReadI() == csmExtractSingle;
        changed[ChannelSplitEntry::Mode].setHidden(!enabled);
        // The index needs both the switch and the mode: going from Vertical to ExtractSingle
        // uncovers it, switching the filter off hides it again. That is why the mode triggers this
        // handler as well.
        changed[ChannelSplitEntry::ChannelIndex].setHidden(!enabled || !single);
        changed[ChannelSplitEntry::DeinterlaceEnable].setHidden(!enabled);
    });
}

}  // namespace ox
