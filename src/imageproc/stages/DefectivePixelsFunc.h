// The first stage of the chain: it keeps the list of the sensor's defective pixels, detects leaky or cold pixels in
// one image on request, replaces the listed pixels in every image, stores the list in the device's data and
// restores it from there. As the first stage it also starts the time measurement of the processing. Prepare, the
// reload and the change handler run on the application's thread, Execute on the thread that delivers the image;
// the list is used under its lock.
#pragma once

#include <cstdint>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltDefectivePixel.h"
#include "imageproc/stages/ImageProcFunc.h"

namespace ox {

enum class DefectivePixelsEntry : std::uint16_t {
    Mode = 0,
    LeakyPixelDeviation_ADCLimit = 1,
    ColdPixelDeviation_pc = 2,
    DefectivePixelsFound = 3,
};

class CDefectivePixelsFunc final : public CImageProcFunc {
public:
    explicit CDefectivePixelsFunc(CDriver* driver);
    ~CDefectivePixelsFunc() override;

    int Prepare(CProcHead* request) override;
    int Execute(CProcHead* request) override;
    // Restores the defect list from the device's data; without a stored list it stays as it is.
    void ReloadData() override;

    // Runs after "Mode" has changed, with the stage as its user value: "Reset Calibration Data" empties the list
    // at once. Answers the changed component, or kHandlerRefused without it or without the stage.
    static constexpr std::intptr_t kHandlerRefused = -1;
    static std::intptr_t DefectivePixelsPropHandler(CompHandle self, CompHandle subject, const TaggedValue* userValues,
                                                    std::size_t userCount, TaggedValue* parameters,
                                                    std::size_t parameterCount);

private:
    struct CData : CFuncObjData {
        explicit CData(SharedDefectList* list) : filter(list) {}

        CFltDefectivePixel filter;

        USAGE_NAMED(CData, "CDefectivePixelsFunc_CData")
    };

    std::unique_ptr<CFuncObjData> CreateData() override;
    void ResetCalibrationData(CCompAccess changed);
    void PublishDefectCount();

    CCompAccess m_caList = CCompAccess::invalid();
    CCompAccess m_caFound = CCompAccess::invalid();  // of the template: the count is shown there
    SharedDefectList m_defects;

    USAGE(CDefectivePixelsFunc)
};

}  // namespace ox
