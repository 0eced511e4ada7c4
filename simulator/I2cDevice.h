// A chip on the camera's I2C bus. It sees the bytes on the wire: a sub-address is the start of a write.
#pragma once

#include "simulator/Bytes.h"

namespace ox::sim {

class I2cDevice {
public:
    virtual ~I2cDevice() = default;

    virtual void write(ByteView bytes) = 0;
    virtual void read(std::span<uint8_t> bytes) = 0;
};

}  // namespace ox::sim
