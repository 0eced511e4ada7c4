/*
 * Runs a callable on a POSIX thread and announces its end through an event, so that a join can
 * give up after a time-out. The new thread and its PosixThread each hold a reference to one
 * ThreadState, so either may be destroyed first. runThread() publishes the kernel thread id there,
 * runs the body and sets the event last. The slot functions wrap pthread keys directly.
 */
#include "platform/os/Thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <mutex>

#include "platform/os/ErrorCodes.h"
#include "platform/os/Waitable.h"

namespace ox::os {
namespace {

// Shared by the thread and its owner, either of which may go first.
struct ThreadState {
    std::function<void()> body;
    const std::unique_ptr<Event> ended = Event::create(true, false);
    std::mutex guard;
    pid_t id = 0;  // only while the body runs
    int priority = 0;

    // A priority chosen before the thread had an id takes effect here. Clearing the id under the
    // guard keeps setPriority() from reaching another thread that is given the same id later.
    void setId(pid_t newId) {
        const std::lock_guard lock(guard);
        id = newId;
        applyPriority();
    }

    // The caller holds the guard. A higher priority means a lower nice value: with the process at
    // nice 0, priority 5 gives -5. A refusal by the kernel is ignored.
    void applyPriority() const {
        if (id != 0) {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(id),
                          ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid())) - priority);
        }
    }
};
using SharedState = std::shared_ptr<ThreadState>;

void* runThread(void* argument) {
    const std::unique_ptr<SharedState> reference(static_cast<SharedState*>(argument));
    ThreadState& state = **reference;
    state.setId(::gettid());
    state.body();
    // Destroys the captures before the event is set, so they are gone once join() succeeds.
    state.body = nullptr;
    state.setId(0);
    state.ended->set();
    return nullptr;
}

class PosixThread final : public Thread {
public:
    PosixThread(pthread_t thread, SharedState state) : m_thread(thread), m_state(std::move(state)) {}

    ~PosixThread() override {
        if (!m_joined) {
            pthread_detach(m_thread);
        }
    }

    // pthread_join() has no time-out, so the event is waited for first. A thread that joins itself
    // gets false at once, and after a success later calls return true without joining again.
    bool join(uint32_t timeout) override {
        if (!m_joined && pthread_equal(m_thread, pthread_self()) == 0 &&
            m_state->ended->wait(timeout) == WaitStatus::Signalled) {
            m_joined = pthread_join(m_thread, nullptr) == 0;
        }
        return m_joined;
    }

    void setPriority(int priority) override {
        const std::lock_guard lock(m_state->guard);
        m_state->priority = priority;
        m_state->applyPriority();
    }

private:
    pthread_t m_thread;
    SharedState m_state;
    bool m_joined = false;
};

}  // namespace

std::unique_ptr<Thread> Thread::start(std::function<void()> body, size_t stackSize) {
    auto state = std::make_shared<ThreadState>();
    state->body = std::move(body);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    size_t defaultSize = 0;
    pthread_attr_getstacksize(&attributes, &defaultSize);
    if (stackSize > defaultSize) {
        pthread_attr_setstacksize(&attributes, stackSize);
    }
    // Freed here if pthread_create() fails, otherwise by runThread().
    auto reference = std::make_unique<SharedState>(state);
    pthread_t thread{};
    const int result = pthread_create(&thread, &attributes, runThread, reference.get());
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        setLastError(kErrorNoSystemResources);
        return nullptr;
    }
    static_cast<void>(reference.release());  // the thread owns it now
    return std::make_unique<PosixThread>(thread, std::move(state));
}

uint32_t tlsAlloc() {
    pthread_key_t key{};
    return pthread_key_create(&key, nullptr) == 0 ? key : kNoTlsSlot;
}

bool tlsFree(uint32_t slot) {
    return pthread_key_delete(slot) == 0;
}

void* tlsGetValue(uint32_t slot) {
    return pthread_getspecific(slot);
}

bool tlsSetValue(uint32_t slot, void* value) {
    return pthread_setspecific(slot, value) == 0;
}

}  // namespace ox::os
