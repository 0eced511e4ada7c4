// Events, semaphores and mutexes, and the wait for several of them. An object with a name is shared
// with every process that has the same home folder, and is gone with its last holder. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace ox::os {

// Time-outs are in milliseconds.
constexpr uint32_t kInfinite = 0xFFFFFFFF;

enum class WaitStatus {
    Signalled,
    Abandoned,  // the mutex's owner ended without releasing it; the caller owns it now
    Timeout,
    Failed,  // see lastError()
};

class MultiWait;

class Waitable {
public:
    Waitable() = default;
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;
    virtual ~Waitable() = default;

    virtual WaitStatus wait(uint32_t timeout) = 0;

private:
    friend class MultiWait;

    // Gives back what a successful wait took.
    virtual void undoWait() = 0;
    // Has the object wake the wait whenever it is signalled; false when it cannot and must be polled.
    virtual bool subscribe(MultiWait&) { return false; }
    virtual void unsubscribe(MultiWait&) {}
};

// The factories open the object of that name when there is one and then ignore their other
// arguments. A null name makes an object of this process. They return null on failure.

// A thread that an event has released may destroy it at once.
class Event : public Waitable {
public:
    static std::unique_ptr<Event> create(bool manualReset, bool signalled, const char* name = nullptr);

    virtual void set() = 0;
    virtual void reset() = 0;
};

class Semaphore : public Waitable {
public:
    static std::unique_ptr<Semaphore> create(uint32_t count, uint32_t maximum, const char* name = nullptr);

    // Changes nothing and fails when the count would exceed the maximum.
    virtual bool release(uint32_t count, int32_t* previous = nullptr) = 0;
};

// Recursive. It counts as abandoned also when the owning thread closes the process's last object for it.
class Mutex : public Waitable {
public:
    static std::unique_ptr<Mutex> create(bool owned, const char* name = nullptr);
    static bool exists(const char* name);

    // Fails for a thread that does not own the mutex.
    virtual bool unlock() = 0;
};

constexpr size_t kMaxWaitObjects = 64;

// Waits for the first signalled object in list order, or for all at once. The index is written only
// with Signalled and Abandoned. Fails for an empty or too long list and for a null object.
WaitStatus waitForMultiple(std::span<Waitable* const> objects, bool waitForAll, uint32_t timeout, size_t& index);

}  // namespace ox::os
