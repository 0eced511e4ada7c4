/*
 * Turns averaged dark values into signed offsets and subtracts these from captured images.
 * Calibration counts the correction image into histograms, takes their means and then subtracts
 * each mean from the values it was made of, so counting has to come before the subtraction. The
 * offsets stay in the same unsigned 32-bit storage and are read back as signed numbers when an
 * image is corrected. Modes other than Apply are left to the base class.
 */
#include "imageproc/filters/FltDarkCurrent.h"

#include <algorithm>
#include <limits>

#include "imageproc/filters/ParameterAccessFilter.h"

namespace ox {

namespace {

CFltDarkCurrent::Histogram histogramOf(BayerPosition position) {
    switch (position) {
        case BayerPosition::Red:
            return CFltDarkCurrent::Red;
        case BayerPosition::Blue:
            return CFltDarkCurrent::Blue;
        case BayerPosition::GreenOfRed:
        case BayerPosition::GreenOfBlue:
            return CFltDarkCurrent::Green;
    }
    // Reached only for a value outside the four positions. Callers have to test for it, since as
    // an index it lies one past the last histogram.
    return CFltDarkCurrent::HistogramCount;
}

}  // namespace

void CFltDarkCurrent::ResetHistogram(Histogram index, std::uint32_t bins) {
    std::vector<std::uint32_t>& histogram = m_histograms[index];
    if (histogram.size() != bins) {
        histogram.assign(bins, 0);
    } else {
        std::fill(histogram.begin(), histogram.end(), 0);
    }
}

void CFltDarkCurrent::count(Histogram index, std::uint32_t value) {
    std::vector<std::uint32_t>& histogram = m_histograms[index];
    if (!histogram.empty()) {
        // With 1024 bins a value of 1500 is counted in bin 1023. The check for an empty histogram
        // matters because size() - 1 would wrap round there.
        ++histogram[std::min<std::size_t>(value, histogram.size() - 1)];
    }
}

void CFltDarkCurrent::FillHistogram(LogMsgWriter* /*log*/) {
    ForEachCorrectionValue([this](std::uint32_t value, int, int) { count(Grey, value); });
}

void CFltDarkCurrent::FillBayerHistograms(LogMsgWriter* /*log*/, std::uint32_t parity) {
    ForEachCorrectionValue([this, parity](std::uint32_t value, int x, int y) {
        const Histogram index = histogramOf(bayerPositionOf(parity, x, y));
        if (index != HistogramCount) {
            count(index, value);
        }
    });
}

std::uint32_t CFltDarkCurrent::GetHistogramMean(Histogram index) const {
    // 64 bits: the weighted sum of a large image at a high depth passes 2^32.
    std::uint64_t weighted = 0;
    std::uint64_t total = 0;
    const std::vector<std::uint32_t>& histogram = m_histograms[index];
    for (std::size_t k = 0; k < histogram.size(); ++k) {
        weighted += std::uint64_t{k} * histogram[k];
        total += histogram[k];
    }
    // The division drops the fraction: the values 10, 11 and 11 give 32 / 3 = 10. A histogram
    // without counts would otherwise divide by zero.
    return total == 0 ? 0 : static_cast<std::uint32_t>(weighted / total);
}

void CFltDarkCurrent::CalculateCorrectionImageGrey(LogMsgWriter* log, std::uint32_t scale) {
    ResetHistogram(Grey, scale);
    FillHistogram(log);
    const std::uint32_t mean = GetHistogramMean(Grey);
    // A value below the mean wraps round on purpose: 18 - 20 gives 4294967294, which reads as -2
    // once taken as a signed 32-bit number.
    ForEachCorrectionValue([mean](std::uint32_t& value, int, int) { value -= mean; });
}

void CFltDarkCurrent::CalculateCorrectionImageBayer(LogMsgWriter* log, std::uint32_t parity, std::uint32_t scale) {
    for (const Histogram index : {Red, Green, Blue}) {
        ResetHistogram(index, scale);
    }
    FillBayerHistograms(log, parity);
    // The order follows the Histogram enumeration, and the 0 fills the unused Grey place. All
    // means are taken before any value changes. Both green positions share one mean, so a steady
    // difference between them remains in the offsets.
    const std::array<std::uint32_t, HistogramCount> means = {0, GetHistogramMean(Red), GetHistogramMean(Green),
                                                             GetHistogramMean(Blue)};
    ForEachCorrectionValue([&](std::uint32_t& value, int x, int y) {
        const Histogram index = histogramOf(bayerPositionOf(parity, x, y));
        if (index != HistogramCount) {
            value -= means[index];
        }
    });
}

void CFltDarkCurrent::StoreCorrectionData(ParameterAccessFilter& access, const void* data, std::size_t size) {
    access.Write(DeviceSpecificDataEntry::DarkCurrentFilterParameter, data, size);
}

// Narrows an offset to 16 bits for storage. It is limited as a signed number first, so 40000
// becomes 32767 instead of turning negative, and -2 is stored as the bit pattern 65534.
std::uint16_t CFltDarkCurrent::ToStoredSample(std::uint32_t value) const {
    const auto offset = static_cast<std::int32_t>(value);
    const std::int32_t limited = std::clamp<std::int32_t>(offset, std::numeric_limits<std::int16_t>::min(),
                                                          std::numeric_limits<std::int16_t>::max());
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(limited));
}

CImageLayout2D* CFltDarkCurrent::DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) {
    ValidateInputLayout(image);
    if (m_mode != Apply) {
        m_pCurrentOutput = CFltPixelCorrectionBase::DoExecute(driver, request, image);
        return m_pCurrentOutput;
    }
    m_pCurrentOutput = image;
    // Held until the last line is done, so that the correction image that passes the check is the
    // one the loop reads.
    const std::lock_guard lock(CorrectionLock());
    CheckApplicable(image);
    const std::uint8_t* start = CorrectionStart(image);
    const int correctionPitch = Correction().GetLinePitch(0);
    const auto max = static_cast<std::int32_t>(image->GetMaxChannelValue());
    const bool bytes = image->GetBytesPerPixel() == 1;
    for (int y = 0; y < image->GetHeight(); ++y) {
        // Line pitches count bytes, so the line is found with a byte pointer before the cast.
        // Image and correction each step by their own pitch.
        const auto* offsets = reinterpret_cast<const std::int32_t*>(start + std::ptrdiff_t{y} * correctionPitch);
        std::uint8_t* row = image->GetDataPtr() + std::ptrdiff_t{y} * image->GetLinePitch(0);
        auto* wide = reinterpret_cast<std::uint16_t*>(row);
        for (int x = 0; x < image->GetWidth(); ++x) {
            const std::int32_t sample = bytes ? row[x] : wide[x];
            // The difference is formed in 64 bits because an extreme offset could overflow 32.
            // With a maximum of 255, sample 5 and offset 12 give -7, stored as 0; sample 250 and
            // offset -10 give 260, stored as 255.
            const auto corrected =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{sample} - offsets[x], 0, max));
            if (bytes) {
                row[x] = static_cast<std::uint8_t>(corrected);
            } else {
                wide[x] = static_cast<std::uint16_t>(corrected);
            }
        }
    }
    return m_pCurrentOutput;
}

}  // namespace ox
