// An FPGA bit file: the bitstream found in it lies inside the file.
#include "fuzz/FuzzSupport.h"
#include "fx2/Fx2Firmware.h"

using namespace ox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const uint8_t> bits;
    if (fx2_bitstream_of({data, size}, bits)) {
        fuzz::require(bits.empty() || (bits.data() >= data && bits.data() + bits.size() <= data + size),
                      "a bitstream outside its file");
    }
    return 0;
}
