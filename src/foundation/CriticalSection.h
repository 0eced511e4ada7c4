// The lock of one process, and its scope guard, which is how the module usually holds it. The thread
// that holds it may enter it again and must leave it as often as it entered. Any thread.
#pragma once

#include <mutex>

#include "foundation/UsageInfo.h"

namespace ox {

class CCriticalSection {
public:
    CCriticalSection();
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
    ~CCriticalSection();

    void lock() { m_section.lock(); }
    void unlock() { m_section.unlock(); }
    // Never enters, even a free section: callers rely on the refusal.
    bool tryLock() { return false; }

private:
    std::recursive_mutex m_section;

    USAGE(CCriticalSection)
};

class CCriticalSectionLock {
public:
    explicit CCriticalSectionLock(CCriticalSection& section) : m_section(section) { m_section.lock(); }
    CCriticalSectionLock(const CCriticalSectionLock&) = delete;
    CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;
    ~CCriticalSectionLock() { m_section.unlock(); }

private:
    CCriticalSection& m_section;
};

}  // namespace ox
