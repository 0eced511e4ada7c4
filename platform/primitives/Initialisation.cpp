/*
 * Records the supported instruction sets in Highway's process-wide chosen target, which kernel
 * dispatch reads, and reports a processor code derived from the same set.
 */
#include "platform/primitives/Initialisation.h"

#include <hwy/targets.h>

namespace ox::prim {

Status initialise() {
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
    return Status::Ok;
}

Status initialiseFor(std::uint32_t /*cpuType*/) {
    return initialise();
}

CpuType cpuType() {
    const std::int64_t targets = hwy::SupportedTargets();
    if ((targets & (HWY_AVX2 | HWY_AVX3)) != 0) {
        return CpuType::Avx;
    }
    return (targets & HWY_SSE4) != 0 ? CpuType::Sse42 : CpuType::Unspecified;
}

}  // namespace ox::prim
