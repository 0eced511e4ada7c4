#include "simulator/Bus.h"

#include <malloc.h>

#include <algorithm>

#include "simulator/Handle.h"

namespace ox::sim {
namespace {

// Charts and pictures run to megabytes and come and go with the cameras. Once the first of them has been freed, the
// C library would serve the next from its heaps and keep that memory resident for good; from a fixed size on they
// are mapped, and go back to the system with their camera.
constexpr int kMappedFrom = 4 << 20;

}  // namespace

Bus& Bus::instance() {
    static const std::shared_ptr<Bus> bus = [] {
        mallopt(M_MMAP_THRESHOLD, kMappedFrom);
        auto created = std::make_shared<Bus>();
        usbdriver::attachBus(created);
        return created;
    }();
    return *bus;
}

Visit Bus::arrive(std::shared_ptr<Device> device, const std::string& name, Visit replaced) {
    const std::lock_guard lock(m_mutex);
    const Visit visit{++m_visits};
    const Port port{visit, "usb#" + name + "#" + std::to_string(m_visits), std::move(device)};
    if (const auto former = std::ranges::find(m_ports, replaced, &Port::visit); former != m_ports.end()) {
        usbdriver::announceRemoval(former->path);
        *former = port;
    } else {
        m_ports.push_back(port);
    }
    usbdriver::announceArrival(port.path);
    return visit;
}

void Bus::leave(Visit visit) {
    const std::lock_guard lock(m_mutex);
    if (const auto port = std::ranges::find(m_ports, visit, &Port::visit); port != m_ports.end()) {
        usbdriver::announceRemoval(port->path);
        m_ports.erase(port);
    }
}

std::vector<std::shared_ptr<Device>> Bus::devices() {
    const std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<Device>> devices(m_ports.size());
    std::ranges::transform(m_ports, devices.begin(), &Port::device);
    return devices;
}

std::vector<std::string> Bus::devicePaths() {
    const std::lock_guard lock(m_mutex);
    std::vector<std::string> paths(m_ports.size());
    std::ranges::transform(m_ports, paths.begin(), &Port::path);
    return paths;
}

std::unique_ptr<usbdriver::BusFile> Bus::open(const std::string& path) {
    const std::lock_guard lock(m_mutex);
    const auto port = std::ranges::find(m_ports, path, &Port::path);
    return port == m_ports.end() ? nullptr : std::make_unique<Handle>(port->device, port->visit);
}

}  // namespace ox::sim
