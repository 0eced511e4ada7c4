// The controller's I2C master and all that hangs on its bus. Addresses have 8 bits, with bit 0 clear.
#pragma once

#include <map>

#include "simulator/controller/I2cMemory.h"

namespace ox::sim {

class Board;

class I2cBus {
public:
    I2cBus(I2cMemory& eeprom, Board& board) : m_eeprom(eeprom), m_board(board) {}

    // A device that is absent is no failure of the transfer: it reads as 0xFF and leaves an error code.
    void write(uint8_t address, ByteView subAddress, ByteView data);
    void read(uint8_t address, ByteView subAddress, std::span<uint8_t> data);
    // The code that the last transfer left, 0 if it was acknowledged. Asking clears it.
    uint8_t takeError();

    void addMemory(uint8_t address, int subAddressBits);
    const I2cMemory& memory(uint8_t address) const { return m_memories.at(address & 0xFE); }

private:
    I2cDevice* findMemory(uint8_t address);
    bool send(uint8_t address, ByteView bytes);
    bool receive(uint8_t address, std::span<uint8_t> bytes);

    I2cMemory& m_eeprom;
    Board& m_board;
    std::map<uint8_t, I2cMemory> m_memories;
    bool m_unacknowledged = false;
};

}  // namespace ox::sim
