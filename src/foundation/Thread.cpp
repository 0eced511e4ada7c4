#include "foundation/Thread.h"

#include <array>

#include "foundation/SyncObj.h"
#include "platform/os/Thread.h"

namespace ox {
namespace {

// The system's priorities of the steps of the scale.
constexpr std::array<int, 7> kSystemPriorities = {-15, -2, -1, 0, 1, 2, 15};

int systemPriority(uint32_t priority) {
    return priority < kSystemPriorities.size() ? kSystemPriorities[priority] : 0;
}

}  // namespace

CThread::CThread() = default;

CThread::~CThread() {
    end(kInfiniteTimeout);
}

void CThread::begin(ThreadFunction function, void* argument, std::atomic<bool>* runFlag, size_t stackSize) {
    m_runFlag = runFlag;
    if (m_runFlag != nullptr) {
        *m_runFlag = true;
    }
    m_thread = os::Thread::start([function, argument] { function(argument); }, stackSize);
    applyPriority();
}

void CThread::end(uint32_t timeout) {
    if (m_runFlag != nullptr) {
        *m_runFlag = false;
        m_runFlag = nullptr;
    }
    if (m_thread) {
        m_thread->join(timeout);
        m_thread.reset();  // a thread that is still running goes on by itself
    }
}

void CThread::setPriority(uint32_t priority) {
    m_priority = priority;
    applyPriority();
}

void CThread::applyPriority() {
    if (m_thread) {
        m_thread->setPriority(systemPriority(m_priority));
    }
}

uint32_t tlsAlloc() {
    return os::tlsAlloc();
}

bool tlsFree(uint32_t slot) {
    return os::tlsFree(slot);
}

void* tlsGetValue(uint32_t slot) {
    return os::tlsGetValue(slot);
}

bool tlsSetValue(uint32_t slot, void* value) {
    return os::tlsSetValue(slot, value);
}

}  // namespace ox
