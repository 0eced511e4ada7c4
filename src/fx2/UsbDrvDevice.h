// A kernel-driver device as the controller routines, the connection and the image transfer see it: an open camera
// with numbered endpoints. Two back-ends implement it, one for each kind of kernel driver. A back-end holds no lock;
// its owner serialises the control requests, while bulk reads run alongside them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/os/MessageWindow.h"
#include "platform/usbdriver/Transfer.h"

namespace ox {

// What the back-ends return.
enum UsbResult : uint32_t {
    kUsbSuccess = 0,
    kUsbNotOpened = 2,         // the device is not open after an open attempt
    kUsbSystemCallFailed = 3,  // the system error is kept where noted
    kUsbNotSupported = 4,
    kUsbDeviceNotOpen = 5,   // an endpoint operation on a closed device
    kUsbReadAborted = 7,     // a read ended with system error 995
    kUsbReadDeviceGone = 8,  // ... 1167
    kUsbReadFailed = 9,      // ... 31
};

// Endpoint addresses of a camera.
enum EndPointAddress : uint8_t {
    kControlEndPoint = 0x00,
    kBulkOutEndPoint = 0x01,  // FPGA configuration
    kBulkInEndPoint = 0x82,   // image data
};

// The request block of a vendor control request, filled before each request.
struct ControlRequest {
    uint32_t target = 0;       // 0: the device
    uint32_t requestType = 0;  // 2: vendor
    uint8_t requestCode = 0;
    uint16_t value = 0;
    uint16_t index = 0;
};

class CUsbDrvEndPoint {
public:
    virtual ~CUsbDrvEndPoint() = default;

    // Control transfers, on the control endpoint. `length` is in and out: the bytes asked for, then moved.
    virtual uint32_t read(uint8_t* data, int32_t& length) = 0;
    virtual uint32_t write(const uint8_t* data, int32_t& length) = 0;
    // A synchronous bulk transfer in the endpoint's direction.
    virtual uint32_t xferData(uint8_t* data, int32_t& length) = 0;

    virtual uint32_t setTransferSize(uint32_t size) = 0;
    virtual uint32_t setQueueDepth(uint32_t count) = 0;
    virtual uint32_t resetPipe() = 0;
    // Ends every pending read on the pipe with system error 995; the pipe takes no reads until it is reset.
    virtual uint32_t abortPipe() = 0;

    // Starts an overlapped read. `headerSize` receives the bytes the driver puts in front of the data.
    virtual uint32_t beginRead(uint8_t* data, int32_t length, uint32_t& headerSize,
                               usbdriver::Overlapped& overlapped) = 0;
    // Completes a read that has ended, without waiting.
    virtual uint32_t finishRead(usbdriver::Overlapped&) { return kUsbNotSupported; }
    // The system error of the last finishRead, 0 after success.
    virtual uint32_t transferStatus() const = 0;
    // Ends one read if it is still pending, and returns once it is complete: its buffer is free again.
    virtual void cancelRead(usbdriver::Overlapped& overlapped) = 0;

    uint32_t timeout_ms = 0;   // set before every vendor request; the own driver does not read it
    uint32_t blockStatus = 0;  // the status of the last block the image transfer completed
    ControlRequest request;
};

class CUsbDrvDevice {
public:
    virtual ~CUsbDrvDevice() = default;

    virtual uint32_t open(uint8_t index) = 0;
    virtual uint32_t close() = 0;
    virtual bool isOpen() const = 0;
    // The present devices of the driver's class.
    virtual uint8_t deviceCount() = 0;
    virtual uint32_t setAltIntfc(uint8_t alternateSetting, uint8_t reinitialise) = 0;
    // Null unless the device is open and the address is kBulkOutEndPoint or kBulkInEndPoint.
    virtual CUsbDrvEndPoint* endPoint(uint8_t address) = 0;
    virtual os::DeviceHandle handle() const = 0;
    // The serial number, zero-terminated; null while closed (the generic back-end: always empty).
    virtual const char16_t* serialString() const = 0;

    // Endpoint 0 of the open device, else null.
    CUsbDrvEndPoint* controlEndPoint() const { return m_controlEndPoint; }

    // From the device descriptor at open.
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t deviceRelease = 0;  // bcdDevice: a camera's device-type code

protected:
    std::array<std::unique_ptr<CUsbDrvEndPoint>, 16> m_endPoints;
    CUsbDrvEndPoint* m_controlEndPoint = nullptr;
};

}  // namespace ox
