// Finds and hides defective pixels of one-channel images of 8 or 16 bits, mosaics included. Calibrating, it scans
// one image for leaky pixels (brighter than a limit, in a dark image) or cold ones (darker than a share of the
// average of their colour, in a bright image), adds them to the stage's defect list and stores the list in the
// device's data; replacing, it overwrites each listed pixel from its neighbours of the same colour. It runs on the
// thread that delivers the image; the list is shared by the filters of all settings and used under its lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/BitAlign.h"
#include "imageproc/filters/DefectList.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

class LogMsgWriter;

struct SharedDefectList {
    DefectList positions;
    std::mutex lock;
};

class CFltDefectivePixel final : public CFltBase {
public:
    enum Mode : int {
        Off = 0,
        Replace3x1Average = 1,
        Replace3x3Median = 2,
        ResetCalibrationData = 3,  // carried out by the stage
        CalibrateLeakyPixel = 4,
        CalibrateColdPixel = 5,
    };

    // Calibration adds no position beyond this many.
    static constexpr std::size_t kMaxDefects = 1000;
    static constexpr int kDefaultColdDeviation = 15;

    explicit CFltDefectivePixel(SharedDefectList* list);

    bool HasWork() const override { return false; }

    void SetMode(int mode) {
        m_mode = mode;
        SetEnabled(mode != Off);
    }
    int GetMode() const { return m_mode; }
    void SetLeakyLimit(std::uint8_t limit) { m_leakyLimit = limit; }
    void SetColdDeviation(int percent) { m_coldDeviation = percent; }

    // Replaces the list from a stored record. A missing or short record changes nothing, and so, after an error
    // line, does one whose words hold fewer values than it counts. Takes the lock.
    void LoadDefectList(const std::uint8_t* record, std::size_t size, LogMsgWriter* log);
    // Appends the position unless the list holds it. Lock held.
    void AddDefect(DefectPosition position);

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;

    template <class Pixel>
    void DetectDefects(const CImageLayout2D& image, LogMsgWriter* log);
    template <class Pixel>
    void DetectLeakyPixels(const CImageLayout2D& image, LogMsgWriter* log);
    template <class Pixel>
    void DetectColdPixelsBayer(const CImageLayout2D& image);
    template <class Pixel>
    void ReplaceAverage3x1(CImageLayout2D& image, int distance) const;
    template <class Pixel>
    void ReplaceMedian3x3(CImageLayout2D& image, int distance) const;

    bool isFull() const { return m_pDefects->positions.size() >= kMaxDefects; }

    CBitAlign m_bitAlign;
    int m_mode = Off;
    std::uint8_t m_leakyLimit = 0;
    int m_coldDeviation = kDefaultColdDeviation;
    SharedDefectList* m_pDefects;

    USAGE(CFltDefectivePixel)
};

}  // namespace ox
