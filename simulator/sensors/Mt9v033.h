// The 752 x 480 CMOS sensor. Its high-dynamic-range knees and its companding are stored but change no picture.
#pragma once

#include "simulator/sensors/RegisterChip.h"

namespace ox::sim {

class Mt9v033 : public RegisterChip {
public:
    Mt9v033(BoardType type, const Bench& bench);

    std::optional<Readout> readout(const Fpga& fpga) override;

private:
    void writeRegister(uint16_t number, uint16_t value) override;
    uint16_t readRegister(uint16_t number) override;
    void setExposureAndGain(Readout& readout, double clock_us, double row_us);

    uint8_t m_lowByte = 0;  // of the register read last
};

}  // namespace ox::sim
