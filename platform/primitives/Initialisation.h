// The choice of the kernels' instruction set. It is process-wide, and any thread may ask for it.
#pragma once

#include <cstdint>

#include "platform/primitives/Status.h"

namespace ox::prim {

// The processor-type codes that this layer reports. The driver has texts for these and for older ones.
enum class CpuType : std::uint32_t {
    Unspecified = 0x26,
    Sse42 = 0x45,
    Avx = 0x46,
};

// Chooses the best kernels for this processor. Without this call, the first kernel that runs does it.
Status initialise();

// Accepts any type and changes nothing: all kernels give the same bytes, so the best ones are always right.
Status initialiseFor(std::uint32_t cpuType);

CpuType cpuType();

}  // namespace ox::prim
