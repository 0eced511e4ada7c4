// The 3840 x 2748 CMOS sensor with its own PLL: its lines last 25 ns for each clock of the line length, whatever the
// FPGA's clock. It skips or bins rows and columns by its read mode and halves the image with its scaler. Register
// 0x300C reports the line length of 0x0342.
#pragma once

#include "simulator/sensors/RegisterChip.h"

namespace ox::sim {

class Mt9j003 : public RegisterChip {
public:
    Mt9j003(BoardType type, const Bench& bench);

    std::optional<Readout> readout(const Fpga& fpga) override;

private:
    void writeRegister(uint16_t number, uint16_t value) override;
    uint16_t readRegister(uint16_t number) override;
};

}  // namespace ox::sim
