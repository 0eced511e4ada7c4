/*
 * Passes I2C transfers to the EEPROM, to an added memory or else to the board, and notes whether
 * the latest one was acknowledged. A read with a sub-address first sends that as a write and
 * fetches the data only if this succeeds. takeError hands out the result once and clears it.
 */
#include "simulator/controller/I2cBus.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "simulator/Traffic.h"
#include "simulator/board/Board.h"

namespace ox::sim {
namespace {

constexpr uint8_t kNoAcknowledge = 7;
constexpr uint8_t kIdleBus = 0xFF;

}  // namespace

void I2cBus::write(uint8_t address, ByteView subAddress, ByteView data) {
    Bytes bytes(subAddress.size() + data.size());
    std::ranges::copy(data, std::ranges::copy(subAddress, bytes.begin()).out);
    m_unacknowledged = !send(address, bytes);
}

void I2cBus::read(uint8_t address, ByteView subAddress, std::span<uint8_t> data) {
    // Filled beforehand, so that a read which ends at the sub-address still gives the host FF
    // instead of old buffer contents.
    std::ranges::fill(data, kIdleBus);
    m_unacknowledged = !((subAddress.empty() || send(address, subAddress)) && receive(address, data));
}

uint8_t I2cBus::takeError() {
    return std::exchange(m_unacknowledged, false) ? kNoAcknowledge : 0;
}

void I2cBus::addMemory(uint8_t address, int subAddressBits) {
    if (subAddressBits != 8 && subAddressBits != 16) {
        throw std::invalid_argument("a sub-address has 8 or 16 bits");
    }
    const size_t size = size_t{1} << subAddressBits;
    // The lowest bit is the transfer's direction, so 0xA3 registers as 0xA2. If the address is
    // already taken, try_emplace keeps the memory there with its contents.
    m_memories.try_emplace(address & 0xFE, Bytes(size, 0xFF), subAddressBits / 8, size);
}

I2cDevice* I2cBus::findMemory(uint8_t address) {
    // The EEPROM is asked first, so a memory added at its address is never reached.
    if (address == kEepromAddress) {
        return &m_eeprom;
    }
    const auto found = m_memories.find(address);
    return found == m_memories.end() ? nullptr : &found->second;
}

bool I2cBus::send(uint8_t address, ByteView bytes) {
    if (I2cDevice* memory = findMemory(address)) {
        memory->write(bytes);
        return true;
    }
    return m_board.i2cWrite(address, bytes);
}

bool I2cBus::receive(uint8_t address, std::span<uint8_t> bytes) {
    if (I2cDevice* memory = findMemory(address)) {
        memory->read(bytes);
        return true;
    }
    return m_board.i2cRead(address, bytes);
}

}  // namespace ox::sim
