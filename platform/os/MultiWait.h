// What the waitable objects share inside this library: deadlines, sleeping on a word, and one
// thread's wait for several objects.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>

#include "platform/os/Waitable.h"

namespace ox::os {

class Deadline {
public:
    explicit Deadline(uint32_t timeout) {
        if (timeout != kInfinite) {
            m_end = Clock::now() + std::chrono::milliseconds(timeout);
        }
    }

    bool hasPassed() const { return m_end && Clock::now() >= *m_end; }

    // Returns at the deadline, when woken, at once when the word differs from `seen`, or for no reason.
    void sleepOn(std::atomic<uint32_t>& word, uint32_t seen) const;

private:
    using Clock = std::chrono::steady_clock;

    std::optional<Clock::time_point> m_end;
};

// Wakes the threads of all processes that sleep on the word.
void wakeAll(std::atomic<uint32_t>& word);

class MultiWait {
public:
    explicit MultiWait(std::span<Waitable* const> objects) : m_objects(objects) {}

    WaitStatus run(bool waitForAll, uint32_t timeout, size_t& index);
    void wake();

private:
    WaitStatus tryAny(size_t& index);
    WaitStatus tryAll(size_t& index);

    std::span<Waitable* const> m_objects;
    std::atomic<uint32_t> m_wakeUps = 0;
    std::optional<size_t> m_abandoned;
};

}  // namespace ox::os
