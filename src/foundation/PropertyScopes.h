// Scope guards over the property library. Each belongs to the thread that made it.
#pragma once

#include <functional>
#include <vector>

#include "foundation/CompAccess.h"
#include "platform/properties/PropHandling.h"

namespace ox {

// Keeps the texts alive that the library lends by pointer.
class CPropLibScope301 {
public:
    CPropLibScope301() { phScopeBegin(0); }
    CPropLibScope301(const CPropLibScope301&) = delete;
    CPropLibScope301& operator=(const CPropLibScope301&) = delete;
    ~CPropLibScope301() { phScopeEnd(); }
};

// Keeps enumeration, loading and saving apart from each other; ordinary calls go on. After a
// time-out the caller proceeds without the scope.
//
// There is one list scope for the whole process, so whatever holds it holds up every camera's loads and saves, and
// through them their requests. Code that would wait for another thread, a worker or a picture, inside it hands the
// wait to whenEnded instead.
class CPropLibScope303 {
public:
    explicit CPropLibScope303(int timeout_ms = -1);
    CPropLibScope303(const CPropLibScope303&) = delete;
    CPropLibScope303& operator=(const CPropLibScope303&) = delete;
    ~CPropLibScope303();

    // Whether this thread holds a list scope that it began through this guard.
    static bool heldByThisThread();
    // Runs `action` on this thread once it holds no list scope of this guard any more: at once when it holds none,
    // else right after its outermost one has ended, in the order they were handed in. It must not throw.
    static void whenEnded(std::function<void()> action);

private:
    bool m_held;
    std::vector<std::function<void()>> m_afterScope;  // of the outermost scope only
};

// Made with true, it suspends the change handlers in and below a component. When the last guard
// goes, each of them runs once, whether or not anything has changed.
class CCompParamGuard {
public:
    CCompParamGuard(CCompAccess component, bool suspend) : m_component(component), m_restore(!suspend) {
        component.compSetParam(CompParam::SuspendHandlers, TaggedValue::ofInt(suspend));
    }
    CCompParamGuard(const CCompParamGuard&) = delete;
    CCompParamGuard& operator=(const CCompParamGuard&) = delete;
    ~CCompParamGuard() {
        // It can only fail when the component has been deleted, and then nothing is left to restore.
        const TaggedValue restore = TaggedValue::ofInt(m_restore);
        phSetCompParam(m_component.hObj(), CompParam::SuspendHandlers, &restore, 1);
    }

private:
    CCompAccess m_component;
    bool m_restore;
};

}  // namespace ox
