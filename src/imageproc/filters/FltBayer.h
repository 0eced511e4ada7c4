// The filter that demosaics a Bayer mosaic into a colour image, a grey image or the four colour planes, with the
// white balance of its request, and measures new white-balance gains when asked to. Its stage configures it while
// the request is prepared and runs it on the thread that delivers the image.
//
// The converter and the image for unpacked 12-bit mosaics belong to the stage and serve the filters of all its
// requests, one run at a time. Before each conversion a filter loads its own parameters into the converter unless
// the converter holds them already, so that requests with different settings never see each other's tables.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/BayerConversion.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

class LogMsgWriter;

class CFltBayer final : public CFltBase {
public:
    CFltBayer(BayerConverterHandle* converter, CImageLayout2D* unpackedImage);

    bool HasWork() const override { return IsEnabled(); }
    // Only mosaics: images with a Bayer parity.
    bool IsLayoutSupported(const CImageLayout2D* image) const override;

    // Calibration mode 1 measures new channel gains on the next image, and is then reset to 0.
    void SetGainOffsetParameters(std::uint32_t calibrationMode, double red, double green, double blue, double offset,
                                 double totalGain);
    void SetWhiteBalanceAoi(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
        m_whiteBalanceAoi = {x, y, w, h};
    }
    void SetWhiteBalanceAoiMode(WhiteBalanceAoiMode mode) { m_whiteBalanceAoiMode = mode; }
    void SetRawToPlanes(bool rawToPlanes) { m_rawToPlanes = rawToPlanes; }
    void SetBayerConversionMode(BayerConversionMode mode) { m_bayerConversionMode = mode; }

    // The gains that this filter's conversions apply: channel gains times the total gain.
    void GetGains(double& red, double& green, double& blue) const;
    // Whether a measurement has replaced the channel gains since the last call.
    bool TakeCalibrationDone();

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;

    CImageLayout2D* UnpackMono12Packed(CDriver* driver, CImageLayout2D& source);
    // Multiplies the mosaic by this filter's gains, for the routine that applies none itself.
    void ApplyGain(LogMsgWriter* log, CImageLayout2D& source, int parity) const;
    void SetNewGainOffset(const CImageLayout2D& source, const CImageLayout2D& output, LogMsgWriter* log);
    // Makes the converter's tables those of this filter's parameters at `depth`, if they are not already.
    void LoadConverter(std::uint32_t depth);

    bool m_boNewGainOffset = false;
    std::uint32_t m_channelBitDepth = 8;
    std::array<double, 3> m_gains = {1.0, 1.0, 1.0};  // red, green, blue
    double m_offset = 0.0;
    double m_totalGain = 1.0;
    bool m_boCalibrationDone = false;
    WhiteBalanceAoiMode m_whiteBalanceAoiMode = WhiteBalanceAoiMode::Centered;
    Area m_whiteBalanceAoi{0, 0, 0, 0};
    std::uint32_t m_calibrationMode = 0;
    BayerConverterHandle* m_converter;
    bool m_rawToPlanes = false;
    BayerConversionMode m_bayerConversionMode = BayerConversionMode::LinearInterpolation;
    CImageLayout2D* m_pUnpackedImage;

    USAGE(CFltBayer)
};

}  // namespace ox
