#include "imageproc/convert/FltFormatConvert.h"

#include <string>

#include "foundation/Error.h"
#include "imageproc/convert/Conversion.h"
#include "platform/os/DebugOutput.h"

namespace ox {

namespace {

// The format of the image that a refused destination is met with: packed sources are unpacked first, and a
// chroma-first 4:2:2 source has been reordered.
TImageBufferPixelFormat formatMetByRefusal(TImageBufferPixelFormat source) {
    switch (source) {
        case ibpfMono12Packed_V1:
        case ibpfMono12Packed_V2:
            return ibpfMono12;
        case ibpfBGR101010Packed_V2:
            return ibpfRGB101010Packed;
        case ibpfYUV422_UYVYPacked:
            return ibpfYUV422Packed;
        default:
            return source;
    }
}

}  // namespace

CFltFormatConvert::CFltFormatConvert() : CFltBase("FormatConvert", true) {
    for (const FormatTraits& format : convertibleFormats()) {
        RegisterInputFormat(format.format);
    }
    SetOutputFormat(ibpfRGBx888Packed);
}

bool CFltFormatConvert::HasWork() const {
    if (!IsEnabled() || m_inputFormat == GetOutputFormat()) {
        return false;
    }
    const FormatTraits* from = findFormatTraits(m_inputFormat);
    const FormatTraits* to = findFormatTraits(GetOutputFormat());
    return from == nullptr || to == nullptr || !convertsInPlace(*from, *to);
}

void CFltFormatConvert::ThrowCannotConvert(TImageBufferPixelFormat source, TImageBufferPixelFormat destination) {
    os::reportAssertion("Unsupported format conversion branch detected");
    throw EImageProcessing(std::string("Cannot convert ") + CImageLayout2D::GetPixelFormatAsString(source) + " to " +
                           CImageLayout2D::GetPixelFormatAsString(destination));
}

CImageLayout2D* CFltFormatConvert::DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) {
    const TImageBufferPixelFormat wanted = GetOutputFormat();
    if (image->GetPixelFormat() == wanted) {
        m_pCurrentOutput = image;
        return image;
    }
    const FormatTraits* from = findFormatTraits(image->GetPixelFormat());
    const FormatTraits* to = findFormatTraits(wanted);
    if (from == nullptr || to == nullptr) {
        if (from != nullptr && from->format == ibpfYUV422_UYVYPacked) {
            // Chroma-first 4:2:2 is brought into luma-first order before its destination is looked at, and goes on
            // in that order when it is refused.
            const FormatTraits& lumaFirst = *findFormatTraits(ibpfYUV422Packed);
            convertImage(*image, *from, *image, lumaFirst, m_bandMemory);
            relabelInPlace(*image, ibpfYUV422Packed);
        }
        ThrowCannotConvert(formatMetByRefusal(image->GetPixelFormat()), wanted);
    }
    // Decided from the image that has arrived, which need not be the one expected when the request was prepared.
    if (convertsInPlace(*from, *to)) {
        if (from->format != ibpfYUV422Planar) {
            convertImage(*image, *from, *image, *to, m_bandMemory);
        }
        relabelInPlace(*image, wanted);
        m_pCurrentOutput = image;
    } else {
        CImageLayout2D& output = InstallOutput(driver, request, *image, wanted, image->GetWidth(), image->GetHeight());
        convertImage(*image, *from, output, *to, m_bandMemory);
        image->UnlockBuffer();
    }
    if (CImageLayout2D::GetChannelCount(wanted) > 1) {
        m_pCurrentOutput->RemoveAttribute(CImageLayout2D::baBayerMosaicParity);
    }
    return m_pCurrentOutput;
}

}  // namespace ox
