// The two 1280-column chips of the A1000 family: the rolling-shutter one (1280 x 964) and the global-shutter one
// (1280 x 960). Both count their rows in a fixed line of 1650 pixel clocks, bin digitally, run their own exposure and
// gain control on the grey target, and have a temperature sensor. The revision is register 0x300E's high byte; force
// the register to choose another. The sequencer takes any program, and the operation modes change no picture.
#pragma once

#include "simulator/sensors/RegisterChip.h"

namespace ox::sim {

class A1000 : public RegisterChip {
public:
    A1000(BoardType type, const Bench& bench);

    std::optional<Readout> readout(const Fpga& fpga) override;

private:
    void writeRegister(uint16_t number, uint16_t value) override;
    uint16_t readRegister(uint16_t number) override;
    void setExposureAndGain(Readout& readout, double row_us);

    const bool m_mosaic;
};

}  // namespace ox::sim
