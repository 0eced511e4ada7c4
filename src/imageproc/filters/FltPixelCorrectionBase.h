// What flat-field and dark-current correction share: a series of calibration images is summed into a correction
// image, averaged, turned into one correction value per pixel by the derived filter, stored in the device's data and
// from then on applied to every image. The correction image belongs to the stage and serves the filters of all its
// settings; whoever reads or changes it holds its lock. A filter runs on the thread that delivers the image, and
// RestoreCorrectionImage on the same thread after the last calibration image.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "driverbase/BufferOptions.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

class LogMsgWriter;
class ParameterAccessFilter;

// The stage's correction image: 32-bit values, sums while a calibration runs, correction values after it. Its
// attributes baOffsetX and baOffsetY give the position of the calibrated area.
struct SharedCorrectionImage {
    // The values live on from one calibration image to the next, so unlocking must not give their memory back.
    static constexpr BufferOptions kBufferOptions{.autoDelete = false, .lock = true};

    CImageLayout2D layout{ibpfMono32};
    std::mutex lock;
    // Calibration images summed since the first of the running calibration; 0 when none runs. Whatever replaces the
    // contents of the layout ends the calibration.
    std::uint32_t summedFrames = 0;
};

// The colour of the pixel (x, y) of a mosaic whose first pixel has `parity`.
enum class BayerPosition : std::uint32_t { GreenOfRed = 0, Red = 1, Blue = 2, GreenOfBlue = 3 };
inline BayerPosition bayerPositionOf(std::uint32_t parity, int x, int y) {
    return static_cast<BayerPosition>(parity ^ static_cast<std::uint32_t>(x & 1) ^
                                      (2U * static_cast<std::uint32_t>(y & 1)));
}
inline bool isBayerParity(int parity) {
    return parity >= bmpGreenRed && parity <= bmpGreenBlue;
}

inline void removeAllAttributes(CImageLayout2D& layout) {
    for (int key = CImageLayout2D::baBayerMosaicParity; key <= CImageLayout2D::baSingleLineCorrection; ++key) {
        layout.RemoveAttribute(static_cast<CImageLayout2D::TBufferAttribute>(key));
    }
}

class CFltPixelCorrectionBase : public CFltBase {
public:
    enum Mode : int {
        Off = 0,
        Apply = 1,
        AddFrame = 2,
        TransmitCorrectionData = 3,
        AddLastFrame = 4,
        ResetAndAddFrame = 5,
    };

    // The 16-bit samples behind the stored record's head.
    static constexpr std::size_t kStoredHeadSize = 272;
    static constexpr std::uint32_t kStoredAttributeSlots = 32;

    bool HasWork() const override { return false; }

    void SetMode(int mode) {
        m_mode = mode;
        SetEnabled(mode != Off);
    }
    int GetMode() const { return m_mode; }

    // After the last calibration image, which `image` describes: averages the sums of the calibration, computes the
    // correction values and stores them in the device's data.
    void RestoreCorrectionImage(CDriver* driver, const CImageLayout2D* image, std::uint32_t count);

    // Throws EImageProcessing unless the image lies inside the correction image. Lock held.
    void CheckROI(const CImageLayout2D* image);
    static int GetScanMode(const CImageLayout2D* image) {
        return image->GetAttributeOr(CImageLayout2D::baSingleLineCorrection, 0);
    }

protected:
    CFltPixelCorrectionBase(SharedCorrectionImage* correction, std::string name);

    // The calibration modes and the transmission; the derived filters handle Apply. Takes the lock.
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;

    // On the averaged correction image, lock held. `scale` is 2^bit depth of the calibration images.
    virtual void CalculateCorrectionImageBayer(LogMsgWriter* log, std::uint32_t parity, std::uint32_t scale) = 0;
    virtual void CalculateCorrectionImageGrey(LogMsgWriter* log, std::uint32_t scale) = 0;
    virtual void StoreCorrectionData(ParameterAccessFilter& access, const void* data, std::size_t size) = 0;
    // The stored 16-bit form of a correction value, limited to what 16 bits can hold.
    virtual std::uint16_t ToStoredSample(std::uint32_t value) const = 0;

    void SumCorrectionData(CImageLayout2D* image, CDriver* driver, bool reset);
    void AverageCorrectionLayout(LogMsgWriter* log, std::uint32_t count);
    void CopyCorrectionImage(CImageLayout2D* image);
    void PrepareCorrectionLayout(const CImageLayout2D* image, CDriver* driver);

    // Shared steps of the derived filters' Apply: the checks, and where image pixel (0, 0) meets its value.
    void CheckApplicable(const CImageLayout2D* image);
    std::uint8_t* CorrectionStart(const CImageLayout2D* image) const;

    CImageLayout2D& Correction() const { return m_pCorrection->layout; }
    std::mutex& CorrectionLock() const { return m_pCorrection->lock; }

    // Visits every value of the correction image with its position.
    template <class Visit>
    void ForEachCorrectionValue(Visit visit) const {
        const CImageLayout2D& correction = Correction();
        for (int y = 0; y < correction.GetHeight(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(correction.GetDataPtr() +
                                                         std::ptrdiff_t{y} * correction.GetLinePitch(0));
            for (int x = 0; x < correction.GetWidth(); ++x) {
                visit(row[x], x, y);
            }
        }
    }

    int m_mode = Off;

private:
    std::vector<std::uint8_t> BuildStoredRecord() const;

    SharedCorrectionImage* m_pCorrection;
};

}  // namespace ox
