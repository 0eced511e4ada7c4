// A memory chip on the I2C bus. It ignores the address bits beyond its size, and a write wraps inside its page.
#pragma once

#include "simulator/I2cDevice.h"

namespace ox::sim {

class I2cMemory : public I2cDevice {
public:
    I2cMemory(Bytes cells, size_t addressBytes, size_t pageSize);

    void write(ByteView bytes) override;
    void read(std::span<uint8_t> bytes) override;

    // Without the bus. A range outside the chip is refused with std::out_of_range.
    const Bytes& cells() const { return m_cells; }
    Bytes copy(size_t offset, size_t length) const;
    void program(size_t offset, ByteView bytes);

protected:
    // Sees the cells as a write would leave them. If it says no, the write does not take, as on a worn chip.
    virtual bool keep(const Bytes&) { return true; }

private:
    void commit(Bytes cells);
    void checkRange(size_t offset, size_t length) const;

    Bytes m_cells;
    const size_t m_addressBytes;
    const size_t m_pageSize;
    size_t m_pointer = 0;
};

}  // namespace ox::sim
