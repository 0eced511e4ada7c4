// The colour-twist stage: an input-correction matrix (the user's or the camera model's), a free 3 x 4 twist matrix
// and an output-correction matrix (the user's or a conversion from CIE XYZ), applied one after the other. Whenever one
// of them changes, the change handler multiplies the enabled ones into the setting's resulting matrix; Prepare loads
// that into the request's filter. The handler runs on the thread that changes a property, Prepare on the
// application's and Execute on the device's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltColorTwist.h"
#include "imageproc/stages/ImageProcFunc.h"

namespace ox {

// Inside "ColorTwist".
enum class ColorTwistEntry : std::uint16_t {
    InputCorrectionMatrixEnable = 0,
    InputCorrectionMatrixMode = 1,
    InputCorrectionMatrixRow0 = 2,  // to 4
    Enable = 5,
    Row0 = 6,  // to 8
    OutputCorrectionMatrixEnable = 9,
    OutputCorrectionMatrixMode = 10,
    OutputCorrectionMatrixRow0 = 11,  // to 13
    ResultingMatrixRow0 = 14,         // to 16
};

// Values of "ColorTwistInputCorrectionMatrixMode" besides the camera models.
enum class InputCorrectionMode : int { User = 0x11000, DeviceSpecific = 0x12000 };
// Values of "ColorTwistOutputCorrectionMatrixMode".
enum class OutputCorrectionMode : int {
    User = 0,
    XYZToAdobeRGB_D50 = 1,
    XYZTosRGB_D50 = 2,
    XYZToWideGamutRGB_D50 = 3,
    XYZToAdobeRGB_D65 = 4,
    XYZTosRGB_D65 = 5,
};

// Rows and columns red, green, blue.
using ColourMatrix = std::array<std::array<double, 3>, 3>;

// The correction matrix of a camera model, if there is one.
std::optional<ColourMatrix> deviceColourCorrection(int modelCode);

class CColorTwistFunc final : public FilterStage<CFltColorTwist> {
public:
    explicit CColorTwistFunc(CDriver* driver);

    int Prepare(CProcHead* request) override;

private:
    struct CData : FilterData {
        USAGE_NAMED(CData, "CColorTwistFunc_CData")
    };

    std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CData>(); }

    int ColorTwistFeatureChanged(CCompAccess changed);
    void updateResultingMatrix(CCompAccess changed);

    USAGE(CColorTwistFunc)
};

}  // namespace ox
