// The CCD boards. A CCD has no registers of its own: the FPGA clocks it by the program in its timing table, which
// this model reads at every frame up to the jump that closes it. The board's front end, at the FPGA's bridge address,
// sets gain and offset: on the first generation a chip of 8-bit registers, on the second a serial chip whose words
// arrive least significant bit first.
#pragma once

#include <map>

#include "simulator/sensors/Sensor.h"

namespace ox::sim {

// What the FPGA has to shift out of a CCD before its first active row and column.
struct CcdGeometry {
    uint8_t code;    // on the board's type pins
    Size active;     // the light-sensitive array, without its border
    int hiddenRows;  // rows shifted between the charge transfer and the first row of the array
    int leadClocks;  // the count of the word before the pixel word when the window starts at column 0
};

class Ccd : public Sensor {
public:
    Ccd(BoardType type, const Bench& bench);

    uint8_t address() const override;
    Size arraySize() const override;
    uint8_t typeBits() const override { return m_geometry.code; }
    uint16_t registerValue(uint16_t number) const override;

    void write(ByteView bytes) override;
    void read(std::span<uint8_t> bytes) override;

    std::optional<Readout> readout(const Fpga& fpga) override;

private:
    double gain() const;

    const bool m_serialFrontEnd;
    const CcdGeometry m_geometry;
    std::map<uint16_t, uint16_t> m_registers;
};

}  // namespace ox::sim
