// A readers-writer lock for data that is read far more often than it is restructured. A reader takes
// only its own thread's shard, so readers on different cores share no cache line; a writer takes all.
// Not recursive.
#pragma once

#include <array>
#include <atomic>
#include <mutex>

namespace ox::props {

class ShardedLock {
public:
    void lock() {
        for (Shard& shard : m_shards) {
            shard.mutex.lock();
        }
    }
    void unlock() {
        for (auto shard = m_shards.rbegin(); shard != m_shards.rend(); ++shard) {
            shard->mutex.unlock();
        }
    }

    std::mutex& shardOfThisThread() {
        static thread_local unsigned ticket = 0;
        if (ticket == 0) [[unlikely]] {
            ticket = ++m_tickets;
        }
        return m_shards[ticket % m_shards.size()].mutex;
    }

private:
    struct alignas(64) Shard {
        std::mutex mutex;
    };

    std::array<Shard, 24> m_shards;
    std::atomic<unsigned> m_tickets = 0;
};

}  // namespace ox::props
