// The 1280 x 1024 rolling-shutter CMOS sensor with registers of one byte. Its window bounds are eighths and
// remainders; of the column start's remainder it keeps only the bit for four columns.
#pragma once

#include "simulator/sensors/RegisterChip.h"

namespace ox::sim {

class Kac2 : public RegisterChip {
public:
    Kac2(BoardType type, const Bench& bench);

    std::optional<Readout> readout(const Fpga& fpga) override;

private:
    void writeRegister(uint16_t number, uint16_t value) override;
};

}  // namespace ox::sim
