/*
 * Reads or extends a defect list that several filters share. Under the list's lock, DoExecute
 * picks one of two paths by mode. Replacing walks the list and overwrites the listed pixels in the
 * image itself. Calibrating walks the image, appends what it finds and turns the whole list into a
 * record, which is written to the device once the lock is released. The scans do not clear the
 * list, so repeated calibrations add up. The pixel routines are templates over the sample type, 8
 * or 16 bits, chosen by the image's bytes per pixel.
 */
#include "imageproc/filters/FltDefectivePixel.h"

#include <algorithm>
#include <array>
#include <vector>

#include "driverbase/Driver.h"
#include "foundation/LogMsgWriter.h"
#include "imageproc/filters/FltPixelCorrectionBase.h"
#include "imageproc/filters/ParameterAccessFilter.h"

namespace ox {

namespace {

// The pitch counts bytes, so the line offset is added to the byte pointer before the cast to
// Pixel. Widening y first keeps the product from being computed in int.
template <class Pixel>
Pixel* pixelRow(const CImageLayout2D& image, int y) {
    return reinterpret_cast<Pixel*>(image.GetDataPtr() + std::ptrdiff_t{y} * image.GetLinePitch(0));
}

// The colour classes of cold-pixel detection. A mosaic's pixels go by their colour, the greens of both lines
// together; a grey image is taken as a 2 x 2 mosaic of the same layout.
constexpr std::size_t kClassCount = 3;

std::size_t coldClassOf(int parity, int x, int y) {
    // Without a parity: (even, even) alone, the mixed pairs together, (odd, odd) alone.
    const BayerPosition position = isBayerParity(parity) ? bayerPositionOf(static_cast<std::uint32_t>(parity), x, y)
                                                         : bayerPositionOf(bmpRedGreen, x, y);
    switch (position) {
        case BayerPosition::Red:
            return 0;
        case BayerPosition::Blue:
            return 2;
        default:
            return 1;
    }
}

}  // namespace

// Keeps the pointer without owning it or testing it for null, so the list has to outlive the
// filter.
CFltDefectivePixel::CFltDefectivePixel(SharedDefectList* list) : CFltBase("DefectivePixel", true), m_pDefects(list) {
    RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16});
}

// Searches the whole list for each new position, which stays affordable because the scans stop at
// kMaxDefects. Thanks to the search, calibrating twice on the same defects does not use up room in
// the list.
void CFltDefectivePixel::AddDefect(DefectPosition position) {
    DefectList& positions = m_pDefects->positions;
    if (std::find(positions.begin(), positions.end(), position) == positions.end()) {
        positions.push_back(position);
    }
}

void CFltDefectivePixel::LoadDefectList(const std::uint8_t* record, std::size_t size, LogMsgWriter* log) {
    if (record == nullptr) {
        return;
    }
    const std::optional<ParsedDefectList> parsed = parseDefectListRecord({record, size});
    if (!parsed) {
        return;
    }
    if (!parsed->complete) {
        if (log != nullptr) {
            log->writeError("%s: The stored defect list is damaged (%d bytes) and is not used.\n",
                            "ox::CFltDefectivePixel::LoadDefectList", static_cast<int>(size));
        }
        return;
    }
    // Parsing is already done, so the lock covers just the replacement of the list, and a record
    // that was rejected above never touches it.
    const std::lock_guard lock(m_pDefects->lock);
    m_pDefects->positions = parsed->positions;
}

