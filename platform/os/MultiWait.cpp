#include "platform/os/MultiWait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/os/ErrorCodes.h"

namespace ox::os {

void Deadline::sleepOn(std::atomic<uint32_t>& word, uint32_t seen) const {
    timespec end{};
    if (m_end) {
        const auto seconds = std::chrono::floor<std::chrono::seconds>(m_end->time_since_epoch());
        end = {seconds.count(), std::chrono::nanoseconds(m_end->time_since_epoch() - seconds).count()};
    }
    ::syscall(SYS_futex, &word, FUTEX_WAIT_BITSET, seen, m_end ? &end : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
}

void wakeAll(std::atomic<uint32_t>& word) {
    ::syscall(SYS_futex, &word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

WaitStatus MultiWait::run(bool waitForAll, uint32_t timeout, size_t& index) {
    constexpr uint32_t kPollInterval = 1;
    const Deadline deadline(timeout);
    // A wait for all gives back what it took in vain, and would wake itself by that.
    bool mustPoll = waitForAll;
    if (!waitForAll) {
        for (Waitable* object : m_objects) {
            mustPoll |= !object->subscribe(*this);
        }
    }
    WaitStatus status = WaitStatus::Timeout;
    for (;;) {
        const uint32_t seen = m_wakeUps;
        status = waitForAll ? tryAll(index) : tryAny(index);
        if (status != WaitStatus::Timeout || deadline.hasPassed()) {
            break;
        }
        (mustPoll ? Deadline(kPollInterval) : deadline).sleepOn(m_wakeUps, seen);
    }
    for (Waitable* object : m_objects) {
        object->unsubscribe(*this);
    }
    return status;
}

void MultiWait::wake() {
    ++m_wakeUps;
    wakeAll(m_wakeUps);
}

WaitStatus MultiWait::tryAny(size_t& index) {
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const WaitStatus status = m_objects[i]->wait(0);
        if (status == WaitStatus::Signalled || status == WaitStatus::Abandoned) {
            index = i;
        }
        if (status != WaitStatus::Timeout) {
            return status;
        }
    }
    return WaitStatus::Timeout;
}

WaitStatus MultiWait::tryAll(size_t& index) {
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const WaitStatus status = m_objects[i]->wait(0);
        if (status == WaitStatus::Abandoned) {
            m_abandoned = i;
        } else if (status != WaitStatus::Signalled) {
            for (Waitable* taken : m_objects.first(i)) {
                taken->undoWait();
            }
            return status;
        }
    }
    index = m_abandoned.value_or(0);
    return m_abandoned ? WaitStatus::Abandoned : WaitStatus::Signalled;
}

WaitStatus waitForMultiple(std::span<Waitable* const> objects, bool waitForAll, uint32_t timeout, size_t& index) {
    if (objects.empty() || objects.size() > kMaxWaitObjects || std::ranges::count(objects, nullptr) > 0) {
        setLastError(kErrorInvalidParameter);
        return WaitStatus::Failed;
    }
    return MultiWait(objects).run(waitForAll, timeout, index);
}

}  // namespace ox::os
