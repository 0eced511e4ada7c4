/*
 * Demosaics an image with a converter that other filters share. The setters only store parameters;
 * DoExecute then picks a route, unpacks a packed 12-bit mosaic, measures new gains if asked, loads
 * the converter and converts into the installed output. The measurement must precede the loading,
 * because it replaces the channel gains and leaves unit gains in the converter. Afterwards
 * GetGains and TakeCalibrationDone give the outcome.
 */
#include "imageproc/filters/FltBayer.h"

#include "driverbase/Driver.h"
#include "foundation/LogMsgWriter.h"
#include "imageproc/filters/FltGainOffsetKnee.h"
#include "imageproc/routines/WhiteBalance.h"
#include "imageproc/routines/WholeImage.h"

namespace ox {

CFltBayer::CFltBayer(BayerConverterHandle* converter, CImageLayout2D* unpackedImage)
    : CFltBase("BayerConversion", true), m_converter(converter), m_pUnpackedImage(unpackedImage) {
    RegisterInputFormats(
        {ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono12Packed_V1, ibpfMono12Packed_V2, ibpfMono14, ibpfMono16});
    SetOutputFormat(ibpfRGBx888Packed);
}

// Execute asks this first, so a grey image without a parity comes back unprocessed, with an error
// line.
bool CFltBayer::IsLayoutSupported(const CImageLayout2D* image) const {
    return image != nullptr && image->HasAttribute(CImageLayout2D::baBayerMosaicParity) &&
           CFltBase::IsLayoutSupported(image);
}

// Takes effect in the next DoExecute: the flag set here makes it call SetNewGainOffset once, which
// measures only in the calibration mode.
void CFltBayer::SetGainOffsetParameters(std::uint32_t calibrationMode, double red, double green, double blue,
                                        double offset, double totalGain) {
    m_calibrationMode = calibrationMode;
    m_gains = {red, green, blue};
    m_offset = offset;
    m_totalGain = totalGain;
    m_boNewGainOffset = true;
}

// A red gain of 1.5 with a total gain of 2 gives 3. A measurement replaces only the channel gains,
// so the total gain multiplies measured ones too.
void CFltBayer::GetGains(double& red, double& green, double& blue) const {
    red = m_gains[0] * m_totalGain;
    green = m_gains[1] * m_totalGain;
    blue = m_gains[2] * m_totalGain;
}

// Reading clears the flag, so that one measurement is reported once.
bool CFltBayer::TakeCalibrationDone() {
    const bool done = m_boCalibrationDone;
    m_boCalibrationDone = false;
    return done;
}

CImageLayout2D* CFltBayer::DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) {
    int parity = 0;
    if (!image->GetAttribute(CImageLayout2D::baBayerMosaicParity, parity)) {
        m_pCurrentOutput = image;
        return image;
    }
    // Refuse an impossible route before the source is touched, so that the image passed on stays intact.
    const TImageBufferPixelFormat format = image->GetPixelFormat();
    const BayerRoute route =
        chooseBayerRoute(format, GetOutputFormat(), m_bayerConversionMode, m_rawToPlanes, GetName());

    CImageLayout2D* source = image;
    // From here on `source` is the mosaic that is read and `image` the one that was passed in;
    // they differ only for packed input.
    if (format == ibpfMono12Packed_V1 || format == ibpfMono12Packed_V2) {
        source = UnpackMono12Packed(driver, *image);
    }
    CImageLayout2D& output =
        InstallOutput(driver, request, *source, GetOutputFormat(), source->GetWidth(), source->GetHeight());

    const auto depth = static_cast<std::uint32_t>(source->GetChannelBitDepth());
    if (m_boNewGainOffset) {
        SetNewGainOffset(*source, output, driver->GetLogWriter());
    }
    LoadConverter(depth);
    m_converter->setParity(static_cast<std::uint32_t>(parity));
    // The image leaves with nothing of the memory it was made in.
    m_converter->setFourthChannel(FourthChannel::Zero);

    // Scales the mosaic in place: the unpacked copy for packed input, otherwise the input image
    // itself.
    if (route.gainsFirst) {
        ApplyGain(driver->GetLogWriter(), *source, parity);
    }
    {
        const CImage from(*source);
        const CImage to(output);
        (m_converter->*route.routine)(from, to);
    }
    // The output was installed with the mosaic's full height, so it is cut only after the
    // conversion: 480 lines become 240.
    if (route.halvesHeight) {
        output.SetHeight(output.GetHeight() / 2);
    }

    // Unlocks the input rather than `source`, which may be the unpacked image that is never
    // locked.
    image->UnlockBuffer();
    // The parity came over with the mosaic's attributes. Left in place, it would make the result
    // pass for a mosaic.
    output.RemoveAttribute(CImageLayout2D::baBayerMosaicParity);
    m_pCurrentOutput = &output;
    return &output;
}

