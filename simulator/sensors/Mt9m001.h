// The 1280 x 1024 rolling-shutter CMOS sensor that counts its exposure in rows and skips columns and rows by two.
#pragma once

#include "simulator/sensors/RegisterChip.h"

namespace ox::sim {

class Mt9m001 : public RegisterChip {
public:
    Mt9m001(BoardType type, const Bench& bench);

    std::optional<Readout> readout(const Fpga& fpga) override;

private:
    void writeRegister(uint16_t number, uint16_t value) override;
};

}  // namespace ox::sim
