// Reads a CCD timing program the way the FPGA runs it, for tests of both CCD drivers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ox::test {

struct CcdProgram {
    // Rows read into the image: the repetitions of the blocks that hold a pixel word.
    int rows = 0;
    // Clocks of the pixel word of a readout line.
    int pixels = 0;
    // The trigger waits in their order: 0x8000 for a low level, 0xC000 for a high one.
    std::vector<std::uint32_t> waits;
    bool closed = false;
    int jumpTarget = -1;
};

inline CcdProgram readProgram(std::span<const std::uint32_t> words) {
    constexpr std::uint32_t kCount = 0x1FFF;
    CcdProgram program;
    int repetitions = 0;
    bool counted = false;
    for (const std::uint32_t word : words) {
        if ((word & 0xFFFF0000) == 0x375C0000) {
            program.closed = true;
            program.jumpTarget = static_cast<int>(word & kCount);
            break;
        }
        if ((word & 0x10000) != 0 && (word & 0x40000) == 0) {  // a block starts
            repetitions = static_cast<int>(word & kCount) + 1;
            counted = false;
            continue;
        }
        if ((word & 0x40000000) != 0 && (word & 0x40000) == 0 && !counted) {
            program.rows += repetitions;
            program.pixels = static_cast<int>(word & kCount) + 1;
            counted = true;
        }
        if ((word & 0xC000) != 0 && (word & 0x2000) == 0 && (word & 0xC0000000) != 0x40000000) {
            program.waits.push_back(word & 0xC000);
        }
    }
    return program;
}

}  // namespace ox::test
