// Gains in steps of 1/32, as the fixed-point kernels use them.
#pragma once

#include <cstdint>

namespace ox {

// trunc(32 gain), computed in single precision. A gain that is negative or not a number gives 0, and one too large
// for the arithmetic of the kernels is held at 2^20.
inline std::int32_t fixedPointGain(float gain) {
    const float scaled = gain * 32.0f;
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 1048576.0f ? 1048576 : static_cast<std::int32_t>(scaled);
}

}  // namespace ox
