// The dark-current and flat-field stages: one template over the filter and the types of a stored sample and of a
// correction value. A stage calibrates its correction image over a number of consecutive images, stores it in the
// device's data and reads it back when the device opens or settings are loaded. Prepare and the reload run on the
// application's thread, Execute on the thread that delivers the image; the correction image is used under its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "imageproc/filters/FltDarkCurrent.h"
#include "imageproc/filters/FltFlatField.h"
#include "imageproc/stages/ImageProcFunc.h"

namespace ox {

// Inside the list of each of the two stages.
enum class PixelCorrectionEntry : std::uint16_t { Mode = 0, CalibrationImageCount = 1 };
// Values of its "Mode".
enum class PixelCorrectionMode : int { Off = 0, On = 1, Calibrate = 2, TransmitCorrectionData = 3 };

template <class Filter, class StoredSample, class Value>
class CPixelCorrectionFunc final : public CImageProcFunc {
public:
    static constexpr int kDefaultCalibrationImageCount = 5;
    static constexpr int kMaxCalibrationImageCount = 255;

    CPixelCorrectionFunc(CDriver* driver, const char* listName, DeviceSpecificDataEntry dataEntry,
                         ImageProcessingEntry listEntry, bool withTransmit);
    ~CPixelCorrectionFunc() override;

    int Prepare(CProcHead* request) override;
    int Execute(CProcHead* request) override;
    void ReleaseResources() override;
    // Restores the correction image from the device's data. A damaged record leaves it as it was.
    void ReloadData() override;

private:
    struct CData : CFuncObjData {
        explicit CData(SharedCorrectionImage* correction) : filter(correction) {}

        Filter filter;
        bool finishesCalibration = false;  // the request carries the last image of a calibration
    };

    std::unique_ptr<CFuncObjData> CreateData() override;

    // Answers the filter mode for the next image of a calibration, and whether that image is its last.
    std::pair<int, bool> NextCalibrationStep(CCompAccess settings);
    struct StoredImageHead {
        std::uint32_t width, height, attributeCount;
    };
    // The head of a record that holds all its samples; none for a damaged one.
    static std::optional<StoredImageHead> CheckStoredImage(const std::uint8_t* payload, std::uint64_t size);
    void LoadStoredImage(const std::uint8_t* payload, const StoredImageHead& head);
    void LoadHeaderlessSamples(const std::uint8_t* payload, std::uint64_t size);
    void CopySamples(const std::uint8_t* samples, std::uint64_t count);

    DeviceSpecificDataEntry m_dataEntry;
    ImageProcessingEntry m_listEntry;
    SharedCorrectionImage m_correction;
    std::mutex m_calibrationLock;  // the countdown, for requests prepared on several threads
    int m_calibrationCountdown = -1;
    std::atomic<int> m_calibrationImageCount = -1;  // read where the last image is finished
};

using CDarkCurrentFunc = CPixelCorrectionFunc<CFltDarkCurrent, std::int16_t, std::int32_t>;
using CFlatFieldFunc = CPixelCorrectionFunc<CFltFlatField, std::uint16_t, std::uint32_t>;

}  // namespace ox