CImageLayout2D* CFltBayer::UnpackMono12Packed(CDriver* driver, CImageLayout2D& source) {
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    // The image keeps its memory from one mosaic to the next, and is never locked.
    driver->InstallBuffer(m_pUnpackedImage, ibpfMono12, width, height, kKeptBuffer);
    // The parity travels with the attributes; SetNewGainOffset reads it from this image, not from
    // the packed one.
    m_pUnpackedImage->CopyAttributes(source);
    auto* target = reinterpret_cast<std::uint16_t*>(m_pUnpackedImage->GetDataPtr());
    const int pitch = m_pUnpackedImage->GetLinePitch(0);
    if (source.GetPixelFormat() == ibpfMono12Packed_V1) {
        unpackMono12Packed_V1(source.GetDataPtr(), width, target, pitch, width, height);
    } else {
        unpackMono12Packed_V2(source.GetDataPtr(), width, target, pitch, width, height);
    }
    return m_pUnpackedImage;
}

// Converts the mosaic with unit gains into a temporary image, measures the chosen area there and
// stores the result as channel gains. The output lends only its size; its pixels are not touched.
void CFltBayer::SetNewGainOffset(const CImageLayout2D& source, const CImageLayout2D& output, LogMsgWriter* log) {
    if (m_calibrationMode == wbcCalibrateNextFrame) {
        const auto depth = static_cast<std::uint32_t>(source.GetChannelBitDepth());
        const auto width = static_cast<std::uint32_t>(output.GetWidth());
        const auto height = static_cast<std::uint32_t>(output.GetHeight());
        std::unique_ptr<CImage> measured;
        if (depth == 8) {
            measured = std::make_unique<CImage>(width, height, 32, 4, 4, nullptr);
        } else if (depth == 10 || depth == 12 || depth == 14 || depth == 16) {
            measured = std::make_unique<CImage>(width, height, static_cast<std::uint16_t>(depth * 3), 6, 3, nullptr);
        }
        // Null means a depth other than 8, 10, 12, 14 or 16: nothing is measured and the old gains
        // stay.
        if (measured != nullptr) {
            const CImage from(source);
            if (from.pData == nullptr || measured->pData == nullptr) {
                log->writeError("%s: ERROR!!! Invalid image buffer pointer(imSrc.pData: %p, imDst.pData: %p).\n",
                                "ox::CFltBayer::SetNewGainOffset", static_cast<void*>(from.pData),
                                static_cast<void*>(measured->pData));
            } else {
                // With unit gains the conversion uses no tables, whatever gains were in force before.
                m_converter->setGainOffset(1.0, m_offset, 1.0, m_offset, 1.0, m_offset, depth);
                int parity = 0;
                source.GetAttribute(CImageLayout2D::baBayerMosaicParity, parity);
                m_converter->setParity(static_cast<std::uint32_t>(parity));
                if (depth == 8) {
                    m_converter->convertLinearRGB32(from, *measured);
                } else {
                    m_converter->convertLinearRGB48(from, *measured);
                }
                const Area area =
                    whiteBalanceArea(m_whiteBalanceAoiMode, m_whiteBalanceAoi, output.GetWidth(), output.GetHeight());
                measureWhiteBalanceGains(*measured, area.x, area.y, area.width, area.height, &m_gains[0], &m_gains[1],
                                         &m_gains[2]);
                m_boCalibrationDone = true;
            }
        }
        // Reset even if nothing could be measured, so that an order to calibrate is tried on one
        // image only. m_boCalibrationDone tells whether it succeeded.
        m_calibrationMode = wbcOff;
    }
    m_boNewGainOffset = false;
}

void CFltBayer::ApplyGain(LogMsgWriter* log, CImageLayout2D& source, int parity) const {
    double red = 1.0, green = 1.0, blue = 1.0;
    GetGains(red, green, blue);
    // One entry for each cell of the mosaic's pattern: the green of the blue lines gets the same
    // gain as the other green.
    const CFltGainOffsetKnee::ChannelGains gains = {red, green, blue, green};
    const int depth = source.GetChannelBitDepth();
    if (depth == 8) {
        CFltGainOffsetKnee::ApplyGain_8u_C4_Bayer_2Channels(source, parity, gains);
    } else if (depth == 10 || depth == 12 || depth == 14 || depth == 16) {
        CFltGainOffsetKnee::ApplyGain_16u_C4_Bayer_2Channels(source, parity, gains);
    } else {
        log->writeError("%s: ERROR!!! Unsupported channel bit depth: %d.\n", "ox::CFltBayer::ApplyGain", depth);
    }
}

void CFltBayer::LoadConverter(std::uint32_t depth) {
    double red = 1.0, green = 1.0, blue = 1.0;
    GetGains(red, green, blue);
    double loaded[6] = {};
    std::uint32_t loadedDepth = 0;
    m_converter->getGainOffset(&loaded[0], &loaded[1], &loaded[2], &loaded[3], &loaded[4], &loaded[5], &loadedDepth);
    // Entries 0, 2 and 4 are gains, 1, 3 and 5 offsets. The comparison is exact, so any
    // difference, such as unit gains left by a measurement, leads to a reload.
    const bool current = loaded[0] == red && loaded[2] == green && loaded[4] == blue && loaded[1] == m_offset &&
                         loaded[3] == m_offset && loaded[5] == m_offset && loadedDepth == depth;
    if (!current) {
        m_converter->setGainOffset(red, m_offset, green, m_offset, blue, m_offset, depth);
    }
    m_channelBitDepth = depth;
}

}  // namespace ox
