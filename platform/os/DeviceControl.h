// Control requests to an opened device file, for the module's device class. Any thread.
#pragma once

namespace ox::os {

// Hands the request and its argument to the device's kernel driver. False, with the reason in
// lastError(), when the driver refuses it.
bool controlDevice(int device, unsigned long code, void* argument);

}  // namespace ox::os
