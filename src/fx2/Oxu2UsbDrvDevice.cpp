#include "fx2/Oxu2UsbDrvDevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ox {
namespace {

using usbdriver::ControlCode;
using usbdriver::Error;

constexpr size_t kMaxPathLength = 511;
constexpr size_t kMaxDevices = 255;
constexpr size_t kDescriptorBufferSize = 256;
constexpr size_t kSerialBytes = 254;

// Where the device descriptor keeps what the module reads.
enum DescriptorOffset : size_t {
    kVendorIdAt = 8,
    kProductIdAt = 10,
    kReleaseAt = 12,
    kSerialIndexAt = 16,
};

// The header in front of the data of a control transfer.
enum HeaderOffset : size_t {
    kDirectionAt = 0,
    kTargetAt = 4,
    kHeaderSizeAt = 8,
    kDataLengthAt = 12,
    kValueAt = 22,
    kIndexAt = 24,
    kSetupLengthAt = 26,
    kRequestTypeAt = 28,
    kRequestCodeAt = 29,
};
constexpr size_t kHeaderSize = 30;
constexpr int32_t kMaxControlLength = 0xFFFF;

uint16_t word(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

void put(std::span<uint8_t> bytes, size_t offset, size_t width, uint32_t value) {
    for (size_t i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t readResult(Error error) {
    switch (error) {
        case Error::None:
            return kUsbSuccess;
        case Error::GeneralFailure:
            return kUsbReadFailed;
        case Error::OperationAborted:
            return kUsbReadAborted;
        case Error::DeviceNotConnected:
            return kUsbReadDeviceGone;
        default:
            return kUsbSystemCallFailed;
    }
}

}  // namespace

COxu2UsbDrvDevice::COxu2UsbDrvDevice(os::MessageWindow* window) : m_window(window) {
    if (m_window != nullptr) {
        m_interfaceNotification.emplace(*m_window, usbdriver::kInterfaceClass);
    }
}

COxu2UsbDrvDevice::~COxu2UsbDrvDevice() {
    close();
}

uint8_t COxu2UsbDrvDevice::deviceCount() {
    return static_cast<uint8_t>(std::min(usbdriver::devicePaths().size(), kMaxDevices));
}

uint32_t COxu2UsbDrvDevice::open(uint8_t index) {
    close();
    const std::vector<std::string> paths = usbdriver::devicePaths();
    if (index < paths.size() && paths[index].size() <= kMaxPathLength) {
        m_file = usbdriver::DeviceFile::open(paths[index]);
    }
    if (!isOpen()) {
        return kUsbNotOpened;
    }
    auto control = std::make_unique<COxu2UsbDrvCtrlEndPoint>(*this);
    m_controlEndPoint = control.get();
    m_endPoints[0] = std::move(control);
    m_endPoints[1] = std::make_unique<COxu2UsbDrvEndPoint>(*this, true, kBulkInEndPoint);
    m_endPoints[2] = std::make_unique<COxu2UsbDrvEndPoint>(*this, false, kBulkOutEndPoint);
    if (!readDescriptors()) {
        close();
        return kUsbSystemCallFailed;
    }
    if (m_window != nullptr) {
        m_handleNotification.emplace(*m_window, m_file->handle());
    }
    return kUsbSuccess;
}

// Made without the device's own completion, as the driver wants it for these two.
bool COxu2UsbDrvDevice::readDescriptors() {
    std::vector<uint8_t> descriptor(kDescriptorBufferSize);
    const usbdriver::IoResult read = m_file->ioControl(ControlCode::GetDeviceDescriptor, descriptor, descriptor);
    if (!read.ok()) {
        m_lastError = static_cast<uint32_t>(read.error);
        return false;
    }
    vendorId = word(descriptor, kVendorIdAt);
    productId = word(descriptor, kProductIdAt);
    deviceRelease = word(descriptor, kReleaseAt);

    m_serial.fill(0);
    std::vector<uint8_t> text(kSerialBytes);
    const usbdriver::IoResult serial =
        m_file->ioControl(ControlCode::GetString, std::span(&descriptor[kSerialIndexAt], 1), text);
    if (!serial.ok()) {
        m_lastError = static_cast<uint32_t>(serial.error);
        return false;
    }
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        m_serial[i / 2] = static_cast<char16_t>(word(text, i));
    }
    return true;
}

uint32_t COxu2UsbDrvDevice::close() {
    m_handleNotification.reset();
    m_controlEndPoint = nullptr;
    for (auto& endPoint : m_endPoints) {
        endPoint.reset();
    }
    m_file.reset();
    return kUsbSuccess;
}

CUsbDrvEndPoint* COxu2UsbDrvDevice::endPoint(uint8_t address) {
    if (!isOpen()) {
        return nullptr;
    }
    switch (address) {
        case kBulkInEndPoint:
            return m_endPoints[1].get();
        case kBulkOutEndPoint:
            return m_endPoints[2].get();
        default:
            return nullptr;
    }
}

os::DeviceHandle COxu2UsbDrvDevice::handle() const {
    return isOpen() ? m_file->handle() : os::DeviceHandle::Invalid;
}

uint32_t COxu2UsbDrvDevice::ioControl(ControlCode code, std::span<const uint8_t> in, std::span<uint8_t> out,
                                      uint32_t* bytes) {
    if (!isOpen()) {
        return kUsbDeviceNotOpen;
    }
    const usbdriver::IoResult result = m_file->ioControl(code, in, out);
    if (bytes != nullptr) {
        *bytes = result.bytes;
    }
    if (!result.ok()) {
        m_lastError = static_cast<uint32_t>(result.error);
        return kUsbSystemCallFailed;
    }
    return kUsbSuccess;
}

uint32_t COxu2UsbDrvEndPoint::xferData(uint8_t* data, int32_t& length) {
    usbdriver::DeviceFile* file = m_device.file();
    if (file == nullptr) {
        return kUsbDeviceNotOpen;
    }
    const std::span<uint8_t> buffer(data, static_cast<size_t>(std::max(length, 0)));
    usbdriver::IoResult result;
    if (m_in) {
        usbdriver::Overlapped overlapped;
        file->read(buffer, overlapped);
        overlapped.wait();
        result = overlapped.result();
    } else {
        result = file->write(buffer);
    }
    length = result.ok() ? static_cast<int32_t>(result.bytes) : 0;
    return result.ok() ? kUsbSuccess : kUsbSystemCallFailed;
}

uint32_t COxu2UsbDrvEndPoint::pipeRequest(ControlCode code) {
    uint8_t address[4] = {};
    put(address, 0, 4, m_address);
    return m_device.ioControl(code, address, {});
}

uint32_t COxu2UsbDrvEndPoint::resetPipe() {
    return pipeRequest(ControlCode::ResetPipe);
}

uint32_t COxu2UsbDrvEndPoint::abortPipe() {
    return pipeRequest(ControlCode::AbortPipe);
}

uint32_t COxu2UsbDrvEndPoint::beginRead(uint8_t* data, int32_t length, uint32_t& headerSize,
                                        usbdriver::Overlapped& overlapped) {
    headerSize = 0;
    usbdriver::DeviceFile* file = m_device.file();
    if (file == nullptr) {
        return kUsbDeviceNotOpen;
    }
    const Error error = file->read(std::span(data, static_cast<size_t>(std::max(length, 0))), overlapped);
    return error == Error::None ? kUsbSuccess : kUsbSystemCallFailed;
}

uint32_t COxu2UsbDrvEndPoint::finishRead(usbdriver::Overlapped& overlapped) {
    const Error error = overlapped.result().error;
    m_lastError = static_cast<uint32_t>(error);
    return readResult(error);
}

void COxu2UsbDrvEndPoint::cancelRead(usbdriver::Overlapped& overlapped) {
    if (usbdriver::DeviceFile* file = m_device.file()) {
        file->cancel(overlapped);
    }
    // A closed file has ended its reads already.
    overlapped.wait();
}

uint32_t COxu2UsbDrvCtrlEndPoint::read(uint8_t* data, int32_t& length) {
    return transfer(true, data, length);
}

uint32_t COxu2UsbDrvCtrlEndPoint::write(const uint8_t* data, int32_t& length) {
    return transfer(false, const_cast<uint8_t*>(data), length);
}

uint32_t COxu2UsbDrvCtrlEndPoint::transfer(bool in, uint8_t* data, int32_t& length) {
    if (m_device.file() == nullptr) {
        return kUsbDeviceNotOpen;
    }
    if (length < 0 || length > kMaxControlLength) {
        length = 0;
        return kUsbSystemCallFailed;
    }
    const auto size = static_cast<size_t>(length);
    std::vector<uint8_t> buffer(kHeaderSize + size);
    put(buffer, kDirectionAt, 4, in ? 1 : 0);
    put(buffer, kTargetAt, 4, request.target);
    put(buffer, kHeaderSizeAt, 4, kHeaderSize);
    put(buffer, kDataLengthAt, 4, static_cast<uint32_t>(size));
    put(buffer, kValueAt, 2, request.value);
    put(buffer, kIndexAt, 2, request.index);
    put(buffer, kSetupLengthAt, 2, static_cast<uint32_t>(size));
    put(buffer, kRequestTypeAt, 1, request.requestType);
    put(buffer, kRequestCodeAt, 1, request.requestCode);
    if (!in && size > 0) {
        std::memcpy(&buffer[kHeaderSize], data, size);
    }
    uint32_t moved = 0;
    if (m_device.ioControl(usbdriver::ControlCode::ControlTransfer, buffer, buffer, &moved) != kUsbSuccess) {
        length = 0;
        return kUsbSystemCallFailed;
    }
    if (in) {
        if (size > 0) {
            std::memcpy(data, &buffer[kHeaderSize], size);
        }
        length = static_cast<int32_t>(std::min<size_t>(moved, size));
    }
    return kUsbSuccess;
}

}  // namespace ox
