// Picks the form of a vector kernel that suits this processor. Unlike Highway's HWY_EXPORT, it takes templates:
//
//     OX_DISPATCH(mirror<Sample, Channels>)(src, dst);
//
// Use it under `#if HWY_ONCE`, in the namespace that holds the kernel's HWY_NAMESPACE.
#pragma once

#include <hwy/highway.h>

#include <cstdint>
#include <type_traits>

namespace ox::prim {

// Named forms that a processor can run, given the instruction set that Highway chose for it: that one, or the best
// below it. An x86 instruction set has a lower bit than every one that it extends, so a newer one than AVX-512 (which
// Highway may compile and choose on some processors) runs the AVX-512 form. A form that was not compiled is null;
// the portable one is always compiled, and runs anywhere.
template <class Kernel>
Kernel chooseForm(Kernel portable, std::type_identity_t<Kernel> avx512, std::type_identity_t<Kernel> avx2,
                  std::type_identity_t<Kernel> sse4) {
    hwy::ChosenTarget& target = hwy::GetChosenTarget();
    if (!target.IsInitialized()) {
        target.Update(hwy::SupportedTargets());
    }
    const std::int64_t chosen = std::int64_t{1} << target.GetIndex();
    if (avx512 != nullptr && chosen <= HWY_CHOSEN_TARGET_SHIFT(HWY_AVX3)) {
        return avx512;
    }
    if (avx2 != nullptr && chosen <= HWY_CHOSEN_TARGET_SHIFT(HWY_AVX2)) {
        return avx2;
    }
    if (sse4 != nullptr && chosen <= HWY_CHOSEN_TARGET_SHIFT(HWY_SSE4)) {
        return sse4;
    }
    return portable;
}

// The instruction sets whose forms chooseForm names, where they are compiled: the forms that a test can run.
inline constexpr std::int64_t kNamedForms = HWY_TARGETS & (HWY_AVX3 | HWY_AVX2 | HWY_SSE4 | HWY_STATIC_TARGET);

}  // namespace ox::prim

#if HWY_TARGETS & HWY_AVX3
#define OX_FORM_AVX3(...) &N_AVX3::__VA_ARGS__
#else
#define OX_FORM_AVX3(...) nullptr
#endif
#if HWY_TARGETS & HWY_AVX2
#define OX_FORM_AVX2(...) &N_AVX2::__VA_ARGS__
#else
#define OX_FORM_AVX2(...) nullptr
#endif
#if HWY_TARGETS & HWY_SSE4
#define OX_FORM_SSE4(...) &N_SSE4::__VA_ARGS__
#else
#define OX_FORM_SSE4(...) nullptr
#endif

// Under HWY_ONCE, HWY_NAMESPACE is that of the static target, the portable form.
#define OX_DISPATCH(...)                                                                                      \
    ::ox::prim::chooseForm(&HWY_NAMESPACE::__VA_ARGS__, OX_FORM_AVX3(__VA_ARGS__), OX_FORM_AVX2(__VA_ARGS__), \
                           OX_FORM_SSE4(__VA_ARGS__))
