#include "imageproc/stages/Stages.h"

#include "imageproc/stages/BayerConversionFunc.h"
#include "imageproc/stages/ColorTwistFunc.h"
#include "imageproc/stages/ImageFormatConvertFunc.h"
#include "imageproc/stages/ImageProcFuncLUT.h"
#include "imageproc/stages/ImageProcGammaFunc.h"

namespace ox {

std::unique_ptr<CFuncObj> createStage(StageId id, CDriver* driver) {
    switch (id) {
        case StageId::BayerConversion:
            return std::make_unique<CBayerConversionFunc>(driver);
        case StageId::FormatConvert:
            return std::make_unique<CImageFormatConvertFunc>(driver);
        case StageId::ColorTwist:
            return std::make_unique<CColorTwistFunc>(driver);
        case StageId::Gamma:
            return std::make_unique<CImageProcGammaFunc>(driver);
        case StageId::LUT:
            return std::make_unique<CImageProcFuncLUT>(driver);
        default:
            return nullptr;
    }
}

}  // namespace ox
