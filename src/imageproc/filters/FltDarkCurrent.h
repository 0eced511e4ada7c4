// Removes the fixed pattern that the sensor shows without light. Calibrated on dark images, it gives every pixel an
// offset: how far its averaged value lies above or below the typical dark value of its colour, the mean of a
// histogram. Each captured pixel is reduced by its offset and kept within the sample range. Threads as for its base.
#pragma once

#include <array>
#include <vector>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltPixelCorrectionBase.h"

namespace ox {

class CFltDarkCurrent final : public CFltPixelCorrectionBase {
public:
    enum Histogram : std::size_t { Grey = 0, Red = 1, Green = 2, Blue = 3, HistogramCount = 4 };

    explicit CFltDarkCurrent(SharedCorrectionImage* correction) : CFltPixelCorrectionBase(correction, "DarkCurrent") {}

    // Histogram i gets exactly `bins` counters, all 0; its memory is kept while the bin count stays.
    void ResetHistogram(Histogram index, std::uint32_t bins);
    // Count the correction image, lock held. A value beyond the last bin counts in the last bin.
    void FillHistogram(LogMsgWriter* log);
    void FillBayerHistograms(LogMsgWriter* log, std::uint32_t parity);
    // The mean of the counted values; 0 for an empty histogram.
    std::uint32_t GetHistogramMean(Histogram index) const;

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;
    void CalculateCorrectionImageBayer(LogMsgWriter* log, std::uint32_t parity, std::uint32_t scale) override;
    void CalculateCorrectionImageGrey(LogMsgWriter* log, std::uint32_t scale) override;
    void StoreCorrectionData(ParameterAccessFilter& access, const void* data, std::size_t size) override;
    std::uint16_t ToStoredSample(std::uint32_t value) const override;

    void count(Histogram index, std::uint32_t value);

    std::array<std::vector<std::uint32_t>, HistogramCount> m_histograms;

    USAGE(CFltDarkCurrent)
};

}  // namespace ox
