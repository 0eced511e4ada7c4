// The back-end over the controller vendor's generic driver. It has no binding: it finds and opens no device.
#pragma once

#include "fx2/UsbDrvDevice.h"

namespace ox {

class CCyUsbDrvDevice final : public CUsbDrvDevice {
public:
    // The generic driver puts a header of this size in front of every transfer.
    static constexpr int kTransferHeaderSize = 38;

    explicit CCyUsbDrvDevice(os::MessageWindow*) {}

    uint32_t open(uint8_t) override { return kUsbNotOpened; }
    uint32_t close() override { return kUsbSuccess; }
    bool isOpen() const override { return false; }
    uint8_t deviceCount() override { return 0; }
    uint32_t setAltIntfc(uint8_t, uint8_t) override { return kUsbSystemCallFailed; }
    CUsbDrvEndPoint* endPoint(uint8_t) override { return nullptr; }
    os::DeviceHandle handle() const override { return os::DeviceHandle::Invalid; }
    const char16_t* serialString() const override { return u""; }
};

}  // namespace ox
