/*
 * Gives the stages their common steps for publishing features, handling changes, agreeing on
 * formats and running a filter. The helpers keep no state: what they alter lies in the request,
 * its filter or the driver's lists. During Prepare the request's message carries the format choice
 * and the number of new images from stage to stage. During Execute its layout pointer does the
 * same for the image, each filter's result being the next one's input.
 */
#include "imageproc/stages/ImageProcFunc.h"

#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "foundation/LogMsgWriter.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

ListBuilder CImageProcFunc::GetImageProcessingList() const {
    return ListBuilder(GetDriver()->GetSettingTemplateHandle().child(SettingEntry::ImageProcessing));
}

ListBuilder CImageProcFunc::GetImageDestinationList() const {
    return ListBuilder(GetDriver()->GetSettingTemplateHandle().child(SettingEntry::ImageDestination));
}

CCompAccess CImageProcFunc::RegisterHandler(const std::string& name, Handler target) const {
    return ListBuilder(GetDriver()->GetCallbacksListHandle()).addMethod(kAnyIndex, name, target, CompFlag::Read);
}

// Since the answer is Ok even after a failure, the log is the only trace of an Eox. Other
// exceptions, such as std::bad_alloc, are not caught and reach the caller.
int CImageProcFunc::HandlePropertyChange(const char* origin, const std::function<void()>& update) const {
    try {
        update();
    } catch (const Eox& error) {
        GetLogWriter()->writeError("%s failed (exception: %s(%d))\n", origin, error.getErrorString().c_str(),
                                   error.getErrorCode());
    }
    return Result::Ok;
}

CCompAccess CImageProcFunc::GetSettings(const CProcHead* request, ImageProcessingEntry list) {
    return request->GetImageProcessingFirstEntry()[list].compFirstChild();
}

void CImageProcFunc::NarrowFormats(CProcHead* request, const CFltBase& filter) {
    request->m_prepareMsg.m_boImageUsedBehind = true;
    BuildSupportedFormatList(*request, filter.GetInputFormats());
}

// The filter's answer decides about the count, not the argument: switching on a filter that
// delivers no new image must not raise it.
void CImageProcFunc::SwitchFilter(CProcHead* request, CFltBase& filter, bool enabled) {
    if (filter.SetEnabled(enabled)) {
        ++request->m_prepareMsg.m_newImageCount;
    }
}

// A filter that stays off puts no limit on the formats, so the list is left as the stages behind
// made it. Call this before PreparePredecessor, which is when the links in front use the list.
void CImageProcFunc::EnableFilter(CProcHead* request, CFltBase& filter, bool enabled) {
    if (enabled) {
        NarrowFormats(request, filter);
    }
    SwitchFilter(request, filter, enabled);
}

// There is no check for an enabled filter here: a switched-off one is called as well, and whatever
// layout it returns becomes the request's image.
void CImageProcFunc::RunFilter(CProcHead* request, CFltBase& filter) const {
    request->m_pImageLayout = filter.Execute(GetDriver(), request, request->m_pImageLayout);
}

void CImageProcFunc::DescribeOutput(CProcHead* request, TImageBufferPixelFormat format, int width, int height) const {
    if (request->m_pImageLayout != nullptr) {
        // The layout is only described anew: its buffer is neither locked again nor given up.
        GetDriver()->InstallBuffer(request->m_pImageLayout, format, width, height, kKeptBuffer);
    }
}

// Builds the text from the channel's role in each colour model. Channel 1 without bayer, for
// example, ends in "GREEN channel for RGB images or the U channel for YUV images"; with bayer the
// green of the RED-GREEN lines is put in between.
std::string GetChannelListDescription(int channel, bool withBayer) {
    std::string text;
    switch (channel) {
        case 0:
            text = std::string("GREY channel for MONO images, the RED channel for RGB") +
                   (withBayer ? " or bayer" : "") + " images or the Y channel for YUV images";
            break;
        case 1:
            text = std::string("GREEN channel for RGB images") +
                   (withBayer ? ", the GREEN channel of the RED-GREEN lines for bayer images" : "") +
                   " or the U channel for YUV images";
            break;
        case 2:
            text = std::string("BLUE channel for RGB") + (withBayer ? " or bayer" : "") +
                   " images or the V channel for YUV images";
            break;
        case 3:
            // A fourth channel exists only for bayer images, whose green is split in two by line.
            // Here and for an unknown channel the function returns at once, because going on would
            // yield the opening phrase with no channel behind it.
            if (!withBayer) {
                return {};
            }
            text = "GREEN channel of the BLUE-GREEN lines for bayer images";
            break;
        default:
            return {};
    }
    return "Parameters in this list will be applied to the " + text;
}

}  // namespace ox
