// What the vector kernels share. Include it after <hwy/foreach_target.h>: it is read once for each instruction set.
#if defined(OX_PRIMITIVES_VECTORS_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef OX_PRIMITIVES_VECTORS_INL_H
#undef OX_PRIMITIVES_VECTORS_INL_H
#else
#define OX_PRIMITIVES_VECTORS_INL_H
#endif

#include <hwy/highway.h>

#include <cstddef>

#ifndef OX_VECTOR_BODY
// Marks a loop body for forEachVector that runs for every vector and should be inlined into the loop always, as
// the compiler does not always do for a lambda of some size.
#define OX_VECTOR_BODY HWY_ATTR __attribute__((always_inline))
#endif

HWY_BEFORE_NAMESPACE();
namespace ox::prim::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Calls body(d, x) to cover the positions 0 to count - 1 exactly once, with hn::Lanes(d) of them a call: whole
// vectors first, then short ones, then single lanes. So one body serves the ends of rows too, touches nothing
// beyond them, and may work in place. `Lane` is the widest type that the body computes with.
template <class Lane, class Body>
HWY_INLINE void forEachVector(int count, const Body& body) {
    const auto end = static_cast<std::size_t>(count);
    std::size_t x = 0;
    const auto run = [&](auto d) HWY_ATTR {
        for (const std::size_t lanes = hn::Lanes(d); x + lanes <= end; x += lanes) {
            body(d, x);
        }
    };
    run(hn::ScalableTag<Lane>());
#if HWY_MAX_BYTES > 16
    run(hn::CappedTag<Lane, 16 / sizeof(Lane)>());
#endif
#if HWY_TARGET != HWY_SCALAR
    run(hn::CappedTag<Lane, 1>());
#endif
}

// Loads one sample for each of the wider lanes of `d`.
template <class D, class Sample>
HWY_INLINE hn::Vec<D> loadPromoted(D d, const Sample* from) {
    return hn::PromoteTo(d, hn::LoadU(hn::Rebind<Sample, D>(), from));
}

// Stores the signed lanes of `value` as narrower samples, saturating.
template <class D, class Sample>
HWY_INLINE void storeDemoted(hn::Vec<D> value, D /*d*/, Sample* to) {
    const hn::Rebind<Sample, D> narrow;
    hn::StoreU(hn::DemoteTo(narrow, value), narrow, to);
}

}  // namespace ox::prim::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
