// Events and semaphores. Each is one atomic word that waiters sleep on, so a process that is killed
// leaves no lock behind.
#include <mutex>
#include <vector>

#include "platform/os/ErrorCodes.h"
#include "platform/os/MultiWait.h"
#include "platform/os/SharedMemory.h"

namespace ox::os {
namespace {

struct SignalState {
    std::atomic<uint32_t> word;
    std::atomic<uint32_t> sleepers;  // spares the wake-up call while nobody waits
    uint32_t parameter;              // an event's manual-reset flag, a semaphore's maximum
};

template <class Interface>
class Signal : public Interface {
public:
    bool open(SharedMemory::Kind kind, const char* name, uint32_t word, uint32_t parameter) {
        const auto initialise = [&](void* memory) { new (memory) SignalState{word, 0, parameter}; };
        if (name == nullptr) {
            initialise(&m_local);
            return true;
        }
        m_shared = SharedMemory::open(kind, name, sizeof(SignalState), initialise);
        if (m_shared) {
            m_state = static_cast<SignalState*>(m_shared->data());
        }
        return m_shared != nullptr;
    }

protected:
    // `take` gets the word and says whether the wait is over.
    template <class Take>
    WaitStatus waitUntil(uint32_t timeout, Take take) {
        uint32_t seen = m_state->word;
        if (take(seen)) {
            return WaitStatus::Signalled;
        }
        if (timeout == 0) {
            return WaitStatus::Timeout;
        }
        const Deadline deadline(timeout);
        ++m_state->sleepers;
        bool taken = false;
        while (!(taken = take(seen = m_state->word.load())) && !deadline.hasPassed()) {
            deadline.sleepOn(m_state->word, seen);
        }
        --m_state->sleepers;
        return taken ? WaitStatus::Signalled : WaitStatus::Timeout;
    }

    // Runs `change` on the word and wakes the waiters when it returns true.
    template <class Change>
    bool signal(Change change) {
        const std::lock_guard lock(m_guard);
        if (!change(m_state->word)) {
            return false;
        }
        if (m_state->sleepers > 0) {
            wakeAll(m_state->word);
        }
        for (MultiWait* subscriber : m_subscribers) {
            subscriber->wake();
        }
        return true;
    }

    // For the destructor: a thread that has just signalled the object may still be inside it.
    void waitForSignaller() { const std::lock_guard lock(m_guard); }

    SignalState& state() { return *m_state; }

private:
    bool subscribe(MultiWait& subscriber) override {
        const std::lock_guard lock(m_guard);
        m_subscribers.push_back(&subscriber);
        return !m_shared;
    }

    void unsubscribe(MultiWait& subscriber) override {
        const std::lock_guard lock(m_guard);
        std::erase(m_subscribers, &subscriber);
    }

    SignalState m_local{};
    std::unique_ptr<SharedMemory> m_shared;
    SignalState* m_state = &m_local;
    std::mutex m_guard;
    std::vector<MultiWait*> m_subscribers;
};

// The word counts the changes of state and is odd while the event is set. So a waiter notices a
// manual-reset event that was set and reset again while it slept.
class WordEvent final : public Signal<Event> {
public:
    ~WordEvent() override { waitForSignaller(); }

    WaitStatus wait(uint32_t timeout) override {
        if (!isManual()) {
            return waitUntil(timeout, [this](uint32_t seen) { return isSet(seen) && change(state().word, false); });
        }
        const uint32_t first = state().word;
        return waitUntil(timeout, [first](uint32_t seen) { return isSet(seen) || seen != first; });
    }

    void set() override {
        signal([](std::atomic<uint32_t>& word) { return change(word, true); });
    }

    void reset() override { change(state().word, false); }

private:
    static bool isSet(uint32_t word) { return (word & 1) != 0; }

    // False when the event was in that state already. The word is written even then, so that what
    // this thread did before is visible to the next waiter.
    static bool change(std::atomic<uint32_t>& word, bool set) {
        uint32_t seen = word;
        while (!word.compare_exchange_weak(seen, isSet(seen) == set ? seen : seen + 1)) {
        }
        return isSet(seen) != set;
    }

    bool isManual() { return state().parameter != 0; }

    void undoWait() override {
        if (!isManual()) {
            set();
        }
    }
};

class WordSemaphore final : public Signal<Semaphore> {
public:
    ~WordSemaphore() override { waitForSignaller(); }

    WaitStatus wait(uint32_t timeout) override {
        return waitUntil(timeout, [this](uint32_t& seen) { return takeOne(seen); });
    }

    bool release(uint32_t count, int32_t* previous) override {
        const uint32_t maximum = state().parameter;
        return signal([&](std::atomic<uint32_t>& word) {
            uint32_t seen = word;
            do {
                if (count == 0 || count > maximum - seen) {
                    setLastError(count == 0 ? kErrorInvalidParameter : kErrorTooManyPosts);
                    return false;
                }
            } while (!word.compare_exchange_weak(seen, seen + count));
            if (previous != nullptr) {
                *previous = static_cast<int32_t>(seen);
            }
            return true;
        });
    }

private:
    bool takeOne(uint32_t& seen) {
        while (seen > 0 && !state().word.compare_exchange_weak(seen, seen - 1)) {
        }
        return seen > 0;
    }

    void undoWait() override { release(1, nullptr); }
};

}  // namespace

std::unique_ptr<Event> Event::create(bool manualReset, bool signalled, const char* name) {
    auto event = std::make_unique<WordEvent>();
    return event->open(SharedMemory::Kind::Event, name, signalled, manualReset) ? std::move(event) : nullptr;
}

std::unique_ptr<Semaphore> Semaphore::create(uint32_t count, uint32_t maximum, const char* name) {
    if (maximum == 0 || maximum > INT32_MAX || count > maximum) {
        setLastError(kErrorInvalidParameter);
        return nullptr;
    }
    auto semaphore = std::make_unique<WordSemaphore>();
    return semaphore->open(SharedMemory::Kind::Semaphore, name, count, maximum) ? std::move(semaphore) : nullptr;
}

}  // namespace ox::os
