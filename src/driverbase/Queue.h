// The first-in-first-out queue between the threads of a driver instance, and the event through
// which one consumer waits on several such queues. Any thread may call any operation of a queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace ox {

enum class PushResult : int { Queued = 0, Full = -1, Terminated = -2 };
enum class PopResult : std::uint32_t { Woken = 0, Item = 1, Timeout = 2 };

namespace detail {

// Time-outs are milliseconds; the largest one never elapses.
template <class Predicate>
bool waitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, std::uint32_t timeout_ms,
               Predicate done) {
    if (timeout_ms == UINT32_MAX) {
        changed.wait(lock, done);
        return true;
    }
    return done() || (timeout_ms != 0 && changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), done));
}

// First in, first out, in slots that are kept: it grows when full and never shrinks, so that a queue in steady use
// allocates nothing. Only the items that it holds exist.
template <class T>
class Ring {
public:
    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }
    T& front() { return *m_slots[m_first]; }

    void push_back(const T& item) {
        if (m_count == m_slots.size()) {
            grow();
        }
        m_slots[(m_first + m_count) % m_slots.size()].emplace(item);
        ++m_count;
    }
    void pop_front() {
        m_slots[m_first].reset();
        m_first = (m_first + 1) % m_slots.size();
        --m_count;
    }

private:
    static constexpr std::size_t kFirstSlots = 8;

    void grow() {
        std::vector<std::optional<T>> larger(m_slots.empty() ? kFirstSlots : 2 * m_slots.size());
        for (std::size_t i = 0; i < m_count; ++i) {
            larger[i] = std::move(m_slots[(m_first + i) % m_slots.size()]);
        }
        m_slots = std::move(larger);
        m_first = 0;
    }

    std::vector<std::optional<T>> m_slots;
    std::size_t m_first = 0;
    std::size_t m_count = 0;
};

}  // namespace detail

template <class T>
class CQueue;

// Remembers which queue reported an item last. It has a single waiter.
template <class T>
class CQueueEvent {
public:
    void reset() {
        const std::lock_guard lock(m_lock);
        m_lastQueue = nullptr;
    }

    void notify(CQueue<T>* queue) {
        {
            const std::lock_guard lock(m_lock);
            m_lastQueue = queue;
        }
        m_reported.notify_one();
    }

    // The queue that reported last since reset(), or null when none does within the time-out.
    CQueue<T>* waitForQueue(std::uint32_t timeout_ms) {
        std::unique_lock lock(m_lock);
        detail::waitUntil(m_reported, lock, timeout_ms, [this] { return m_lastQueue != nullptr; });
        return m_lastQueue;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_reported;
    CQueue<T>* m_lastQueue = nullptr;
};

template <class T>
class CQueue {
public:
    static constexpr std::uint32_t kUnlimited = 0x7fffffff;

    explicit CQueue(std::uint32_t capacity = kUnlimited, CQueueEvent<T>* notifyTarget = nullptr)
        : m_capacity(capacity), m_notifyTarget(notifyTarget) {}

    // Consumers that are still waiting leave first: their wait is abandoned.
    ~CQueue() {
        std::unique_lock lock(m_lock);
        m_terminated = true;
        m_closing = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_consumers == 0; });
    }

    PushResult push(const T& item) {
        {
            const std::lock_guard lock(m_lock);
            if (m_items.size() >= m_capacity) {
                return PushResult::Full;
            }
            if (m_terminated) {
                return PushResult::Terminated;
            }
            m_items.push_back(item);
            if (m_notifying) {
                m_notifyTarget->notify(this);
            }
        }
        m_changed.notify_one();
        return PushResult::Queued;
    }

    // Takes the first item into `out`, which may be null. An empty queue, terminated or not, waits for an
    // item, a wake-up or the time-out.
    PopResult pop(std::uint32_t timeout_ms, T* out) {
        std::unique_lock lock(m_lock);
        const std::uint64_t wakeUps = m_wakeUps;
        ++m_consumers;
        const bool ended = detail::waitUntil(m_changed, lock, timeout_ms,
                                             [&] { return !m_items.empty() || m_wakeUps != wakeUps || m_closing; });
        --m_consumers;
        if (m_closing) {
            m_changed.notify_all();
        }
        if (!ended) {
            return PopResult::Timeout;
        }
        if (m_items.empty()) {
            return PopResult::Woken;
        }
        if (out != nullptr) {
            *out = m_items.front();
        }
        m_items.pop_front();
        return PopResult::Item;
    }

    // Whether a pop() is waiting at this moment.
    bool hasConsumer() const {
        const std::lock_guard lock(m_lock);
        return m_consumers > 0;
    }

    std::size_t size() const {
        const std::lock_guard lock(m_lock);
        return m_items.size();
    }

    // While notification is on, the queue reports to its target when it holds or receives an item.
    // Answers whether it is on now.
    bool enableNotification(bool on) {
        const std::lock_guard lock(m_lock);
        m_notifying = on && m_notifyTarget != nullptr;
        if (m_notifying && !m_items.empty()) {
            m_notifyTarget->notify(this);
        }
        return m_notifying;
    }

    // Refuses all later items; those queued can still be taken. Ends no wait: a consumer that must
    // stop is woken. Answers whether it did so already.
    bool terminate() {
        const std::lock_guard lock(m_lock);
        const bool before = m_terminated;
        m_terminated = true;
        return before;
    }

    // Ends every pop() that is waiting at this moment. A later one is not affected.
    void wakeUp() {
        const std::lock_guard lock(m_lock);
        ++m_wakeUps;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    detail::Ring<T> m_items;
    const std::uint32_t m_capacity;
    CQueueEvent<T>* const m_notifyTarget;
    bool m_notifying = false;
    bool m_terminated = false;
    bool m_closing = false;  // set by the destructor, which abandons every wait
    std::uint64_t m_wakeUps = 0;
    int m_consumers = 0;
};

// Keeps the notification of a queue on for the length of one wait.
template <class T>
class QueueEventScope {
public:
    QueueEventScope(CQueue<T>& queue, bool enable) : m_queue(queue) { m_queue.enableNotification(enable); }
    ~QueueEventScope() { m_queue.enableNotification(false); }
    QueueEventScope(const QueueEventScope&) = delete;
    QueueEventScope& operator=(const QueueEventScope&) = delete;

private:
    CQueue<T>& m_queue;
};

}  // namespace ox
