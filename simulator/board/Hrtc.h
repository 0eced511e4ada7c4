// The hardware real-time controller. Like the rest of the camera it has no clock of its own: it runs only when a frame
// waits for its trigger, and then straight to its next TriggerSet. It drives neither outputs nor exposure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace ox::sim {

class Hrtc {
public:
    using Program = std::array<uint32_t, 64>;

    struct Pulse {
        uint8_t frameId = 0;
        double waited_us = 0;  // since the pulse before
        bool resetsFrameNumber = false;
    };

    void setRunning(bool running);
    bool isRunning() const { return m_running; }

    // Nothing while it is stopped, waits for its inputs, or loops without a trigger.
    std::optional<Pulse> runToTrigger(const Program& program, uint8_t inputs);

private:
    bool m_running = false;
    size_t m_step = 0;
    Pulse m_coming;
};

}  // namespace ox::sim
