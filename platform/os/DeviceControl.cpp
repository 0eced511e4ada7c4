/*
 * Sends ioctl requests, repeating those that a signal interrupts; any result from 0 up is success.
 */
#include "platform/os/DeviceControl.h"

#include <sys/ioctl.h>

#include "platform/os/FileDescriptor.h"

namespace ox::os {

bool controlDevice(int device, unsigned long code, void* argument) {
    return retryInterrupted([&] { return ::ioctl(device, code, argument); }) >= 0 || failWithErrno();
}

}  // namespace ox::os
