// The tick count, the process and the processor, for the module's own code. Any thread.
#pragma once

#include <cstdint>

namespace ox {

// Milliseconds since the system started; wraps after 49.7 days.
std::uint32_t GetSystemTickCount();
std::uint32_t getCurrentProcessId();

// The processor's features in the layout of the x86 feature flags: bit 23 MMX, bit 25 SSE. The
// imaging primitives choose their own code, so the module's routines always take the generic path: 0.
constexpr std::uint32_t kCpuFeatureMMX = 0x800000;
constexpr std::uint32_t kCpuFeatureSSE = 0x2000000;
int getCPUFeatureFlags();

}  // namespace ox
