/*
 * Puts the samples of a colour image through the forward gamma curve and hands the same image on.
 * The pixel format picks the primitive: packed 8-bit samples, three 8-bit planes, or packed 16-bit
 * samples. Samples of 10 to 14 bits are shifted up to 16 bits before the curve and back down after
 * it, so those three steps must stay in this order.
 */
#include "imageproc/filters/FltGamma.h"

#include "driverbase/image/LayoutView.h"
#include "platform/primitives/Depth.h"
#include "platform/primitives/Gamma.h"

namespace ox {

namespace {

constexpr const char* kWhere = "ox::CFltGamma::DoExecute";

// The samples of 10 to 14 bits of a three-sample image shifted by `bits`, to the left or, if negative, to the right.
void shiftSamples(const prim::ImageView<std::uint16_t>& pixels, int bits, const char* name) {
    // The shift works on single samples, so a row of 640 pixels becomes 1920 one-channel elements.
    // Source and destination are the same view.
    const prim::ImageView<std::uint16_t> samples = pixels.withWidth(pixels.width * 3);
    CheckPrimitive(prim::shift<std::uint16_t, std::uint16_t>(samples, samples, bits), kWhere, name);
}

}  // namespace

CFltGamma::CFltGamma() : CFltBase("Gamma", false) {
    RegisterInputFormats({ibpfBGR888Packed, ibpfRGB888Packed, ibpfRGBx888Packed, ibpfRGB101010Packed,
                          ibpfRGB121212Packed, ibpfRGB141414Packed, ibpfRGB161616Packed, ibpfRGBx888Planar});
}

CImageLayout2D* CFltGamma::DoExecute(CDriver* /*driver*/, CProcHead* /*request*/, CImageLayout2D* image) {
    switch (image->GetPixelFormat()) {
        case ibpfRGBx888Packed:
            CheckPrimitive(prim::gammaForward<std::uint8_t, 4>(viewOf<std::uint8_t>(*image)), kWhere,
                           "ippiGammaFwd_8u_AC4IR");
            break;
        case ibpfRGBx888Planar:
            CheckPrimitive(
                prim::gammaForward<std::uint8_t>({viewOf<std::uint8_t>(*image, 0), viewOf<std::uint8_t>(*image, 1),
                                                  viewOf<std::uint8_t>(*image, 2)}),
                kWhere, "ippiGammaFwd_8u_IP3R");
            break;
        case ibpfRGB888Packed:
        case ibpfBGR888Packed:
            CheckPrimitive(prim::gammaForward<std::uint8_t, 3>(viewOf<std::uint8_t>(*image)), kWhere,
                           "ippiGammaFwd_8u_C3IR");
            break;
        case ibpfRGB101010Packed:
        case ibpfRGB121212Packed:
        case ibpfRGB141414Packed: {
            // The curve spans the full 16 bits.
            const int bits = 16 - image->GetChannelBitDepth();
            const prim::ImageView<std::uint16_t> pixels = viewOf<std::uint16_t>(*image);
            // For 10 bits the distance is 6, and the largest sample, 1023, enters the curve as
            // 65472.
            shiftSamples(pixels, bits, "ippiLShiftC_16u_C3IR");
            CheckPrimitive(prim::gammaForward<std::uint16_t, 3>(pixels), kWhere, "ippiGammaFwd_16u_C3IR");
            // The same distance back returns the samples to their own depth: for 10 bits even
            // 65535 comes out as 1023.
            shiftSamples(pixels, -bits, "ippiRShiftC_16u_C3IR");
            break;
        }
        case ibpfRGB161616Packed:
            CheckPrimitive(prim::gammaForward<std::uint16_t, 3>(viewOf<std::uint16_t>(*image)), kWhere,
                           "ippiGammaFwd_16u_C3IR");
            break;
        default:
            throw EInvalidInputFormat(GetName());
    }
    // Not reached for a refused format, which leaves the current output as it was.
    m_pCurrentOutput = image;
    return image;
}

}  // namespace ox
