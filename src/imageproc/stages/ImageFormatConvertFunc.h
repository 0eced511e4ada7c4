// The last processing stage: it converts the image into the pixel format that the setting's
// "ImageDestination/PixelFormat" asks for, and records how long the processing took. Prepare runs on the
// application's thread, Execute on the device's or the worker's.
#pragma once

#include "foundation/UsageInfo.h"
#include "imageproc/convert/FltFormatConvert.h"
#include "imageproc/stages/ImageProcFunc.h"

namespace ox {

// Values of "PixelFormat"; CFuncObj::ToBufferFormat turns them into buffer formats.
enum class DestinationFormat : int {
    Auto = 0,
    Raw = 1,
    Mono8 = 2,
    RGBx888Packed = 3,
    YUV422Packed = 4,
    RGBx888Planar = 5,
    Mono10 = 6,
    Mono12 = 7,
    Mono14 = 8,
    Mono16 = 9,
    RGB888Packed = 10,
    YUV422Planar = 13,
    RGB101010Packed = 14,
    RGB121212Packed = 15,
    RGB141414Packed = 16,
    RGB161616Packed = 17,
    YUV422_UYVYPacked = 18,
    Mono12Packed_V2 = 19,
    YUV422_10Packed = 20,
    YUV422_UYVY_10Packed = 21,
    BGR888Packed = 22,
    BGR101010Packed_V2 = 23,
    YUV444_UYVPacked = 24,
    YUV444_UYV_10Packed = 25,
    YUV444Packed = 26,
    YUV444_10Packed = 27,
    Mono12Packed_V1 = 28,
};

class CImageFormatConvertFunc final : public FilterStage<CFltFormatConvert> {
public:
    explicit CImageFormatConvertFunc(CDriver* driver);

    int Prepare(CProcHead* request) override;
    int Execute(CProcHead* request) override;
    int PrepareSettingLayout(CProcHead* request) override;

private:
    struct CData : FilterData {
        USAGE_NAMED(CData, "CImageFormatConvertFunc_CData")
    };

    std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CData>(); }

    USAGE(CImageFormatConvertFunc)
};

}  // namespace ox
