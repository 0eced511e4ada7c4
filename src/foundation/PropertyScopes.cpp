#include "foundation/PropertyScopes.h"

#include <utility>

namespace ox {

namespace {

// The outermost list scope that this thread holds through the guard. A plain pointer: a thread-local object with a
// destructor would keep the module from being unloaded.
thread_local CPropLibScope303* t_outermost = nullptr;

}  // namespace

CPropLibScope303::CPropLibScope303(int timeout_ms) : m_held(phListScopeBegin(timeout_ms) == PropError::None) {
    if (m_held && t_outermost == nullptr) {
        t_outermost = this;
    }
}

CPropLibScope303::~CPropLibScope303() {
    if (!m_held) {
        return;
    }
    phListScopeEnd();
    if (t_outermost != this) {
        return;
    }
    t_outermost = nullptr;
    // An action that begins a scope of its own is the outermost again, and runs what it hands in itself.
    for (std::function<void()>& action : m_afterScope) {
        action();
    }
}

bool CPropLibScope303::heldByThisThread() {
    return t_outermost != nullptr;
}

void CPropLibScope303::whenEnded(std::function<void()> action) {
    if (t_outermost == nullptr) {
        action();
        return;
    }
    t_outermost->m_afterScope.push_back(std::move(action));
}

}  // namespace ox
