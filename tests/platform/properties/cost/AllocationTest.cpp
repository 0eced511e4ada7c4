// A program of its own, because it replaces the global allocator.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/platform/properties/Hooks.h"

namespace {
// Counted per thread, so that allocations on other threads do not disturb the test.
thread_local int t_allocations = 0;
}

void* operator new(std::size_t size) {
    ++t_allocations;
    // Memory comes from malloc, so the replaced delete operators must hand it to free.
    return std::malloc(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace ox::test {

TEST(Cost, WhatEveryFrameDoesAllocatesNothing) {
    Hooks hooks;
    ScratchList root;
    const ListBuilder base = root.addList(0, "Base").onChange(hooks.onChange([](CCompAccess) {}));
    base.addInt(0, "Count").range(0, 100);
    base.addDouble(1, "Gain");
    const CCompAccess derived = CComponentList::AddCopy(root, base, "Derived");
    // The setup must have been counted; otherwise a zero at the end would prove nothing.
    ASSERT_GT(t_allocations, 0);

    t_allocations = 0;
    // Counting from 1 makes each write a real change, as Count starts at 0.
    for (int frame = 1; frame <= 3; ++frame) {
        base.child(0).propWriteI(frame);
        derived.child(1).propWriteF(derived.compFirstChild()[0].propReadI());
        derived.compGetInfo15();
    }
    EXPECT_EQ(t_allocations, 0);
    EXPECT_EQ(derived.child(1).propReadF(), 3.0);
}

}  // namespace ox::test
