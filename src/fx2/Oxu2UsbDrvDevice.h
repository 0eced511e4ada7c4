// The back-end over the camera maker's own kernel driver. Its device notifications go to the window it is given.
#pragma once

#include <optional>

#include "fx2/UsbDrvDevice.h"
#include "platform/usbdriver/UsbDriver.h"

namespace ox {

class COxu2UsbDrvDevice : public CUsbDrvDevice {
public:
    // The window may be null: the device then hears of nothing. Otherwise it must outlive the device.
    explicit COxu2UsbDrvDevice(os::MessageWindow* window);
    ~COxu2UsbDrvDevice() override;  // closes the device

    uint32_t open(uint8_t index) override;
    uint32_t close() override;
    bool isOpen() const override { return m_file != nullptr; }
    uint8_t deviceCount() override;
    uint32_t setAltIntfc(uint8_t, uint8_t) override { return kUsbSuccess; }
    CUsbDrvEndPoint* endPoint(uint8_t address) override;
    os::DeviceHandle handle() const override;
    const char16_t* serialString() const override { return isOpen() ? m_serial.data() : nullptr; }

    // An I/O control request with the device's own completion; keeps the system error on failure.
    uint32_t ioControl(usbdriver::ControlCode code, std::span<const uint8_t> in, std::span<uint8_t> out,
                       uint32_t* bytes = nullptr);
    usbdriver::DeviceFile* file() const { return m_file.get(); }
    uint32_t lastError() const { return m_lastError; }

private:
    bool readDescriptors();

    os::MessageWindow* const m_window;
    std::optional<os::DeviceNotification> m_interfaceNotification;
    std::optional<os::DeviceNotification> m_handleNotification;
    std::unique_ptr<usbdriver::DeviceFile> m_file;
    std::array<char16_t, 256> m_serial{};  // the string takes at most 254 bytes
    uint32_t m_lastError = 0;
};

class COxu2UsbDrvEndPoint : public CUsbDrvEndPoint {
public:
    COxu2UsbDrvEndPoint(COxu2UsbDrvDevice& device, bool in, uint8_t address)
        : m_device(device), m_in(in), m_address(address) {}

    uint32_t read(uint8_t*, int32_t&) override { return kUsbNotSupported; }
    uint32_t write(const uint8_t*, int32_t&) override { return kUsbNotSupported; }
    uint32_t xferData(uint8_t* data, int32_t& length) override;
    uint32_t setTransferSize(uint32_t) override { return kUsbSuccess; }
    uint32_t setQueueDepth(uint32_t) override { return kUsbSuccess; }
    uint32_t resetPipe() override;
    uint32_t abortPipe() override;
    uint32_t beginRead(uint8_t* data, int32_t length, uint32_t& headerSize, usbdriver::Overlapped& overlapped) override;
    uint32_t finishRead(usbdriver::Overlapped& overlapped) override;
    uint32_t transferStatus() const override { return m_lastError; }
    void cancelRead(usbdriver::Overlapped& overlapped) override;

protected:
    uint32_t pipeRequest(usbdriver::ControlCode code);

    COxu2UsbDrvDevice& m_device;
    uint32_t m_lastError = 0;
    const bool m_in;
    const uint8_t m_address;
};

class COxu2UsbDrvCtrlEndPoint final : public COxu2UsbDrvEndPoint {
public:
    explicit COxu2UsbDrvCtrlEndPoint(COxu2UsbDrvDevice& device)
        : COxu2UsbDrvEndPoint(device, false, kControlEndPoint) {}

    uint32_t read(uint8_t* data, int32_t& length) override;
    uint32_t write(const uint8_t* data, int32_t& length) override;
    uint32_t xferData(uint8_t*, int32_t&) override { return kUsbNotSupported; }

private:
    uint32_t transfer(bool in, uint8_t* data, int32_t& length);
};

}  // namespace ox
