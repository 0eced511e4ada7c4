/*
 * Counts living LargePass objects in one process-wide atomic; the caller's own counts too, hence
 * the comparison with 1.
 */
#include "platform/primitives/LargePass.h"

#include <atomic>

namespace ox::prim {
namespace {

std::atomic<int> s_running{0};

}  // namespace

LargePass::LargePass() {
    s_running.fetch_add(1, std::memory_order_relaxed);
}

LargePass::~LargePass() {
    s_running.fetch_sub(1, std::memory_order_relaxed);
}

bool LargePass::crowded() const {
    return s_running.load(std::memory_order_relaxed) > 1;
}

}  // namespace ox::prim
