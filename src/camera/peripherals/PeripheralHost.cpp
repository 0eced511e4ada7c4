#include "camera/peripherals/PeripheralHost.h"

#include "foundation/LogMsgWriter.h"

namespace ox {

int SensorAccessCheck(PeripheralHost& host) {
    static constexpr const char* kOrigin = "ox::CKestrelFunc::SensorAccessCheck";
    LogMsgWriter* const log = host.GetLogWriter();
    const auto error = [log](const char* format) {
        if (log != nullptr) {
            log->writeError(format, kOrigin);
        }
    };
    const CCompAccess state = host.GetDeviceStateProperty();
    if (!state.compIsValid()) {
        error("%s: ERROR!!! No access to device state property.\n");
        return Result::InvalidState;
    }
    if (state.propReadI<DeviceState>() != DeviceState::Present) {
        error("%s: ERROR!!! Device has been removed.\n");
        return Result::DeviceRemoved;
    }
    if (host.GetSensor() == nullptr) {
        error("%s: ERROR!!! No access to sensor board.\n");
        return Result::InvalidState;
    }
    return Result::Ok;
}

bool IsDevicePresent(const PeripheralHost& host) {
    const CCompAccess state = host.GetDeviceStateProperty();
    return state.compIsValid() && state.propReadI<DeviceState>() == DeviceState::Present;
}

}  // namespace ox
