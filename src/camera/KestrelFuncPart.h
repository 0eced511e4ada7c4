// A piece of the camera function with lists of its own, such as its peripherals: digital I/O, HRTC, external
// I2C, motor focus and temperature. The driver class is handed the factories of the pieces it is to have; the
// camera function creates them after its own lists and calls them at the moments below.
//
// Except where stated, the hooks run on the driver's worker thread, one at a time, in the order of the factories.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "foundation/CompAccess.h"

namespace ox {

class CKestrelFunc;
class CSensor;
struct MethodCall;

class CKestrelFuncPart {
public:
    explicit CKestrelFuncPart(CKestrelFunc& camera) : m_camera(camera) {}
    virtual ~CKestrelFuncPart() = default;
    CKestrelFuncPart(const CKestrelFuncPart&) = delete;
    CKestrelFuncPart& operator=(const CKestrelFuncPart&) = delete;

    // While the camera function is constructed, on the thread that constructs the driver.
    virtual void CreateLists() {}
    // Once the driver's lists exist: `digitalIO` is the driver's "Digital I/O" list.
    virtual void CreateIOLists(CCompAccess /*digitalIO*/) {}
    // At every arrival, once the sensor has been initialised and before it is brought to its start state. The
    // sensor's connection is open; what was programmed before a replug or power cycle is lost and must be sent
    // again.
    virtual void OnArrival(CSensor& /*sensor*/) {}
    // When the camera has gone; the sensor object stays.
    virtual void OnRemoval() {}
    // When the driver closes the camera, and before the part is destroyed.
    virtual void OnClose() {}
    // When the I/O state is to be applied to the camera again.
    virtual void OnRefreshIO() {}
    // After the system settings have been applied.
    virtual void OnSystemSettings() {}
    // On the thread that reads a property with the callback attached. Non-zero ends the dispatch.
    virtual int OnDeviceTemperatureRead() { return 0; }
    virtual int OnDigitalInputsRead(CCompAccess /*property*/) { return 0; }
    // The service tool's text command, behind "!DebugCmdWrite@i", whose list holds "!DebugCmd" and
    // "!DebugCmdReply": the part that runs it returns anything but kNotHandled.
    static constexpr int kNotHandled = -2127;
    virtual int OnDebugCmdWrite(const MethodCall& /*call*/) { return kNotHandled; }

protected:
    CKestrelFunc& m_camera;
};

using KestrelFuncPartFactory = std::function<std::unique_ptr<CKestrelFuncPart>(CKestrelFunc&)>;
using KestrelFuncParts = std::vector<KestrelFuncPartFactory>;

}  // namespace ox
