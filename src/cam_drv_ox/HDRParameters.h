// The high-dynamic-range settings of one request, as the camera function hands them to its sensor.
#pragma once

#include <array>
#include <cstdint>

namespace ox {

struct HDRParameters {
    // The mode in which the knee points below apply. Lower modes are the sensor's fixed curves.
    static constexpr std::uint32_t kUserMode = 100;
    static constexpr std::uint32_t kMaxKneePoints = 2;

    bool enable = false;
    std::uint32_t mode = 0;
    std::uint32_t kneePointCount = kMaxKneePoints;
    std::array<std::uint32_t, kMaxKneePoints> exposure_ppm{};
    std::array<std::uint32_t, kMaxKneePoints> controlVoltage_mV{};

    bool operator==(const HDRParameters&) const = default;
};

}  // namespace ox
