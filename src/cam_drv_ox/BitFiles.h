// The FPGA's configuration files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "cam_drv_ox/FpgaRegisters.h"

namespace ox {

struct BitFile {
    const char* name;
    std::size_t size;
};

// In the order of FpgaType.
constexpr BitFile kBuiltInBitFiles[] = {
    {"oxksccd.bit", 131060},           {"oxksccdx.bit", 149627},     {"oxkszvq.bit", 149628},
    {"oxkszvq.slowclock.bit", 149610}, {"oxkszvq_j003.bit", 149628},
};

// These two exist only on disk.
constexpr const char* kPlainBoardRamTestFile = "oxks_testsdram.bit";
constexpr const char* kOtherBoardRamTestFile = "zolte_testsdram.bit";

// The type must be one of the five real ones.
std::span<const std::uint8_t> builtInBitFile(FpgaType type);

}  // namespace ox
