#include "imageproc/stages/Stages.h"

#include "imageproc/stages/BayerConversionFunc.h"
#include "imageproc/stages/ImageFormatConvertFunc.h"
#include "imageproc/stages/ImageProcFuncMirror.h"

namespace ox {

std::unique_ptr<CFuncObj> createStage(StageId id, CDriver* driver) {
    switch (id) {
        case StageId::BayerConversion:
            return std::make_unique<CBayerConversionFunc>(driver);
        case StageId::Mirror:
            return std::make_unique<CImageProcFuncMirror>(driver);
        case StageId::FormatConvert:
            return std::make_unique<CImageFormatConvertFunc>(driver);
        default:
            return nullptr;
    }
}

}  // namespace ox
