/*
 * Turns the averaged values of the correction image into fixed-point gains and multiplies captured
 * images by them. A calculation first takes the mean of all values, or one for each colour, and
 * then overwrites each value with its gain. The means therefore have to be complete before the
 * first write, and a second run would compute gains from gains. DoExecute applies the gains itself
 * only in Apply mode, under the correction lock; in other modes it passes the image to the base
 * class.
 */
#include "imageproc/filters/FltFlatField.h"

#include <algorithm>
#include <limits>

#include "foundation/LogMsgWriter.h"
#include "imageproc/filters/ParameterAccessFilter.h"
#include "imageproc/routines/WholeImage.h"

namespace ox {

namespace {

// Unscoped on purpose of use as an index into the sums, counts and means, whose order is red,
// green, blue.
enum Colour : std::size_t { Red = 0, Green = 1, Blue = 2 };

Colour colourOf(BayerPosition position) {
    switch (position) {
        case BayerPosition::Red:
            return Red;
        case BayerPosition::Blue:
            return Blue;
        default:
            return Green;
    }
}

// mean x scale / value, with a value of 0 taken as the mean: such a pixel keeps its brightness.
std::uint32_t gainOf(std::uint32_t value, std::uint32_t mean, std::uint32_t scale) {
    // The mean must be at least 1, which both callers ensure; otherwise a value of 0 would divide
    // by 0. With a mean of 120 and a scale of 256, a value of 100 gets 120 x 256 / 100 = 307,
    // about 1.2, and a value of 0 gets 256, exactly 1.0.
    const std::uint64_t divisor = value == 0 ? mean : value;
    const std::uint64_t gain = std::uint64_t{mean} * scale / divisor;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(gain, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

std::uint32_t CFltFlatField::GetMean() const {
    // 64 bits: five million 10-bit values already pass 2^32.
    std::uint64_t sum = 0;
    std::uint64_t count = 0;
    ForEachCorrectionValue([&](std::uint32_t value, int, int) {
        sum += value;
        ++count;
    });
    return count == 0 ? 0 : static_cast<std::uint32_t>(sum / count);
}

std::array<std::uint32_t, 3> CFltFlatField::GetBayerMeans(std::uint32_t parity) const {
    std::array<std::uint64_t, 3> sums{};
    std::array<std::uint64_t, 3> counts{};
    ForEachCorrectionValue([&](std::uint32_t value, int x, int y) {
        const BayerPosition position = bayerPositionOf(parity, x, y);
        // A position outside the four known ones is left out of the means; colourOf would count it
        // as green.
        if (static_cast<std::uint32_t>(position) > static_cast<std::uint32_t>(BayerPosition::GreenOfBlue)) {
            return;
        }
        const Colour colour = colourOf(position);
        sums[colour] += value;
        ++counts[colour];
    });
    std::array<std::uint32_t, 3> means{};
    for (std::size_t i = 0; i < means.size(); ++i) {
        // A colour without pixels reports 0, which the gain calculation raises to 1.
        means[i] = counts[i] == 0 ? 0 : static_cast<std::uint32_t>(sums[i] / counts[i]);
    }
    return means;
}

void CFltFlatField::CalculateCorrectionImageGrey(LogMsgWriter* log, std::uint32_t scale) {
    // An entirely black calibration image has a mean of 0. Raised to 1, it gives each black pixel
    // the neutral gain.
    const std::uint32_t mean = std::max<std::uint32_t>(GetMean(), 1);
    if (Correction().GetDataPtr() == nullptr) {
        if (log != nullptr) {
            log->writeError("%s: ERROR! Invalid data pointer.\n", "ox::CFltFlatField::CalculateCorrectionImageGrey");
        }
        return;
    }
    ForEachCorrectionValue([&](std::uint32_t& value, int, int) { value = gainOf(value, mean, scale); });
}

// Relates each pixel to the mean of its own colour, so the balance between the colours is kept:
// with means of 80 for red and 160 for green, a red 80 and a green 160 both get a gain of 1.0.
void CFltFlatField::CalculateCorrectionImageBayer(LogMsgWriter* /*log*/, std::uint32_t parity, std::uint32_t scale) {
    std::array<std::uint32_t, 3> means = GetBayerMeans(parity);
    for (std::uint32_t& mean : means) {
        mean = std::max<std::uint32_t>(mean, 1);
    }
    ForEachCorrectionValue([&](std::uint32_t& value, int x, int y) {
        value = gainOf(value, means[colourOf(bayerPositionOf(parity, x, y))], scale);
    });
}

void CFltFlatField::StoreCorrectionData(ParameterAccessFilter& access, const void* data, std::size_t size) {
    access.Write(DeviceSpecificDataEntry::FlatFieldFilterParameter, data, size);
}

// For example, 70000 is stored as 65535, where a plain cast would leave 4464.
std::uint16_t CFltFlatField::ToStoredSample(std::uint32_t value) const {
    // A gain beyond 16 bits would come back as a small one.
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(value, std::numeric_limits<std::uint16_t>::max()));
}

CImageLayout2D* CFltFlatField::DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) {
    ValidateInputLayout(image);
    if (m_mode != Apply) {
        m_pCurrentOutput = CFltPixelCorrectionBase::DoExecute(driver, request, image);
        return m_pCurrentOutput;
    }
    // Taken only after the hand-over above, so the base class is entered without it, and held
    // until the return because the gains are read from the shared image throughout.
    const std::lock_guard lock(CorrectionLock());
    CheckApplicable(image);
    m_pCurrentOutput = image;
    const auto* gains = reinterpret_cast<const std::uint32_t*>(CorrectionStart(image));
    // The routines count pitches in elements, not bytes: a gain line of 2560 bytes is 640 gains.
    // The 16-bit branch converts the image's pitch likewise, while for 8-bit samples the two are
    // equal.
    const int gainPitch = Correction().GetLinePitch(0) / static_cast<int>(sizeof(std::uint32_t));
    const auto depth = static_cast<std::uint32_t>(image->GetChannelBitDepth());
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    if (image->GetBytesPerPixel() == 1) {
        const int pitch = image->GetLinePitch(0);
        // Source and destination are the same memory, so the captured image is corrected in place.
        applyFlatField8(image->GetDataPtr(), pitch, gains, gainPitch, image->GetDataPtr(), pitch, width, height, depth);
    } else {
        auto* samples = reinterpret_cast<std::uint16_t*>(image->GetDataPtr());
        const int pitch = image->GetLinePitch(0) / static_cast<int>(sizeof(std::uint16_t));
        applyFlatField16(samples, pitch, gains, gainPitch, samples, pitch, width, height, depth);
    }
    return m_pCurrentOutput;
}

}  // namespace ox
