// A mutex is a robust POSIX mutex in shared memory: the kernel reports an owner that has died.
#include <pthread.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "platform/os/ErrorCodes.h"
#include "platform/os/Files.h"
#include "platform/os/MultiWait.h"
#include "platform/os/SharedMemory.h"

namespace ox::os {
namespace {

struct MutexState {
    pthread_mutex_t mutex;
    std::atomic<pid_t> owner;  // thread id, 0 while free
    std::atomic<uint32_t> depth;
    std::atomic<bool> abandoned;

    void initialise() {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }

    WaitStatus lock(bool block) {
        int result = pthread_mutex_trylock(&mutex);
        if (result == EBUSY && block) {
            result = pthread_mutex_lock(&mutex);
        }
        switch (result) {
            case EBUSY:
                return WaitStatus::Timeout;
            case EDEADLK:
                ++depth;
                return WaitStatus::Signalled;
            case EOWNERDEAD:
                pthread_mutex_consistent(&mutex);
                abandoned = true;
                [[fallthrough]];
            case 0:
                owner = ::gettid();
                depth = 1;
                return abandoned.exchange(false) ? WaitStatus::Abandoned : WaitStatus::Signalled;
            default:
                setLastError(errorFromErrno(result));
                return WaitStatus::Failed;
        }
    }

    void release() {
        owner = 0;
        pthread_mutex_unlock(&mutex);
    }
};

// The one mapping of a mutex in this process. The owning thread's list of robust mutexes points
// into it, so it must not be unmapped while a thread of this process owns the mutex.
class MappedMutex {
public:
    explicit MappedMutex(std::unique_ptr<SharedMemory> memory) : m_memory(std::move(memory)) {}

    ~MappedMutex() {
        const pid_t owner = state().owner;
        if (owner == ::gettid()) {
            state().abandoned = true;
            state().release();
        } else if (owner != 0 && ::tgkill(::getpid(), owner, 0) == 0) {
            m_memory->keepMapped();
        }
    }

    MutexState& state() const { return *static_cast<MutexState*>(m_memory->data()); }

private:
    std::unique_ptr<SharedMemory> m_memory;
};

std::shared_ptr<MappedMutex> mapMutex(bool owned, const char* name) {
    auto memory = SharedMemory::open(SharedMemory::Kind::Mutex, name, sizeof(MutexState), [owned](void* place) {
        auto* state = new (place) MutexState{};
        state->initialise();
        if (owned) {
            state->lock(false);
        }
    });
    return memory ? std::make_shared<MappedMutex>(std::move(memory)) : nullptr;
}

std::mutex namedGuard;
std::map<std::tuple<pid_t, std::string, std::string>, std::weak_ptr<MappedMutex>> namedMutexes;

std::shared_ptr<MappedMutex> findOrMapMutex(bool owned, const char* name) {
    const std::lock_guard lock(namedGuard);
    std::erase_if(namedMutexes, [](const auto& entry) { return entry.second.expired(); });
    auto& known = namedMutexes[{::getpid(), homeFolder(), name}];
    auto mutex = known.lock();
    if (!mutex) {
        known = mutex = mapMutex(owned, name);
    }
    return mutex;
}

class RobustMutex final : public Mutex {
public:
    explicit RobustMutex(std::shared_ptr<MappedMutex> mapped) : m_mapped(std::move(mapped)) {}

    WaitStatus wait(uint32_t timeout) override {
        if (timeout == 0 || timeout == kInfinite) {
            return m_mapped->state().lock(timeout == kInfinite);
        }
        Waitable* const self[] = {this};
        size_t index = 0;
        return waitForMultiple(self, false, timeout, index);
    }

    bool unlock() override {
        MutexState& state = m_mapped->state();
        if (state.owner != ::gettid()) {
            setLastError(kErrorNotOwner);
            return false;
        }
        if (--state.depth == 0) {
            state.release();
        }
        return true;
    }

private:
    void undoWait() override { unlock(); }

    std::shared_ptr<MappedMutex> m_mapped;
};

}  // namespace

std::unique_ptr<Mutex> Mutex::create(bool owned, const char* name) {
    auto mapped = name == nullptr || *name == '\0' ? mapMutex(owned, nullptr) : findOrMapMutex(owned, name);
    return mapped ? std::make_unique<RobustMutex>(std::move(mapped)) : nullptr;
}

bool Mutex::exists(const char* name) {
    return SharedMemory::exists(SharedMemory::Kind::Mutex, name);
}

}  // namespace ox::os
