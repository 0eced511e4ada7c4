// The back of the kernel USB driver: what a bus implements to put devices behind UsbDriver.h, and how it reports
// their coming and going. The module never includes this. A bus is called from many threads at once, and never with
// a lock of this library held.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/usbdriver/Transfer.h"

namespace ox::usbdriver {

// One open handle on a device. Destroying it closes the handle, and must complete its pending reads with
// Error::OperationAborted. Once its device has gone, it answers Error::DeviceNotConnected for good.
class BusFile {
public:
    virtual ~BusFile() = default;

    // An I/O control request (see README.md). `in` and `out` may be the same memory.
    virtual IoResult ioControl(uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out) = 0;
    // Data for bulk endpoint 1.
    virtual IoResult write(std::span<const uint8_t> data) = 0;
    // Queues a read on bulk endpoint 0x82. After Error::None the bus calls overlapped.complete() exactly once, from
    // any thread, possibly before this returns; after any other result it does not.
    // Filling all the buffers of a frame first, and completing them afterwards, wakes the reader only once.
    virtual Error read(std::span<uint8_t> buffer, Overlapped& overlapped) = 0;
    // Completes this one read with Error::OperationAborted if it is still queued; otherwise does nothing.
    virtual void cancel(Overlapped& overlapped) = 0;
};

class Bus {
public:
    virtual ~Bus() = default;

    // The present devices, by device index. A path has at most 511 characters and holds the serial number.
    virtual std::vector<std::string> devicePaths() = 0;
    // Null if no present device has this path.
    virtual std::unique_ptr<BusFile> open(const std::string& path) = 0;
};

// Makes this the process's one bus; null detaches. Announces nothing. Open files keep their bus alive.
void attachBus(std::shared_ptr<Bus> bus);

// These two only queue notifications. They never call the bus or wait for the module, so a bus may call them with
// its locks held and in the middle of a transfer.
// Call once the device is in devicePaths().
void announceArrival(const std::string& path);
// Call once the device has left devicePaths(). Reports the removal of each handle on it, then of its interface.
void announceRemoval(const std::string& path);

// These three return when the module has handled every notification, those that the handling caused included.
// The module calls the bus meanwhile, so hold no lock, and do not call them from within a transfer.
// Call while the devices still work.
void announceSuspend();
// Call once the devices work again.
void announceResume();
void awaitNotifications();

}  // namespace ox::usbdriver
