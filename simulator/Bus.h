// The process's one USB bus: which cameras are present, and at which index. Transfers do not pass through it, so
// cameras never wait for each other. Its lock comes after a camera's.
#pragma once

#include <mutex>

#include "platform/usbdriver/Bus.h"

namespace ox::sim {

class Device;

// One stay of a camera on the bus, from its arrival to its removal. No number is used twice.
enum class Visit : uint64_t { None = 0 };

class Bus : public usbdriver::Bus {
public:
    // Attached to the kernel driver from its first use on.
    static Bus& instance();

    // Announces the device, whose path will hold `name`. It takes the index of the visit that it replaces, if any.
    Visit arrive(std::shared_ptr<Device> device, const std::string& name, Visit replaced);
    void leave(Visit visit);
    std::vector<std::shared_ptr<Device>> devices();

    std::vector<std::string> devicePaths() override;
    std::unique_ptr<usbdriver::BusFile> open(const std::string& path) override;

private:
    struct Port {
        Visit visit;
        std::string path;
        std::shared_ptr<Device> device;
    };

    std::mutex m_mutex;
    std::vector<Port> m_ports;
    uint64_t m_visits = 0;
};

}  // namespace ox::sim
