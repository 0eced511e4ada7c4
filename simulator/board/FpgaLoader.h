// The FPGA's configuration pins. DONE rises after the restart pulse, a whole bitstream and the last clocks.
//
// Only the bitstream travels, not the bit file's header with its length. One that opens with "OXBS" and its own size
// (32 bits, big-endian, counting these 8 bytes) is held to that size. Of any other the end is taken on trust.
#pragma once

#include "simulator/Bytes.h"

namespace ox::sim {

class FpgaLoader {
public:
    static Bytes makeBitstream(size_t size);

    void setProgramPin(bool high);
    void receive(ByteView piece);

    bool isDone() const { return m_state == State::Done; }
    const Bytes& bitstream() const { return m_bitstream; }

private:
    enum class State { Idle, Cleared, Loading, Done };

    bool isWhole() const;

    State m_state = State::Idle;
    Bytes m_bitstream;
};

}  // namespace ox::sim
