// What the board needs of a sensor: it listens on the I2C bus, and says what frame its registers make.
#pragma once

#include <memory>
#include <optional>

#include "simulator/Bench.h"
#include "simulator/BoardType.h"
#include "simulator/I2cDevice.h"
#include "simulator/optics/Picture.h"

namespace ox::sim {

class Fpga;

// What a frame waits for on the line that the FPGA routes to the sensor. With no line routed, it never waits.
enum class Trigger { None, LowLevel, HighLevel, FallingEdge, RisingEdge };

struct Readout {
    Axis columns{};  // as they leave the FPGA; 0 is the first active column
    Axis rows{};
    double exposure_us = 0;
    double period_us = 0;  // from this frame to the next, at the earliest
    double gain = 1;       // a factor, which includes the chip's sensitivity
    int offset = 0;        // in steps of 10 bits
    Trigger trigger = Trigger::None;
};

class Sensor : public I2cDevice {
public:
    virtual uint8_t address() const = 0;
    virtual Size arraySize() const = 0;
    // What the FPGA reads on the board's type pins: the CCD type.
    virtual uint8_t typeBits() const { return 0; }
    virtual uint16_t registerValue(uint16_t number) const = 0;

    // Called once for each frame, while the FPGA runs and has a pixel clock. Nothing if the sensor would send no frame.
    virtual std::optional<Readout> readout(const Fpga& fpga) = 0;
};

// The sensor of a board, just powered up; null if there is no model of it.
std::unique_ptr<Sensor> makeSensor(BoardType type, const Bench& bench);

}  // namespace ox::sim
