// The filter that converts between any two of the pixel formats in FormatTraits, as the last step of the chain. Its
// stage configures it while a request is prepared and runs it on the thread that processes the request; the static
// kernels may be called from any thread.
#pragma once

#include "foundation/UsageInfo.h"
#include "imageproc/convert/Band.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

class CFltFormatConvert final : public CFltBase {
public:
    CFltFormatConvert();

    // The format in which the image is expected. Only HasWork relies on it; a run looks at its image.
    void SetInputFormat(TImageBufferPixelFormat format) { m_inputFormat = format; }
    bool HasWork() const override;

    // Changes of depth for `width` samples of each row, whatever their channels. A shift goes the way of the change;
    // between 16-bit samples it goes to the left, or to the right if negative. All throw EImageProcessing.

    // Shifts by 0 to 8 bits, and saturates.
    static void Mono16ToMono8(const CImageLayout2D* source, CImageLayout2D* destination, int width, int height,
                              int shift);
    // Shifts by 0 to 8 bits.
    static void Mono8ToMono16(const CImageLayout2D* source, CImageLayout2D* destination, int width, int height,
                              int shift);
    // Shifts by -8 to 8 bits, in place, and gives the image the new format.
    static void Mono16ToMono16(CImageLayout2D* image, int width, int height, int shift, TImageBufferPixelFormat format);
    // Shifts by 0 to 16 bits.
    static void Mono16ToMono32(const CImageLayout2D* source, CImageLayout2D* destination, int width, int height,
                               unsigned shift);
    // Shifts to the left by 0 to 16 bits, and keeps the low 16 without saturating.
    static void Mono32ToMono16(const CImageLayout2D* source, CImageLayout2D* destination, int width, int height,
                               int shift);

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;

    [[noreturn]] static void ThrowCannotConvert(TImageBufferPixelFormat source, TImageBufferPixelFormat destination);

    TImageBufferPixelFormat m_inputFormat = ibpfAuto;
    BandMemory m_bandMemory;

    USAGE(CFltFormatConvert)
};

}  // namespace ox
