#include "imageproc/stages/Stages.h"

#include "imageproc/stages/BayerConversionFunc.h"
#include "imageproc/stages/ImageFormatConvertFunc.h"
#include "imageproc/stages/ImageProcFuncMirror.h"
#include "imageproc/stages/ImageRotateFunc.h"
#include "imageproc/stages/SoftScalerFunc.h"

namespace ox {

std::unique_ptr<CFuncObj> createStage(StageId id, CDriver* driver) {
    switch (id) {
        case StageId::BayerConversion:
            return std::make_unique<CBayerConversionFunc>(driver);
        case StageId::Mirror:
            return std::make_unique<CImageProcFuncMirror>(driver);
        case StageId::SoftScaler:
            return std::make_unique<CSoftScalerFunc>(driver);
        case StageId::Rotation:
            return std::make_unique<CImageRotateFunc>(driver);
        case StageId::FormatConvert:
            return std::make_unique<CImageFormatConvertFunc>(driver);
        default:
            return nullptr;
    }
}

}  // namespace ox