CImageLayout2D* CFltDefectivePixel::DoExecute(CDriver* driver, CProcHead* /*request*/, CImageLayout2D* image) {
    m_pCurrentOutput = image;
    const bool bytes = image->GetBytesPerPixel() == 1;
    // In a mosaic the same colour returns every second pixel, so the neighbours are taken two
    // away; in a grey image the adjacent ones serve.
    const int distance = image->HasAttribute(CImageLayout2D::baBayerMosaicParity) ? 2 : 1;
    LogMsgWriter* log = driver != nullptr ? driver->GetLogWriter() : nullptr;
    std::vector<std::uint8_t> record;
    {
        // Held through the whole replacement too, because it iterates over positions, which
        // another filter's calibration could otherwise reallocate.
        const std::lock_guard lock(m_pDefects->lock);
        switch (m_mode) {
            case Replace3x1Average:
                bytes ? ReplaceAverage3x1<std::uint8_t>(*image, distance)
                      : ReplaceAverage3x1<std::uint16_t>(*image, distance);
                return image;
            case Replace3x3Median:
                bytes ? ReplaceMedian3x3<std::uint8_t>(*image, distance)
                      : ReplaceMedian3x3<std::uint16_t>(*image, distance);
                return image;
            case CalibrateLeakyPixel:
            case CalibrateColdPixel:
                bytes ? DetectDefects<std::uint8_t>(*image, log) : DetectDefects<std::uint16_t>(*image, log);
                // Built while the lock is still held, so that the record matches the list as this
                // scan left it. It is built and later written even when the scan added nothing.
                record = buildDefectListRecord(m_pDefects->positions);
                break;
            // Off, ResetCalibrationData and unknown modes hand the image on unchanged.
            default:
                return image;
        }
    }
    // Outside the lock: the property library may call back into the stage.
    ParameterAccessFilter(driver).Write(DeviceSpecificDataEntry::DefectiveFilterParameter, record.data(),
                                        record.size());
    return image;
}

template <class Pixel>
void CFltDefectivePixel::DetectDefects(const CImageLayout2D& image, LogMsgWriter* log) {
    // The scans add a position first and test for a full list afterwards. Without this test, a
    // scan that starts with 1000 entries could add one more.
    if (isFull()) {
        return;
    }
    if (m_mode == CalibrateLeakyPixel) {
        DetectLeakyPixels<Pixel>(image, log);
    } else {
        DetectColdPixelsBayer<Pixel>(image);
    }
}

