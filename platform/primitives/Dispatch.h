// Picks the form of a vector kernel that suits this processor. Unlike Highway's HWY_EXPORT, it takes templates:
//
//     OX_DISPATCH(mirror<Sample, Channels>)(src, dst);
//
// Use it under `#if HWY_ONCE`, in the namespace that holds the kernel's HWY_NAMESPACE.
#pragma once

#include <hwy/highway.h>

#include <cstdint>

namespace ox::prim {

template <class Kernel>
Kernel chooseForm(Kernel avx512, Kernel avx2, Kernel sse4, Kernel portable) {
    hwy::ChosenTarget& target = hwy::GetChosenTarget();
    if (!target.IsInitialized()) {
        target.Update(hwy::SupportedTargets());
    }
    const std::int64_t chosen = std::int64_t{1} << target.GetIndex();
    if (chosen == HWY_CHOSEN_TARGET_SHIFT(HWY_AVX3)) {
        return avx512;
    }
    if (chosen == HWY_CHOSEN_TARGET_SHIFT(HWY_AVX2)) {
        return avx2;
    }
    return chosen == HWY_CHOSEN_TARGET_SHIFT(HWY_SSE4) ? sse4 : portable;
}

}  // namespace ox::prim

#if (HWY_TARGETS & HWY_AVX3) && (HWY_TARGETS & HWY_AVX2) && (HWY_TARGETS & HWY_SSE4)
#define OX_DISPATCH(...)                                                                     \
    ::ox::prim::chooseForm(&N_AVX3::__VA_ARGS__, &N_AVX2::__VA_ARGS__, &N_SSE4::__VA_ARGS__, \
                           &HWY_NAMESPACE::__VA_ARGS__)
#else
#define OX_DISPATCH(...) (&HWY_NAMESPACE::__VA_ARGS__)
#endif
