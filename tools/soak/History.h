// What happened to a camera lately, shown with its first wrong image and with a hang. Any thread may note an event:
// the camera's own thread its steps, the disturber its faults.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace oxsoak {

class History {
public:
    void note(const std::string& event);
    // Reports the events, oldest first, as the camera `serial`'s.
    void dump(const std::string& serial);

private:
    static constexpr std::size_t kLength = 24;
    std::mutex m_lock;
    std::vector<std::string> m_events;
};

}  // namespace oxsoak
