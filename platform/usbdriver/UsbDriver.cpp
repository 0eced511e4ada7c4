#include "platform/usbdriver/UsbDriver.h"

#include <map>

#include "platform/usbdriver/Bus.h"

namespace ox::usbdriver {
namespace {

struct Driver {
    std::mutex mutex;
    uintptr_t lastHandle = 0;
    std::map<os::DeviceHandle, std::string> openPaths;
    std::shared_ptr<Bus> bus;  // last, so that a bus that is still attached at exit can announce as it goes
};

Driver driver;

std::shared_ptr<Bus> attachedBus() {
    const std::lock_guard lock(driver.mutex);
    return driver.bus;
}

}  // namespace

std::vector<std::string> devicePaths() {
    const std::shared_ptr<Bus> bus = attachedBus();
    return bus ? bus->devicePaths() : std::vector<std::string>();
}

std::unique_ptr<DeviceFile> DeviceFile::open(const std::string& path) {
    auto file = std::make_unique<DeviceFile>(OpenOnly{});
    {
        const std::lock_guard lock(driver.mutex);
        file->m_bus = driver.bus;
        file->m_handle = os::DeviceHandle{++driver.lastHandle};
        driver.openPaths.emplace(file->m_handle, path);
    }
    if (file->m_bus) {
        file->m_file = file->m_bus->open(path);
    }
    return file->m_file ? std::move(file) : nullptr;
}

DeviceFile::DeviceFile(OpenOnly) {}

DeviceFile::~DeviceFile() {
    const std::lock_guard lock(driver.mutex);
    driver.openPaths.erase(m_handle);
}

IoResult DeviceFile::ioControl(ControlCode code, std::span<const uint8_t> in, std::span<uint8_t> out) {
    return m_file->ioControl(static_cast<uint32_t>(code), in, out);
}

IoResult DeviceFile::write(std::span<const uint8_t> data) {
    return m_file->write(data);
}

Error DeviceFile::read(std::span<uint8_t> buffer, Overlapped& overlapped) {
    overlapped.begin();
    const Error error = m_file->read(buffer, overlapped);
    if (error != Error::None) {
        overlapped.complete({error});
    }
    return error;
}

void DeviceFile::cancel(Overlapped& overlapped) {
    m_file->cancel(overlapped);
    overlapped.wait();
}

void attachBus(std::shared_ptr<Bus> bus) {
    // The former bus goes after the lock is released: it may announce removals.
    const std::lock_guard lock(driver.mutex);
    driver.bus.swap(bus);
}

void announceArrival(const std::string& path) {
    os::broadcastInterfaceChange(os::kDeviceArrival, kInterfaceClass, path);
}

void announceRemoval(const std::string& path) {
    const std::lock_guard lock(driver.mutex);
    for (const auto& [handle, openPath] : driver.openPaths) {
        if (openPath == path) {
            os::broadcastHandleRemoval(handle);
        }
    }
    os::broadcastInterfaceChange(os::kDeviceRemoveComplete, kInterfaceClass, path);
}

void announceSuspend() {
    os::broadcastPowerEvent(os::kPowerSuspend);
    awaitNotifications();
}

void announceResume() {
    os::broadcastPowerEvent(os::kPowerResumeAutomatic);
    os::broadcastPowerEvent(os::kPowerResumeSuspend);
    awaitNotifications();
}

void awaitNotifications() {
    os::waitUntilWindowsIdle();
}

}  // namespace ox::usbdriver
