// The connection's lock, held while the device is known to be open: the start of every hardware operation.
#pragma once

#include "fx2/UsbDrvDevice.h"
#include "usb/OxUsb.h"

namespace ox {

class COxUsb::Access {
public:
    explicit Access(COxUsb& connection) : m_guard(connection.m_lock) {
        if (!connection.m_device || !connection.m_device->isOpen()) {
            throw EDeviceNotOpen();
        }
        m_device = connection.m_device.get();
    }

    CUsbDrvDevice& device() const { return *m_device; }
    CUsbDrvDevice* operator->() const { return m_device; }

private:
    std::unique_lock<std::recursive_mutex> m_guard;
    CUsbDrvDevice* m_device = nullptr;
};

}  // namespace ox
