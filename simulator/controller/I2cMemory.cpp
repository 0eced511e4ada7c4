/*
 * Models the chip as an array of cells and one address pointer, which a bus write sets and bus
 * transfers move on. A bus read wraps at the chip's end. Both kinds of write edit a copy and hand
 * it to commit, so a refusal by keep leaves the old contents whole.
 */
#include "simulator/controller/I2cMemory.h"

#include <algorithm>
#include <stdexcept>

namespace ox::sim {

I2cMemory::I2cMemory(Bytes cells, size_t addressBytes, size_t pageSize)
    : m_cells(std::move(cells)), m_addressBytes(addressBytes), m_pageSize(pageSize) {}

void I2cMemory::write(ByteView bytes) {
    if (bytes.size() < m_addressBytes) {
        return;
    }
    m_pointer = bigEndian(bytes, 0, m_addressBytes) % m_cells.size();
    // An address alone just places the pointer for a read to follow.
    if (bytes.size() == m_addressBytes) {
        return;
    }
    Bytes cells = m_cells;
    // With pages of 16 bytes, three bytes sent to 0x1E land in 0x1E, 0x1F and 0x10.
    const size_t page = m_pointer - m_pointer % m_pageSize;
    for (const uint8_t byte : bytes.subspan(m_addressBytes)) {
        cells[m_pointer] = byte;
        m_pointer = page + (m_pointer + 1) % m_pageSize;
    }
    commit(std::move(cells));
}

void I2cMemory::read(std::span<uint8_t> bytes) {
    for (uint8_t& byte : bytes) {
        byte = m_cells[m_pointer];
        m_pointer = (m_pointer + 1) % m_cells.size();
    }
}

Bytes I2cMemory::copy(size_t offset, size_t length) const {
    checkRange(offset, length);
    const ByteView range = ByteView(m_cells).subspan(offset, length);
    return {range.begin(), range.end()};
}

void I2cMemory::program(size_t offset, ByteView bytes) {
    checkRange(offset, bytes.size());
    Bytes cells = m_cells;
    std::ranges::copy(bytes, cells.data() + offset);
    commit(std::move(cells));
}

void I2cMemory::commit(Bytes cells) {
    if (keep(cells)) {
        m_cells = std::move(cells);
    }
}

void I2cMemory::checkRange(size_t offset, size_t length) const {
    // Adding offset and length could overflow and let a bad range pass, so the length is compared
    // with what remains.
    if (offset > m_cells.size() || length > m_cells.size() - offset) {
        throw std::out_of_range("the range lies outside the memory chip");
    }
}

}  // namespace ox::sim
