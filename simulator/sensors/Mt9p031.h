// The 2592 x 1944 CMOS sensor that bins or skips by two or four in each direction. Its test patterns, its global
// reset and its summing of columns are stored but change no picture.
#pragma once

#include "simulator/sensors/RegisterChip.h"

namespace ox::sim {

class Mt9p031 : public RegisterChip {
public:
    Mt9p031(BoardType type, const Bench& bench);

    std::optional<Readout> readout(const Fpga& fpga) override;

private:
    void writeRegister(uint16_t number, uint16_t value) override;
};

}  // namespace ox::sim