// Goes through the image line by line from the top left, so when the list fills up, the defects
// further down are the ones left out. The limit is compared with raw counts at every bit depth:
// with a limit of 10, a value of 10 passes and 11 is listed.
template <class Pixel>
void CFltDefectivePixel::DetectLeakyPixels(const CImageLayout2D& image, LogMsgWriter* log) {
    // The origin's numbers tell the 8-bit scan from the 16-bit one.
    const int origin = sizeof(Pixel) == 1 ? 374 : 394;
    for (int y = 0; y < image.GetHeight(); ++y) {
        const Pixel* row = pixelRow<Pixel>(image, y);
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (row[x] <= m_leakyLimit) {
                continue;
            }
            if (log != nullptr) {
                // Logged before the position is added, so the number is the index a new entry will
                // get. A pixel that is already listed is logged again, though it is not added
                // again.
                log->writeDebug("%s(%d): Leaky pixel %d with a value of %d detected at (%d/%d)\n",
                                "ox::CFltDefectivePixel::DetectLeakyPixels", origin,
                                static_cast<int>(m_pDefects->positions.size()), static_cast<int>(row[x]), x, y);
            }
            AddDefect({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
            if (isFull()) {
                return;
            }
        }
    }
}

// Needs two passes, since a pixel can be judged only once the average of its colour class over the
// whole image is known.
template <class Pixel>
void CFltDefectivePixel::DetectColdPixelsBayer(const CImageLayout2D& image) {
    const int parity = image.GetAttributeOr(CImageLayout2D::baBayerMosaicParity, bmpUndefined);
    // 64 bits, because little more than 65,537 pixels at the 16-bit maximum already overflow a
    // 32-bit sum.
    std::array<std::uint64_t, kClassCount> sums{};
    std::array<std::uint64_t, kClassCount> counts{};
    for (int y = 0; y < image.GetHeight(); ++y) {
        const Pixel* row = pixelRow<Pixel>(image, y);
        for (int x = 0; x < image.GetWidth(); ++x) {
            const std::size_t colour = coldClassOf(parity, x, y);
            sums[colour] += row[x];
            ++counts[colour];
        }
    }
    std::array<std::uint32_t, kClassCount> thresholds{};
    // Clamped so that the subtraction cannot go negative and wrap. At a deviation of 100 the share
    // is 0, every threshold is 0 and no pixel counts as cold.
    const auto share = static_cast<std::uint32_t>(100 - std::clamp(m_coldDeviation, 0, 100));
    for (std::size_t i = 0; i < kClassCount; ++i) {
        const auto average = static_cast<std::uint32_t>(counts[i] == 0 ? 0 : sums[i] / counts[i]);
        // With an average of 200 and a deviation of 15 the threshold is 200 x 85 / 100 = 170, so
        // 169 is cold and 170 is not. A class without pixels gets 0, which no value falls below.
        thresholds[i] = average * share / 100;
    }
    for (int y = 0; y < image.GetHeight(); ++y) {
        const Pixel* row = pixelRow<Pixel>(image, y);
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (row[x] < thresholds[coldClassOf(parity, x, y)]) {
                AddDefect({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
                if (isFull()) {
                    return;
                }
            }
        }
    }
}

// Works in place and in list order: a neighbour that is itself listed supplies its replaced value
// if it came earlier, and its captured value otherwise.
template <class Pixel>
void CFltDefectivePixel::ReplaceAverage3x1(CImageLayout2D& image, int distance) const {
    const auto width = static_cast<std::uint32_t>(image.GetWidth());
    const auto height = static_cast<std::uint32_t>(image.GetHeight());
    const auto d = static_cast<std::uint32_t>(distance);
    for (const DefectPosition& position : m_pDefects->positions) {
        // The list may come from a stored record or from an image of another size, so positions
        // outside this image are passed over.
        if (position.x >= width || position.y >= height) {
            continue;
        }
        Pixel* row = pixelRow<Pixel>(image, static_cast<int>(position.y));
        // Coordinates are unsigned, so the test compares before subtracting. In a mosaic 640 wide,
        // x = 1 has only the neighbour at 3, and x = 638 only the one at 636. Where both are
        // missing, in a very narrow image, the pixel stays as it is.
        const bool hasLeft = position.x >= d;
        const bool hasRight = position.x + d < width;
        if (hasLeft && hasRight) {
            row[position.x] = static_cast<Pixel>((unsigned{row[position.x - d]} + row[position.x + d]) / 2);
        } else if (hasRight) {
            row[position.x] = row[position.x + d];
        } else if (hasLeft) {
            row[position.x] = row[position.x - d];
        }
    }
}

template <class Pixel>
void CFltDefectivePixel::ReplaceMedian3x3(CImageLayout2D& image, int distance) const {
    // Signed 64-bit values let a neighbour's coordinate go below zero, where the bounds test below
    // can catch it.
    const std::int64_t width = image.GetWidth();
    const std::int64_t height = image.GetHeight();
    std::vector<unsigned> values;
    for (const DefectPosition& position : m_pDefects->positions) {
        if (position.x >= width || position.y >= height) {
            continue;
        }
        values.clear();
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                const std::int64_t x = std::int64_t{position.x} + std::int64_t{i} * distance;
                const std::int64_t y = std::int64_t{position.y} + std::int64_t{j} * distance;
                // The defective pixel itself must not influence its replacement. Leaving out
                // neighbours beyond the border gives 8 values inside the image, 5 at an edge and 3
                // in a corner.
                if ((i == 0 && j == 0) || x < 0 || y < 0 || x >= width || y >= height) {
                    continue;
                }
                values.push_back(pixelRow<Pixel>(image, static_cast<int>(y))[x]);
            }
        }
        // Happens when the image is too small to hold any neighbour at this distance; the pixel
        // then keeps its value.
        if (values.empty()) {
            continue;
        }
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        // An even count takes the mean of the two middle values: for 5, 6, 7, 8, 10, 11, 12, 200
        // that is (8 + 10) / 2 = 9, so one bright outlier has no effect.
        const unsigned median = n % 2 == 1 ? values[(n - 1) / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        pixelRow<Pixel>(image, static_cast<int>(position.y))[position.x] = static_cast<Pixel>(median);
    }
}

}  // namespace ox
