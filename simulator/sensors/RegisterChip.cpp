/*
 * Turns the bytes of I2C transfers into reads and writes of whole registers. write() sets a byte
 * cursor from the register number and hands complete values to writeRegister(); read() goes on
 * from that cursor and asks readRegister() once for each register. Both share m_cursor, and
 * m_beingRead holds a value between its two bytes.
 */
#include "simulator/sensors/RegisterChip.h"

namespace ox::sim {

RegisterChip::RegisterChip(const Layout& layout, Registers afterReset, const Bench& bench)
    : m_layout(layout), m_bench(bench), m_registers(std::move(afterReset)) {}

uint16_t RegisterChip::registerValue(uint16_t number) const {
    // Forced values come first, so they hide whatever store() has kept.
    for (const Registers* registers : {&m_bench.forcedSensorRegisters, &m_registers}) {
        if (const auto found = registers->find(number); found != registers->end()) {
            return found->second;
        }
    }
    return 0;
}

uint16_t RegisterChip::currentRegister() const {
    if (m_layout.numberBytes == 2) {
        // With two-byte values, cursor 0x3013 belongs to register 0x3012.
        return static_cast<uint16_t>(m_cursor - m_cursor % m_layout.valueBytes);
    }
    return static_cast<uint8_t>(m_cursor / m_layout.valueBytes);
}

// Half a register is not stored.
void RegisterChip::write(ByteView bytes) {
    if (bytes.size() < m_layout.numberBytes) {
        return;
    }
    m_cursor = bigEndian(bytes, 0, m_layout.numberBytes) * (m_layout.numberBytes == 2 ? 1 : m_layout.valueBytes);
    m_beingRead.reset();
    const ByteView data = bytes.subspan(m_layout.numberBytes);
    for (size_t received = 1; received <= data.size(); ++received, ++m_cursor) {
        // With two-byte values, a write that starts at an odd cursor skips its first byte, since
        // the high byte never came.
        if (atLastByte() && received >= m_layout.valueBytes) {
            const uint32_t value = bigEndian(data, received - m_layout.valueBytes, m_layout.valueBytes);
            writeRegister(currentRegister(), static_cast<uint16_t>(value));
        }
    }
}

void RegisterChip::read(std::span<uint8_t> bytes) {
    for (uint8_t& byte : bytes) {
        if (!m_beingRead) {
            m_beingRead = readRegister(currentRegister());
        }
        byte = static_cast<uint8_t>(*m_beingRead >> (atLastByte() ? 0 : 8));
        if (atLastByte()) {
            m_beingRead.reset();
        }
        ++m_cursor;
    }
}

}  // namespace ox::sim
