/*
 * Keeps a temperature entry in line with what the connected sensor can do, and turns the sensor's
 * RAM test result into a pass flag and a text. Create adds or removes the entry, and the read
 * handler refreshes its value while it exists. Both services fetch the sensor from the host on
 * each call and accept that there is none. Property errors in the handler and in the diagnostics
 * are logged here and do not reach the caller as exceptions.
 */
#include "camera/peripherals/DeviceTemperature.h"

#include "cam_drv_ox/CameraEntries.h"
#include "cam_drv_ox/Sensor.h"
#include "camera/CameraInfoList.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"

namespace ox {
namespace {

// What CSensorFPGA's RAM test reports besides an error count.
enum RamTestFailure : int { kTestFileMissing = -1, kTestNotReady = -2, kNoRam = -3 };
constexpr int kMostErrors = 255;

template <class... Args>
void logError(LogMsgWriter* log, const char* format, Args... arguments) {
    if (log != nullptr) {
        log->writeError(format, arguments...);
    }
}

}  // namespace

// Can be repeated: an entry that is already there stays as it is, with its first callback. Having
// no sensor counts as having no temperature sensor, so the entry is then removed. Only the address
// of `callback` is kept, so the handle must live until the entry is gone.
void DeviceTemperature::Create(CCompAccess cameraInfo, const CCallbackHandle& callback) {
    CSensor* const sensor = m_host.GetSensor();
    const bool capable =
        sensor != nullptr && (sensor->get_info(SensorInfo::Capabilities) & SensorCaps::TemperatureSensor) != 0;
    if (capable) {
        if (exists()) {
            return;
        }
        m_caTemperature = ListBuilder(cameraInfo)
                              .addDouble(CameraInfoEntry::DeviceTemperature, "DeviceTemperature", CompFlag::ReadOnly)
                              .format("%.3f")
                              .value(0.0)
                              .doc(
                                  "Device temperature in degrees Celsius of the selected(if there are more than one) "
                                  "temperature sensor")
                              .callback(callback);
        m_callback = &callback;
    } else if (exists()) {
        // The callback is detached and the entry deleted while the handle still refers to it.
        // Resetting the handle afterwards makes exists() false, which lets a later call build the
        // entry again.
        m_caTemperature.compDetachCallback(*m_callback);
        m_caTemperature.compGetParam3().compDeleteEntry(m_caTemperature.compIndex());
        m_caTemperature = CCompAccess::invalid();
        m_callback = nullptr;
    }
}

// Writes the fresh value into the entry being read. Without a sensor or an entry it reports
// success and the last value stays; an Eox becomes the returned error code.
int DeviceTemperature::OnDeviceTemperatureRead() {
    try {
        CSensor* const sensor = m_host.GetSensor();
        if (sensor == nullptr || !exists()) {
            return Result::Ok;
        }
        m_caTemperature.propWriteF(sensor->get_temperature());
        return Result::Ok;
    } catch (const Eox& error) {
        logError(GetLogWriter(), "%s: ERROR!!! %s/%d\n", "ox::CKestrelFunc::OnDeviceTemperatureRead", error.what(),
                 error.getErrorCode());
        return error.getErrorCode();
    }
}

// Results from 0 to 255 are error counts, and only 0 passes: 0 gives {1, "0 errors detected!"} and
// 3 gives {0, "3 errors detected!"}. Outside that range -2 gives "Test not ready", and 256 falls
// through to "Unknown error: 256".
std::pair<int, std::string> DescribeMemoryTest(int result) {
    if (result >= 0 && result <= kMostErrors) {
        return {result == 0 ? 1 : 0, std::to_string(result) + " errors detected!"};
    }
    switch (result) {
        case kTestFileMissing:
            return {0, "FPGAFile not found"};
        case kTestNotReady:
            return {0, "Test not ready"};
        case kNoRam:
            return {0, "No RAM available!"};
        default:
            return {0, "Unknown error: " + std::to_string(result)};
    }
}

void SetDiagnosticsResult(PeripheralHost& host, CCompAccess info) {
    try {
        const CCompAccess diagnostics = info.child(kDiagnosticsInfoIndex);
        if (!diagnostics.compIsValid()) {
            // Caught by the handler below, so a missing list ends up as a log line.
            info.throwException(PropError::ComponentNotFound, "Diagnostics");
        }
        const CCompAccess passed = diagnostics.compFindByPath("MemTest");
        const CCompAccess text = diagnostics.compFindByPath("MemTestResult");
        CSensor* const sensor = host.GetSensor();
        // Without a sensor both entries keep their earlier values.
        if (sensor == nullptr) {
            return;
        }
        const auto [ok, description] = DescribeMemoryTest(sensor->get_info(SensorInfo::RamTestResult));
        passed.propWriteI(ok);
        text.propWriteS(description);
    } catch (const Eox& error) {
        logError(host.GetLogWriter(), "%s: ERROR!!! Failed (exception: %s(%d))\n",
                 "ox::CKestrelFunc::SetDiagnosticsResult", error.what(), error.getErrorCode());
    }
}

}  // namespace ox
