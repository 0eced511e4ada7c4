// The base of the sensor chips: a register file behind the I2C protocol that they share. A write begins with the
// register's number; bytes then go on from there, high byte first, also across reads that send no number.
#pragma once

#include <map>

#include "simulator/sensors/Sensor.h"

namespace ox::sim {

class RegisterChip : public Sensor {
public:
    uint8_t address() const final { return m_layout.address; }
    Size arraySize() const final { return m_layout.array; }
    uint16_t registerValue(uint16_t number) const final;

    void write(ByteView bytes) final;
    void read(std::span<uint8_t> bytes) final;

protected:
    struct Layout {
        uint8_t address;
        Size array;
        size_t numberBytes;  // with 2, every byte has a number and 16-bit registers have the even ones
        size_t valueBytes;
    };
    using Registers = std::map<uint16_t, uint16_t>;  // those not named are 0

    RegisterChip(const Layout& layout, Registers afterReset, const Bench& bench);

    // For registers that are more than memory. A read is told once, for the first of its bytes in a register.
    virtual void writeRegister(uint16_t number, uint16_t value) { store(number, value); }
    virtual uint16_t readRegister(uint16_t number) { return registerValue(number); }

    void store(uint16_t number, uint16_t value) { m_registers[number] = value; }
    const Bench& bench() const { return m_bench; }

private:
    uint16_t currentRegister() const;
    bool atLastByte() const { return (m_cursor + 1) % m_layout.valueBytes == 0; }

    const Layout m_layout;
    const Bench& m_bench;
    Registers m_registers;
    size_t m_cursor = 0;                  // in bytes
    std::optional<uint16_t> m_beingRead;  // between the two bytes of a register
};

}  // namespace ox::sim
