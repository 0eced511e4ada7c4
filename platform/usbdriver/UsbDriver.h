// The camera maker's kernel USB driver, as the module sees it. Any thread may call it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/MessageWindow.h"
#include "platform/usbdriver/Transfer.h"

namespace ox::usbdriver {

class Bus;
class BusFile;

// The device-interface class of the driver, for os::DeviceNotification.
constexpr std::string_view kInterfaceClass = "{6f1c2b7e-4d0a-4c53-9e86-0b5a7d31c4f2}";

// README.md gives the buffers of each.
enum class ControlCode : uint32_t {
    GetDeviceDescriptor = 0x55006028,
    GetString = 0x5500202C,
    ControlTransfer = 0x55002030,
    ResetPipe = 0x5500A034,
    AbortPipe = 0x5500A038,
};

// The paths of the present device interfaces, by device index. Empty while no bus is attached.
std::vector<std::string> devicePaths();

// An open device. A device can be open many times at once.
class DeviceFile {
    struct OpenOnly {};

public:
    // Null if no present device has this path.
    static std::unique_ptr<DeviceFile> open(const std::string& path);
    explicit DeviceFile(OpenOnly);
    // Reads that are still pending end with Error::OperationAborted.
    ~DeviceFile();
    DeviceFile(const DeviceFile&) = delete;
    DeviceFile& operator=(const DeviceFile&) = delete;

    os::DeviceHandle handle() const { return m_handle; }

    // Returns when the request is done. The two buffers may be the same memory.
    IoResult ioControl(ControlCode code, std::span<const uint8_t> in, std::span<uint8_t> out);
    // Writes to bulk endpoint 1 and returns when that is done.
    IoResult write(std::span<const uint8_t> data);
    // Queues a read on bulk endpoint 0x82. If that fails, the record is complete and holds the same error.
    Error read(std::span<uint8_t> buffer, Overlapped& overlapped);
    // Ends one read with Error::OperationAborted, if it is pending, and returns when it is complete.
    void cancel(Overlapped& overlapped);

private:
    os::DeviceHandle m_handle = os::DeviceHandle::Invalid;
    std::shared_ptr<Bus> m_bus;  // outlives its file
    std::unique_ptr<BusFile> m_file;
};

}  // namespace ox::usbdriver
