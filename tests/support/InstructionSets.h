// Runs a test's body with each form of the vector kernels that this machine can execute.
// The test program must link ox_primitives.
#pragma once

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>

#include "platform/primitives/Dispatch.h"

namespace ox::test {

// Each instruction set that has a form of its own; any other that Highway compiles runs one of these.
template <class Body>
void forEachInstructionSet(const Body& body) {
    struct Restore {
        ~Restore() {
            hwy::SetSupportedTargetsForTest(0);
            hwy::GetChosenTarget().DeInit();
        }
    } restore;
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        if ((target & prim::kNamedForms) == 0) {
            continue;
        }
        SCOPED_TRACE(hwy::TargetName(target));
        hwy::SetSupportedTargetsForTest(target);
        hwy::GetChosenTarget().Update(target);
        body();
    }
}

}  // namespace ox::test
