// Evens out the sensitivity of the pixels and the shading of the optics. Calibrated on a uniformly lit scene, it
// gives every pixel a gain that brings its averaged value to the mean of its colour, on the scale 2^bit depth = 1.0,
// and multiplies each captured pixel by its gain. Threads as for its base.
#pragma once

#include <array>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltPixelCorrectionBase.h"

namespace ox {

class CFltFlatField final : public CFltPixelCorrectionBase {
public:
    explicit CFltFlatField(SharedCorrectionImage* correction) : CFltPixelCorrectionBase(correction, "FlatField") {}

    // Means of the correction image, lock held: of all values, and of red, green and blue.
    std::uint32_t GetMean() const;
    std::array<std::uint32_t, 3> GetBayerMeans(std::uint32_t parity) const;

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;
    void CalculateCorrectionImageBayer(LogMsgWriter* log, std::uint32_t parity, std::uint32_t scale) override;
    void CalculateCorrectionImageGrey(LogMsgWriter* log, std::uint32_t scale) override;
    void StoreCorrectionData(ParameterAccessFilter& access, const void* data, std::size_t size) override;
    std::uint16_t ToStoredSample(std::uint32_t value) const override;

    USAGE(CFltFlatField)
};

}  // namespace ox
