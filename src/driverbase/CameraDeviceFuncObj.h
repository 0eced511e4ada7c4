// The device function object of a camera: to that of every device it adds the automatic gain and
// exposure control with its "AutoControlParameters" list, and the "HDRControl" list of sensors with a
// high dynamic range mode. The camera's own function object derives from it and calls the builders.
//
// The builders run while the driver is built or, for HDR and the limits, when the device arrives on the
// worker thread. ReadAutoControlSettings runs in Prepare on the application's thread. The control step
// runs on the acquisition thread, and the change handler on whichever thread changed a selector; the
// state they share is guarded by a lock of this object.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "cam_drv_ox/HDRParameters.h"
#include "driverbase/AutoGain.h"
#include "driverbase/DeviceFuncObj.h"
#include "foundation/UsageInfo.h"

namespace ox {

// Positions inside "AutoControlParameters".
enum class AutoControlEntry : std::uint16_t {
    AoiMode = 0,
    Aoi = 1,
    DesiredAverageGreyValue = 2,
    ControllerSpeed = 3,
    ControllerDelay_Images = 4,
    ControllerParameter = 5,
    GainLowerLimit_dB = 6,
    GainUpperLimit_dB = 7,
    ExposeLowerLimit_us = 8,
    ExposeUpperLimit_us = 9,
};
enum class ControllerParameterEntry : std::uint16_t { ControllerGain = 0, IntegralTime_ms = 1, DerivativeTime_ms = 2 };

// Positions inside "HDRControl", and inside each knee point's list.
enum class HDRControlEntry : std::uint16_t { HDREnable = 0, HDRMode = 1, HDRKneePointCount = 2, HDRKneePoints = 3 };
enum class HDRKneePointEntry : std::uint16_t { HDRExposure_ppm = 0, HDRControlVoltage_mV = 1 };

// Values of the selectors.
enum class AutoControlMode : int { Standard = 0 };
enum class AoiMode : int { Centered = 0, Full = 1, User = 2 };
enum class ControllerSpeed : int { Slow = 0, Medium = 1, Fast = 2, User = 3 };
inline constexpr int kHDRModeUser = static_cast<int>(HDRParameters::kUserMode);
inline constexpr int kHDROptionUserMode = 0x1;  // an option of RegisterHDRFeatures

struct PidParameters {
    double controllerGain = 0.5;
    double integralTime_ms = 850.0;
    double derivativeTime_ms = 0.0;
};

// What a request's setting says about the automatic control.
struct AutoControlData {
    double desiredGreyValue = -1.0;  // at the bit depth of the transfer format
    std::uint32_t aoiMode = 0;
    AutoControlAoi userAoi;
    PidParameters controller;
    std::uint32_t controllerDelay_Images = 0;
    int controllerSpeed = -1;
};

class CCameraDeviceFuncObj : public CDeviceFuncObj {
public:
    class CCameraDeviceData : public CDeviceFuncData {
    public:
        int m_autoControlMode = -1;
        int m_autoGainControl = -1;
        int m_autoExposeControl = -1;
        AutoControlData m_autoControl;
    };

    explicit CCameraDeviceFuncObj(CDriver* driver);
    ~CCameraDeviceFuncObj() override;

    // The list in the setting template that receives the features. The camera sets it before it calls
    // the builders; it has to be an entry of the setting template itself.
    void SetCameraList(CCompAccess cameraList) { m_caCameraList = cameraList; }
    CCompAccess GetCameraList() const { return m_caCameraList; }

