// The stage that turns the mosaic of a colour sensor into a colour image, a grey image or four colour planes, with
// white balance from light-source presets or user profiles, a one-shot white-balance calibration, and optional
// sharpening. Prepare runs on the application's thread, Execute on the device's or, for "Trial" requests, on the
// worker's; the converter and scratch images that all requests share are used under one lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltBayer.h"
#include "imageproc/filters/FltSharpen.h"
#include "imageproc/stages/BayerConversionRules.h"
#include "imageproc/stages/ImageProcFunc.h"

namespace ox {

// The stage's entries in the "ImageProcessing" list.
enum class BayerEntry : std::uint16_t {
    ColorProcessing = 7,
    BayerConversionMode = 8,
    WhiteBalance = 9,
    WhiteBalanceCalibration = 10,
    WhiteBalanceSettings1 = 11,  // to 14, the profiles of User1 to User4
    Filter = 15,
    Saturation = 16,
};

// Inside a white-balance profile.
enum class WhiteBalanceEntry : std::uint16_t {
    WBAoiMode = 0,
    WBAoi = 1,
    TotalGain = 2,
    Offset = 3,
    RedGain = 4,
    GreenGain = 5,
    BlueGain = 6,
    WBResult = 7,
};

// Values of "WBResult".
enum class WhiteBalanceResult : int { Unknown = 0, OK = 1, UnknownError = 2, ImageTooDark = 3, ImageTooBright = 4 };

class CBayerConversionFunc final : public CImageProcFunc {
public:
    CBayerConversionFunc(CDriver* driver, ColorProcessing defaultColorProcessing = ColorProcessing::Auto);
    ~CBayerConversionFunc() override;

    int Prepare(CProcHead* request) override;
    int Execute(CProcHead* request) override;
    int PrepareSettingLayout(CProcHead* request) override;
    void ReleaseResources() override;

    // The change handler of the stage's features, with the stage as its user value. Answers InvalidInput without
    // the changed component or without the stage.
    static std::intptr_t PropChangedStub(CompHandle self, CompHandle subject, const TaggedValue* userValues,
                                         std::size_t userCount, TaggedValue* parameters, std::size_t parameterCount);

private:
    struct CData : CFuncObjData {
        CData(CBayerConversionFunc& stage);
        ~CData() override;

        ConversionKind m_conversionKind = ConversionKind::Colour;
        CFltBayer m_bayer;
        CFltSharpen m_sharpen;
        CCompAccess m_caWhiteBalanceSettings = CCompAccess::invalid();  // "WBAoiMode" of the last profile used
        std::uint32_t m_lastChangeCount = 0xFFFFFFFF;                   // of the "ImageProcessing" list last read

        USAGE_NAMED(CData, "CBayerConversionFunc_CData")
    };

    std::unique_ptr<CFuncObjData> CreateData() override;

    void ApplyWhiteBalanceSettings(CData& data, const CProcHead* request);
    void WriteBackCalibrationResult(CData& data);
    bool IsBayerSetting(CCompAccess settingEntry) const;

    void PropertyChanged(CCompAccess changed) const;

    void createProperties(ColorProcessing defaultColorProcessing);
    CCompAccess createProfileTemplate() const;

    CCompAccess m_caWhiteBalanceParameter = CCompAccess::invalid();
    std::atomic<bool> m_boCalibrationInProgress = false;
    BayerConverterHandle m_converter;
    CImageLayout2D m_sharpenPlanes{ibpfYUV444Planar};
    CImageLayout2D m_sharpenRGB{ibpfRGBx888Packed};
    CImageLayout2D m_unpackedImage{ibpfMono12};
    // The converter and the three images serve one run at a time.
    std::mutex m_executeLock;

    USAGE(CBayerConversionFunc)
};

}  // namespace ox
