// What surrounds a camera's electronics, and so stays as it is when they lose power.
#pragma once

#include <array>
#include <cstdint>
#include <map>

namespace ox::sim {

constexpr int kIoCount = 4;

struct Bench {
    std::array<double, kIoCount> inputVolts{};
    std::array<double, kIoCount> inputHertz{};
    double temperature_C = 35.0;
    uint8_t fpgaVersion = 0;
    uint8_t ramErrors = 0;
    bool ramTestFinishes = true;
    std::map<uint16_t, uint16_t> forcedSensorRegisters;
};

}  // namespace ox::sim
