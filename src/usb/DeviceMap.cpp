#include "usb/DeviceMap.h"

namespace ox {

void UsbDeviceMap::record(const std::string& serial, int index) {
    const std::lock_guard lock(m_mutex);
    m_indices[serial] = index;
}

std::optional<int> UsbDeviceMap::find(const std::string& serial) const {
    const std::lock_guard lock(m_mutex);
    const auto entry = m_indices.find(serial);
    return entry != m_indices.end() ? std::optional(entry->second) : std::nullopt;
}

UsbDeviceMap& usbDeviceMap() {
    static UsbDeviceMap map;
    return map;
}

}  // namespace ox