    // Creates "AutoControlParameters" and the three selectors at these positions of the camera list.
    // `aoiTemplate` is copied as its "Aoi".
    void CreateAutoControlParameters(EntryIndex listIndex, EntryIndex modeIndex, EntryIndex gainIndex,
                                     EntryIndex exposeIndex, CCompAccess aoiTemplate);
    // Fits the four limits to the ranges of the sensor's gain (a double in dB) and exposure (an integer
    // in microseconds).
    void InitAutoControlDefaults(CCompAccess gainProperty, CCompAccess exposeProperty);
    // Makes `method` the change handler of the five selectors. The method is the camera's; it calls
    // OnAutoControlParameterChanged.
    void LinkAutoControlHandler(CCompAccess method);
    // `cameraList` is the camera list of the setting whose selector changed, the list itself.
    // Writes back the gain or exposure that the control last chose when it is switched off, takes the
    // property's when it is switched on, and answers which of the two is automatic.
    void OnAutoControlParameterChanged(CCompAccess cameraList, CCompAccess gainProperty, bool& gainAutomatic,
                                       CCompAccess exposeProperty, bool& exposeAutomatic);
    // Copies the request's auto-control settings into its data object. Answers 0.
    int ReadAutoControlSettings(CProcHead* request, TImageBufferPixelFormat transferFormat);
    // Null for a number below CProcHead::invalidID.
    CCameraDeviceData* GetCameraData(int requestNr);

    // What the control has chosen, to be applied to the next captures while it is on.
    double GetGain_dB() const;
    int GetExpose_us() const;

    // What one step of the control works with: the camera list of the request's setting, the request's
    // data object and its image.
    struct AutoControlInput {
        CCompAccess cameraList;
        const CCameraDeviceData* data = nullptr;
        CImageLayout2D* image = nullptr;
    };

    // After every capture, on the acquisition thread. `capturesInFlight` is the number of captures the
    // camera keeps under way: the control waits for the images that were started before its change.
    void ApplyAutoControl(CProcHead* request, std::uint32_t capturesInFlight);
    void ApplyAutoControl(const AutoControlInput& input, std::uint32_t capturesInFlight);

    // Creates "HDRControl" at that position of the camera list, with the modes "Fixed0" and so on and,
    // with kHDROptionUserMode, "User", whose knee points the application sets.
    void RegisterHDRFeatures(EntryIndex index, int kneePointCount, int fixedModeCount, int options);
    // The change handler of the HDR selectors; `feature` is one of the entries of "HDRControl".
    int OnHDRPropertyChanged(CCompAccess feature);

protected:
    // Hooks for the camera; they do nothing here.
    virtual void OnAutoControlPropertiesCreated(CCompAccess /*autoControlMode*/, CCompAccess /*autoGainControl*/,
                                                CCompAccess /*autoExposeControl*/) {}
    virtual void OnHDRPropertiesCreated(CCompAccess /*hdrControl*/) {}
    // Called in place of the standard handling when "AutoControlMode" is not "Standard".
    virtual void OnAutoControlModeChanged(CCompAccess /*cameraList*/, CCompAccess /*gainProperty*/,
                                          bool& /*gainAutomatic*/, CCompAccess /*exposeProperty*/,
                                          bool& /*exposeAutomatic*/) {}

    // The steps of ApplyAutoControl, with the lock held.
    double GetAutoControllerValue(const AutoControlInput& input);
    void AdjustExpose(const AutoControlInput& input);
    void AdjustGain(const AutoControlInput& input);

private:
    // The camera list of the request's setting.
    CCompAccess cameraListOf(const CProcHead* request) const;
    void updateAutoControlVisibility(CCompAccess cameraList, bool gainOn, bool exposeOn) const;

    CCompAccess m_caCameraList = CCompAccess::invalid();
    CCompAccess m_caAutoControlMode = CCompAccess::invalid();
    CCompAccess m_caAutoGainControl = CCompAccess::invalid();
    CCompAccess m_caAutoExposeControl = CCompAccess::invalid();
    CCompAccess m_caAoiMode = CCompAccess::invalid();
    CCompAccess m_caControllerSpeed = CCompAccess::invalid();
    std::uint16_t m_autoControlListIndex = 0;
    std::uint16_t m_autoControlModeIndex = 0;
    std::uint16_t m_autoGainControlIndex = 0;
    std::uint16_t m_autoExposeControlIndex = 0;

    // Over everything below. The change handler may write a property whose handlers come back here.
    mutable std::recursive_mutex m_controlLock;
    std::unique_ptr<CAutoGain> m_autoControl;
    double m_correctionFactor = 1.0;
    int m_lastGainControl = 0;
    double m_gain_dB = 1.0;
    int m_lastExposeControl = 0;
    int m_expose_us = 20000;

    USAGE(CCameraDeviceFuncObj)
};

}  // namespace ox
