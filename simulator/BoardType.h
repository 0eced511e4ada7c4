// What a device-type code says about the hardware.
#pragma once

#include <cstdint>

namespace ox::sim {

struct BoardType {
    uint16_t code = 0;

    bool isColour() const { return (code & 0x0001) != 0; }
    uint8_t sensorFamily() const { return code & 0x7C; }  // the same in both generations
    bool isSecondGeneration() const { return (code & 0x0080) != 0; }
    bool isFirstBoardLevel() const { return (code & 0x2000) != 0; }
    bool isSecondBoardLevel() const { return (code & 0x4000) != 0; }
    // Housed cameras have two inputs, each with a 2 V and a 10 V comparator. Board-level ones have logic inputs.
    bool hasComparators() const { return !isFirstBoardLevel() && !isSecondBoardLevel(); }
    bool hasInputCounter() const { return isSecondGeneration() || isSecondBoardLevel(); }
};

}  // namespace ox::sim
