#include "imageproc/stages/Stages.h"

#include "imageproc/stages/BayerConversionFunc.h"
#include "imageproc/stages/ColorTwistFunc.h"
#include "imageproc/stages/DefectivePixelsFunc.h"
#include "imageproc/stages/ImageFormatConvertFunc.h"
#include "imageproc/stages/ImageProcFuncChannelSplit.h"
#include "imageproc/stages/ImageProcFuncGainOffsetKnee.h"
#include "imageproc/stages/ImageProcFuncLUT.h"
#include "imageproc/stages/ImageProcFuncMirror.h"
#include "imageproc/stages/ImageProcFuncWatermark.h"
#include "imageproc/stages/ImageProcGammaFunc.h"
#include "imageproc/stages/ImageRotateFunc.h"
#include "imageproc/stages/PixelCorrectionFunc.h"
#include "imageproc/stages/SoftScalerFunc.h"

namespace ox {

std::unique_ptr<CFuncObj> createStage(StageId id, CDriver* driver) {
    switch (id) {
        case StageId::DefectivePixels:
            return std::make_unique<CDefectivePixelsFunc>(driver);
        case StageId::DarkCurrent:
            return std::make_unique<CDarkCurrentFunc>(driver, "DarkCurrentFilter",
                                                      DeviceSpecificDataEntry::DarkCurrentFilterParameter,
                                                      ImageProcessingEntry::DarkCurrentFilter, true);
        case StageId::FlatField:
            return std::make_unique<CFlatFieldFunc>(driver, "FlatFieldFilter",
                                                    DeviceSpecificDataEntry::FlatFieldFilterParameter,
                                                    ImageProcessingEntry::FlatFieldFilter, true);
        case StageId::GainOffsetKnee:
            return std::make_unique<CImageProcFuncGainOffsetKnee>(driver);
        case StageId::BayerConversion:
            return std::make_unique<CBayerConversionFunc>(driver);
        case StageId::Mirror:
            return std::make_unique<CImageProcFuncMirror>(driver);
        case StageId::SoftScaler:
            return std::make_unique<CSoftScalerFunc>(driver);
        case StageId::ChannelSplit:
            return std::make_unique<CImageProcFuncChannelSplit>(driver);
        case StageId::Watermark:
            return std::make_unique<CImageProcFuncWatermark>(driver);
        case StageId::Rotation:
            return std::make_unique<CImageRotateFunc>(driver);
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
