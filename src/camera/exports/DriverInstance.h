// Opens a driver instance for an enumerated device. Runs on the caller's thread and returns once the camera's
// arrival has been handled.
#pragma once

#include "platform/properties/PropTypes.h"

namespace ox {

class DeviceBase;

// The handle of the new instance's "DriverData" list, which DriverClose takes back. Throws an Eox; then no
// instance remains.
CompHandle openDriverInstance(DeviceBase& device);

}  // namespace ox
