/*
 * Takes in a configuration as a small state machine: a low program pin clears it, the next high
 * level opens it for data, and the pieces received then pile up until a lone FF arrives while the
 * bitstream is whole. Pieces in any other state are ignored.
 */
#include "simulator/board/FpgaLoader.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace ox::sim {
namespace {

constexpr std::array<uint8_t, 4> kSyncWord = {'O', 'X', 'B', 'S'};
constexpr size_t kPreambleSize = 8;
constexpr uint8_t kLastClocks = 0xFF;
constexpr size_t kLargestBitstream = size_t{1} << 20;

}  // namespace

Bytes FpgaLoader::makeBitstream(size_t size) {
    if (size < kPreambleSize) {
        throw std::invalid_argument("a bitstream has at least 8 bytes");
    }
    Bytes bitstream(kSyncWord.begin(), kSyncWord.end());
    appendBigEndian(bitstream, static_cast<uint32_t>(size));
    while (bitstream.size() < size) {
        bitstream.push_back(static_cast<uint8_t>(bitstream.size() % 251));
    }
    return bitstream;
}

void FpgaLoader::setProgramPin(bool high) {
    if (!high) {
        m_state = State::Cleared;
        m_bitstream.clear();
    } else if (m_state == State::Cleared) {
        m_state = State::Loading;
    }
}

void FpgaLoader::receive(ByteView piece) {
    if (m_state != State::Loading) {
        return;
    }
    // The same byte is stored as data while the bitstream is incomplete: with 99 of 100 stated
    // bytes present, a lone FF becomes the 100th and only a second one ends the load.
    if (piece.size() == 1 && piece[0] == kLastClocks && isWhole()) {
        m_state = State::Done;
    } else if (m_bitstream.size() + piece.size() > kLargestBitstream) {
        // The oversized piece is not stored, and nothing more is taken until the pin has gone low
        // and high again.
        m_state = State::Idle;
    } else {
        m_bitstream.insert(m_bitstream.end(), piece.begin(), piece.end());
    }
}

bool FpgaLoader::isWhole() const {
    const bool statesItsSize =
        m_bitstream.size() >= kSyncWord.size() && std::equal(kSyncWord.begin(), kSyncWord.end(), m_bitstream.begin());
    if (!statesItsSize) {
        return !m_bitstream.empty();
    }
    return m_bitstream.size() >= kPreambleSize && m_bitstream.size() == bigEndian(m_bitstream, kSyncWord.size(), 4);
}

}  // namespace ox::sim
