// A thread with a priority and a join that can time out, and thread-local storage slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace ox::os {

// Used by one thread at a time. Destroying it leaves a thread that was not joined running.
class Thread {
public:
    // The stack is at least as large as asked for. Null on failure.
    static std::unique_ptr<Thread> start(std::function<void()> body, size_t stackSize = 0);
    virtual ~Thread() = default;

    // False when the thread has not ended within the time-out in milliseconds.
    virtual bool join(uint32_t timeout) = 0;

    // From -15 (idle) over 0 (the process's own) to 15 (time critical). It becomes a nice value as
    // far as the process may set one, and never a real-time policy.
    virtual void setPriority(int priority) = 0;
};

constexpr uint32_t kNoTlsSlot = 0xFFFFFFFF;

uint32_t tlsAlloc();
bool tlsFree(uint32_t slot);
void* tlsGetValue(uint32_t slot);
bool tlsSetValue(uint32_t slot, void* value);

}  // namespace ox::os
