// The settings of an exposure and gain control that runs on the sensor chip itself.
#pragma once

namespace ox {

struct SensorAutoControl {
    enum class Area { Full = 0, Centered = 1, User = 2 };

    bool gainEnabled = false;
    double gainUpperLimit_dB = 0.0;
    int gainSpeed = 0;  // 0 (slow) to 3
    int gainDelay_images = 0;

    bool exposeEnabled = false;
    int exposeUpperLimit_us = 0;
    int exposeLowerLimit_us = 0;
    int exposeSpeed = 0;
    int exposeDelay_images = 0;

    int desiredGrey_pc = 0;

    Area area = Area::Full;
    int userLeft = 0;
    int userTop = 0;
    int userWidth = 0;
    int userHeight = 0;

    bool operator==(const SensorAutoControl&) const = default;
};

}  // namespace ox
