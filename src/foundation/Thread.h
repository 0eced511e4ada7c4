// A thread that its owner starts, re-prioritises and ends, and that ends cooperatively: `end` turns
// the run flag off and waits, but never stops the thread from outside. Also thread-local storage.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/UsageInfo.h"

namespace ox {

namespace os {
class Thread;
}

// The argument of `begin`; the exit code is ignored.
using ThreadFunction = uint32_t (*)(void* argument);

// The steps of the priority scale. Other values count as normal.
enum ThreadPriority : uint32_t {
    tpIdle = 0,
    tpLowest = 1,
    tpBelowNormal = 2,
    tpNormal = 3,
    tpAboveNormal = 4,
    tpHighest = 5,
    tpTimeCritical = 6,
};

class CThread {
public:
    CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;
    // Ends the thread as `end` without time-out.
    ~CThread();

    // The run flag, which may be null, is set now and cleared by `end`; the thread function polls it.
    // A stack size of 0 is the system's default. A second begin forgets the first thread.
    void begin(ThreadFunction function, void* argument, std::atomic<bool>* runFlag, size_t stackSize = 0);
    // Clears the run flag and waits at most `timeout` ms; a thread still running then goes on alone.
    void end(uint32_t timeout);

    // Kept as given and applied best-effort, never as real-time, now or when the thread starts.
    void setPriority(uint32_t priority);
    uint32_t getPriority() const { return m_priority; }

private:
    void applyPriority();

    std::unique_ptr<os::Thread> m_thread;
    std::atomic<bool>* m_runFlag = nullptr;
    uint32_t m_priority = tpNormal;

    USAGE(CThread)
};

constexpr uint32_t kNoTlsSlot = 0xFFFFFFFF;

uint32_t tlsAlloc();
bool tlsFree(uint32_t slot);
void* tlsGetValue(uint32_t slot);
bool tlsSetValue(uint32_t slot, void* value);

}  // namespace ox
