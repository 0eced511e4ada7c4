// The "Camera" list inside a driver's "Info" list: what the opened camera is (written at its arrival and by the
// sensor driver), a hidden group of entries for reading and writing single sensor registers and sending debug
// commands, and the "Diagnostics" that the device feature file may bring.
//
// Built once, on the thread that constructs the camera function. The register methods run on the thread of the
// application that calls them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cam_drv_ox/CameraEntries.h"
#include "foundation/CompAccess.h"
#include "foundation/ObjectHandler.h"

namespace ox {

class CSensor;
class DeviceBase;
class LogMsgWriter;

// Where the feature file's diagnostics go in the driver's "Info" list.
constexpr std::uint16_t kDiagnosticsInfoIndex = 11;

// Bits of "SensorCaps".
namespace SensorCap {
enum : int {
    None = 0,
    Exposure = 1,
    ExposureAuto = 2,
    Gain = 4,
    GainAuto = 8,
    Offset = 16,
    OffsetAuto = 32,
    Binning = 64,
    Trigger = 128,
    Flash = 256,
    LineTrigger = 512,
    ShadingCorrection = 1024,
    OverlappedExposure = 2048,
    FrameDelay = 4096,
    LineDelay = 8192,
    AutoControlAOI = 16384,
    AutoControlSpeed = 32768,
    AutoControlDelay = 65536,
    TemperatureSensor = 131072,
};
}

class CameraInfoList {
public:
    struct Context {
        CCompAccess info;        // the driver's "Info" list
        CCompAccess deviceList;  // of the device object; may be invalid
        LogMsgWriter* log = nullptr;
        std::function<CSensor*()> sensor;  // null while there is none
        Handler debugCommand;              // behind "!DebugCmdWrite@i"
    };

    CameraInfoList() = default;
    CameraInfoList(const CameraInfoList&) = delete;
    CameraInfoList& operator=(const CameraInfoList&) = delete;

    // Builds the list as `name` in the driver's "Info" list and imports the feature file. Throws an Eox, after
    // logging it and deleting what it built.
    void create(const Context& context, const std::string& name);

    // The list's content, for the writers at arrival.
    CCompAccess content() const { return m_content; }
    CCompAccess entry(CameraInfoEntry index) const { return m_content[index]; }
    // Whether the feature file lets the sensor offer pixel clocks it does not recommend.
    bool unrecommendedPixelClocksAllowed() const { return m_unrecommendedClocks; }

    // Reads the register at "!SensorRegAddr" and the sensor's gain and exposure, while the camera is present.
    int OnSensorRegisterUpdate();
    // Writes "!SensorRegData" to the register at "!SensorRegAddr" (never to 0), then reads back.
    int OnSensorRegisterWrite();

    LogMsgWriter* GetLogWriter() const { return m_context.log; }

private:
    void build(const std::string& name);
    void importFeatureFile();
    bool isPresent() const;

    Context m_context;
    CCompAccess m_list = CCompAccess::invalid();
    CCompAccess m_content = CCompAccess::invalid();
    CCompAccess m_state = CCompAccess::invalid();
    CCompAccess m_sensorGain = CCompAccess::invalid();
    CCompAccess m_sensorExpose = CCompAccess::invalid();
    CCompAccess m_sensorRegs = CCompAccess::invalid();
    CCompAccess m_sensorRegAddr = CCompAccess::invalid();
    CCompAccess m_sensorRegData = CCompAccess::invalid();
    CCompAccess m_sensorRegDataReadback = CCompAccess::invalid();
    bool m_unrecommendedClocks = false;
};

}  // namespace ox
