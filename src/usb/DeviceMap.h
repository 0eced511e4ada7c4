// The process-wide map from a camera's serial number to the device index at which the latest enumeration found it.
// The enumeration writes it; every connection's open reads it. Any thread.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace ox {

class UsbDeviceMap {
public:
    void record(const std::string& serial, int index);
    std::optional<int> find(const std::string& serial) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_indices;  // entries are never removed
};

UsbDeviceMap& usbDeviceMap();

}  // namespace ox
