// What both sides of the kernel USB driver share: error numbers and the record of an overlapped read.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace ox::usbdriver {

// The build setting OX_USB_VENDOR_ID.
constexpr uint16_t kVendorId = OX_USB_VENDOR_ID;

// System error numbers. A bus may also complete a read with a status of the USB stack, cast to this type.
enum class Error : uint32_t {
    None = 0,
    InvalidFunction = 1,  // an unknown control code
    GeneralFailure = 31,  // the device stalled or did not answer
    InvalidParameter = 87,
    OperationAborted = 995,
    IoIncomplete = 996,  // the read is still pending
    DeviceNotConnected = 1167,
};

struct IoResult {
    Error error = Error::None;
    uint32_t bytes = 0;

    bool ok() const { return error == Error::None; }
};

// One overlapped read with its event. Any thread may call it. It can be used again once it is complete, and neither
// it nor the read's buffer may go away before.
class Overlapped {
public:
    // True once the read is complete, or if none was started. Without a time-out the wait has no limit.
    bool wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // Error::IoIncomplete while the read is pending.
    IoResult result() const;

    // For the bus: ends the read. From this call on, the record and the buffer are no longer the bus's to touch.
    // It runs no code of the module, so the bus may hold its own locks.
    void complete(IoResult result);

private:
    friend class DeviceFile;

    void begin();

    mutable std::mutex m_mutex;
    std::condition_variable m_completed;
    IoResult m_result;
    bool m_pending = false;
};

}  // namespace ox::usbdriver
