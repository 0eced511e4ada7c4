/*
 * Offers the destination formats in the setting, agrees with the stages in front on an arriving
 * format and converts only if that differs from the wanted one. Prepare leaves the wish in the
 * request's message, lets the predecessors settle the format and then switches the filter
 * accordingly. Execute and PrepareSettingLayout rely on the filter state that Prepare left in the
 * request's data. The overall processing time ends here, but its timer is started by the
 * defective-pixel stage.
 */
#include "imageproc/stages/ImageFormatConvertFunc.h"

#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"

namespace ox {

namespace {

// In the order in which the dictionary offers them.
constexpr DestinationFormat kOffered[] = {
    DestinationFormat::Auto,
    DestinationFormat::Raw,
    DestinationFormat::Mono8,
    DestinationFormat::Mono10,
    DestinationFormat::Mono12,
    DestinationFormat::Mono12Packed_V1,
    DestinationFormat::Mono12Packed_V2,
    DestinationFormat::Mono14,
    DestinationFormat::Mono16,
    DestinationFormat::BGR888Packed,
    DestinationFormat::BGR101010Packed_V2,
    DestinationFormat::RGB888Packed,
    DestinationFormat::RGB101010Packed,
    DestinationFormat::RGB121212Packed,
    DestinationFormat::RGB141414Packed,
    DestinationFormat::RGB161616Packed,
    DestinationFormat::RGBx888Packed,
    DestinationFormat::RGBx888Planar,
    DestinationFormat::YUV422Packed,
    DestinationFormat::YUV422_UYVYPacked,
    DestinationFormat::YUV422_10Packed,
    DestinationFormat::YUV422_UYVY_10Packed,
    DestinationFormat::YUV444_UYVPacked,
    DestinationFormat::YUV444_UYV_10Packed,
    DestinationFormat::YUV444Packed,
    DestinationFormat::YUV444_10Packed,
    DestinationFormat::YUV422Planar,
};

}  // namespace

CImageFormatConvertFunc::CImageFormatConvertFunc(CDriver* driver) : FilterStage(driver) {
    const IntBuilder pixelFormat = GetImageDestinationList().addInt(ImageDestinationEntry::PixelFormat, "PixelFormat");
    // The texts come from the buffer format behind each code, so a new entry in kOffered also
    // needs a counterpart in ToBufferFormat.
    for (const DestinationFormat code : kOffered) {
        pixelFormat.propAddTranslationEntry(
            CImageLayout2D::GetPixelFormatAsString_Stripped(ToBufferFormat(static_cast<int>(code))), code);
    }
    pixelFormat.value(DestinationFormat::Auto)
        .doc(
            "Defines the pixel format of the buffer as it will be delivered to the user application. This can "
            "differ from the format the capturing device uses to transfer the image data into the host systems "
            "memory if needed.");
}

int CImageFormatConvertFunc::Prepare(CProcHead* request) {
    CFltFormatConvert& filter = GetFilter(request);
    const int code =
        request->GetImageDestinationList().compFirstChild()[ImageDestinationEntry::PixelFormat].propReadI();
    const TImageBufferPixelFormat destination = ToBufferFormat(code);
    CPrepareMsg& message = request->m_prepareMsg;
    message.m_destinationFormat = destination;
    // Auto names no concrete format, so the filter is asked for its inputs as if Raw were wanted.
    message.m_acceptableFormats = filter.GetPreferredInputFormats(destination == ibpfAuto ? ibpfRaw : destination);
    // The chain is prepared from its end, so this is the starting value. A stage in front that
    // enables its filter sets it to true in NarrowFormats; clearing it after PreparePredecessor
    // would wipe that out.
    message.m_boImageUsedBehind = false;

    const int result = PreparePredecessor(request);
    if (result != Result::Ok) {
        return result;
    }
    // Both mean that the image is delivered as it arrives. The filter is switched off explicitly,
    // as it may still be on from an earlier Prepare with the same request data.
    if (destination == ibpfAuto || destination == ibpfRaw) {
        SwitchFilter(request, filter, false);
        return Result::Ok;
    }
    filter.SetOutputFormat(destination);
    const TImageBufferPixelFormat arriving = message.m_pixelFormat;
    filter.SetInputFormat(arriving);
    // With Mono8 wanted, an arriving Mono8 image leaves the filter off, while an arriving Mono12
    // image switches it on.
    SwitchFilter(request, filter, arriving != destination);
    return Result::Ok;
}

// Both times are taken before the successor runs, so that its work is not counted. The conversion
// time is part of the overall time.
int CImageFormatConvertFunc::Execute(CProcHead* request) {
    request->m_formatConvertTimer.restart();
    RunFilter(request, GetFilter(request));
    request->m_formatConvertTime_s = request->m_formatConvertTimer.elapsed();
    request->m_imageProcTime_s = request->m_imageProcTimer.elapsed();
    return ExecuteSuccessor(request);
}

// Only the format changes, so width and height are taken over from the current layout. With the
// filter off, or without a layout, nothing is described anew. The description comes before the
// base class's turn, so that what follows finds the final format.
int CImageFormatConvertFunc::PrepareSettingLayout(CProcHead* request) {
    const CFltFormatConvert& filter = GetFilter(request);
    if (filter.IsEnabled() && request->m_pImageLayout != nullptr) {
        DescribeOutput(request, filter.GetOutputFormat(), request->m_pImageLayout->GetWidth(),
                       request->m_pImageLayout->GetHeight());
    }
    return CImageProcFunc::PrepareSettingLayout(request);
}

}  // namespace ox
