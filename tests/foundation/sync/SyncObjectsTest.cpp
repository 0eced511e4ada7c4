/*
 * Checks the foundation library's locks, semaphores, events, threads and thread-local slots, first
 * in one thread and then against a second thread or a child process. A wait with timeout 0 serves
 * as a poll, so a test can read an object's state from the returned code without blocking. Tests
 * that share an object by name take a fresh one from uniqueName, and their child reports its
 * verdict through its exit code. Where a result goes into an output argument, that argument first
 * gets a value the call would not produce, so an untouched output can be told from a written one.
 */
#include <gmock/gmock.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>

#include "foundation/CriticalSection.h"
#include "foundation/Event.h"
#include "foundation/Mutex.h"
#include "foundation/Semaphore.h"
#include "foundation/Thread.h"
#include "foundation/Time.h"
#include "foundation/UsageInfo.h"
#include "platform/os/Waitable.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/UniqueName.h"

namespace ox {
namespace {

using test::ChildProcess;
using test::uniqueName;

// The guards nest on one thread without deadlock, yet tryLock answers false both when the section
// is free and when the caller already holds it. A caller must not read that false as proof that
// another thread is inside.
TEST(CriticalSection, IsRecursiveAndNeverTriedSuccessfully) {
    CCriticalSection section;
    EXPECT_FALSE(section.tryLock());
    const CCriticalSectionLock outer(section);
    const CCriticalSectionLock inner(section);
    EXPECT_FALSE(section.tryLock());
}

TEST(CriticalSection, ExcludesOtherThreads) {
    CCriticalSection section;
    // A plain int on purpose: only the section orders the increments. If two threads could be
    // inside together, updates would be lost and the sum would fall short of 4 * 10000.
    int counter = 0;
    std::array<std::thread, 4> threads;
    for (auto& thread : threads) {
        thread = std::thread([&] {
            for (int i = 0; i < 10000; ++i) {
                const CCriticalSectionLock lock(section);
                ++counter;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, 40000);
}

TEST(Mutex, IsRecursiveAndRefusesAStrangersUnlock) {
    CMutex mutex(false, nullptr);
    ASSERT_TRUE(mutex.isValid());
    EXPECT_EQ(mutex.lock(0), wrSignalled);
    EXPECT_EQ(mutex.lock(0), wrSignalled);
    // Ownership belongs to a thread, so the refusals need a second one. Joining it at once keeps
    // the recursion count at two for the unlocks that follow.
    std::thread([&] {
        EXPECT_EQ(mutex.lock(0), wrTimeout);
        EXPECT_FALSE(mutex.unlock());
    }).join();
    EXPECT_TRUE(mutex.unlock());
    EXPECT_TRUE(mutex.unlock());
    // Two locks took two unlocks, so the third finds this thread no longer the owner.
    EXPECT_FALSE(mutex.unlock());
}

TEST(Mutex, OfAThreadThatEndedIsAbandonedToTheNextWaiter) {
    CMutex mutex(false, nullptr);
    // The thread ends while it still owns the mutex, and join makes sure that it has ended before
    // the next lock.
    std::thread([&] { EXPECT_EQ(mutex.lock(kInfiniteTimeout), wrSignalled); }).join();
    // wrAbandoned still hands over ownership; it only adds that the previous owner never unlocked.
    // It therefore counts as one lock and needs its own unlock, hence two of them below.
    EXPECT_EQ(mutex.lock(kInfiniteTimeout), wrAbandoned);
    EXPECT_EQ(mutex.lock(0), wrSignalled);  // owned now, so recursion succeeds
    EXPECT_TRUE(mutex.unlock());
    EXPECT_TRUE(mutex.unlock());
}

TEST(Mutex, OfOneNameIsSharedWithAnotherProcess) {
    const std::string name = uniqueName("mutex");
    // The first argument makes the creating thread the owner from the start, so the child's poll
    // must time out.
    CMutex mutex(true, name.c_str());
    ASSERT_TRUE(mutexExists(name.c_str()));
    ChildProcess child([&](ChildProcess&) {
        CMutex same(false, name.c_str());
        return same.lock(0) == wrTimeout ? 0 : 1;
    });
    EXPECT_EQ(child.wait(), 0);
    EXPECT_TRUE(mutex.unlock());
}

TEST(Mutex, KilledOwnerAbandonsItAndTheLastHolderTakesItAway) {
    const std::string name = uniqueName("mutex");
    ChildProcess child([&](ChildProcess& self) {
        CMutex mutex(false, name.c_str());
        mutex.lock(kInfiniteTimeout);
        // Sent only once the lock is held. The child then sleeps until it is killed, so it never
        // unlocks or runs its destructor.
        self.tellParent();
        ::pause();
        return 0;
    });
    // Without this wait the parent could open and take the mutex before the child does, and the
    // poll below would succeed.
    ASSERT_TRUE(child.waitForChild());
    {
        // Opened while the child is still alive, so the mutex has a holder throughout and its
        // abandoned state outlives the killed process.
        CMutex mutex(false, name.c_str());
        EXPECT_EQ(mutex.lock(0), wrTimeout);
        child.kill();
        EXPECT_EQ(mutex.lock(kInfiniteTimeout), wrAbandoned);
        EXPECT_TRUE(mutex.unlock());
    }
    // The parent's object was the last holder, and its destructor at the end of the block removed
    // the name.
    EXPECT_FALSE(mutexExists(name.c_str()));
}

// With a maximum of 2 the count goes 1, 0 after the first wait, 2 after the release of two, still
// 2 after the refused release, 0 after two waits, then 1 and 0 again.
TEST(Semaphore, CountsAndReportsThePreviousCount) {
    CSemaphore semaphore(1, 2, nullptr);
    EXPECT_EQ(semaphore.wait(0), wrSignalled);
    EXPECT_EQ(semaphore.wait(0), wrTimeout);
    int32_t previous = -1;
    EXPECT_TRUE(semaphore.release(2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(semaphore.release(1, &previous));  // past the maximum
    EXPECT_TRUE(semaphore.wait(0) == wrSignalled && semaphore.wait(0) == wrSignalled);
    EXPECT_TRUE(semaphore.release(1, nullptr));
    EXPECT_EQ(semaphore.wait(0), wrSignalled);
}

TEST(Semaphore, OfOneNameIsSharedWithAnotherProcess) {
    const std::string name = uniqueName("semaphore");
    CSemaphore semaphore(0, 10, name.c_str());
    ChildProcess child([&](ChildProcess&) {
        CSemaphore same(5, 10, name.c_str());  // opens the existing one, whose count is 0
        // The poll shows that the initial count of 5 was ignored. Only then are three added, and
        // either failure turns the exit code into 1.
        return same.wait(0) == wrTimeout && same.release(3, nullptr) ? 0 : 1;
    });
    EXPECT_EQ(child.wait(), 0);
    int32_t previous = -1;
    EXPECT_TRUE(semaphore.release(1, &previous));
    // The three units released by the child stay in the semaphore after that process has ended.
    EXPECT_EQ(previous, 3);
}

// The first constructor argument selects manual reset and the second the initial state. An
// automatic event is used up by the wait it satisfies, while a manual one satisfies waits until
// reset is called.
TEST(Event, ResetsItselfOrStaysSetAsMade) {
    CEvent automatic(false, true, nullptr);
    EXPECT_EQ(automatic.wait(0), wrSignalled);
    EXPECT_EQ(automatic.wait(0), wrTimeout);
    CEvent manual(true, false, nullptr);
    EXPECT_EQ(manual.wait(0), wrTimeout);
    EXPECT_TRUE(manual.set());
    EXPECT_EQ(manual.wait(0), wrSignalled);
    EXPECT_EQ(manual.wait(0), wrSignalled);
    EXPECT_TRUE(manual.reset());
    EXPECT_EQ(manual.wait(0), wrTimeout);
}

TEST(Event, WrappingAForeignEventLeavesItOpen) {
    auto foreign = os::Event::create(true, false);
    { CEvent(*foreign).set(); }
    // The temporary wrapper is already destroyed here. The wait shows both that its set reached
    // the wrapped event and that its destructor did not close it.
    EXPECT_EQ(foreign->wait(0), os::WaitStatus::Signalled);
}

// An object whose system object could not be made.
class NoObject : public CSyncObj {
public:
    // Passes straight to the base class, which does the waiting and reports the failure.
    uint32_t wait(uint32_t timeout) { return access(timeout); }
};

// A failed wait returns wrTimeout, the same code as a wait that ran out, so only the debug output
// tells the two apart. Waiting on several objects treats an invalid one the same way and leaves
// the index alone.
TEST(SyncObj, WaitOnAnObjectThatCouldNotBeMadeFailsAndSaysSo) {
    const test::DebugCapture debug;
    NoObject object;
    EXPECT_FALSE(object.isValid());
    EXPECT_EQ(object.wait(0), wrTimeout);
    EXPECT_TRUE(debug.contains("CSyncObjImpl::access: ERROR!!! Failed to wait: Errorcode: 6.\n"));
    CSyncObj* const objects[] = {&object};
    uint32_t index = 3;
    EXPECT_EQ(waitForMultipleObjects(objects, &index, 0, false), wrTimeout);
    EXPECT_EQ(index, 3u);
}

TEST(WaitForMultipleObjects, ReportsTheFirstSignalledObjectOrLeavesTheIndex) {
    CEvent first(true, false, nullptr);
    CEvent second(true, false, nullptr);
    CSyncObj* const objects[] = {&first, &second};
    uint32_t index = 7;
    // An empty list has a code of its own and is not reported as a timeout.
    EXPECT_EQ(waitForMultipleObjects({}, &index, 0, false), wrNoObjects);
    EXPECT_EQ(waitForMultipleObjects(objects, &index, 0, false), wrTimeout);
    EXPECT_EQ(index, 7u);
    // Being a manual-reset event, it stays signalled through the waits below, so the next change
    // comes only from setting the other one.
    second.set();
    EXPECT_EQ(waitForMultipleObjects(objects, &index, 0, false), wrSignalled);
    EXPECT_EQ(index, 1u);
    // The last argument asks for all objects at once. One of two is not enough, and once both are
    // set the index reported is 0.
    EXPECT_EQ(waitForMultipleObjects(objects, &index, 0, true), wrTimeout);
    first.set();
    EXPECT_EQ(waitForMultipleObjects(objects, &index, 0, true), wrSignalled);
    EXPECT_EQ(index, 0u);
}

TEST(WaitForMultipleObjects, WakesWhenAnotherThreadSignals) {
    CSemaphore semaphore(0, 1, nullptr);
    CSyncObj* const objects[] = {&semaphore};
    // The order of release and wait does not matter: a release that comes first leaves the count
    // at 1 for the wait to take.
    std::thread releaser([&] { semaphore.release(1, nullptr); });
    uint32_t index = 9;
    EXPECT_EQ(waitForMultipleObjects(objects, &index, kInfiniteTimeout, false), wrSignalled);
    EXPECT_EQ(index, 0u);
    releaser.join();
}

// Runs until the flag behind its argument turns false. The tests pass the same flag as the run
// flag, which lets CThread::end stop it.
uint32_t spinUntilStopped(void* argument) {
    auto* running = static_cast<std::atomic<bool>*>(argument);
    while (*running) {
        std::this_thread::yield();
    }
    return 0;
}

TEST(Thread, EndTurnsTheRunFlagOffAndWaits) {
    std::atomic<bool> running = false;
    CThread thread;
    thread.begin(spinUntilStopped, &running, &running);
    // The flag was false before begin, so begin itself turned it on. Otherwise the loop could end
    // at its first check.
    EXPECT_TRUE(running);
    thread.end(kInfiniteTimeout);
    EXPECT_FALSE(running);
    thread.end(kInfiniteTimeout);  // a second end does nothing
}

TEST(Thread, EndWithoutTimeOutLeavesAStubbornThreadRunning) {
    std::atomic<bool> release = false;
    std::atomic<bool> runFlag = false;
    std::atomic<bool> finished = false;
    // The function watches release instead of the run flag, so end has no means of stopping it and
    // can only give up waiting.
    struct Context {
        std::atomic<bool>* release;
        std::atomic<bool>* finished;
    } context{&release, &finished};
    {
        CThread thread;
        thread.begin(
            [](void* argument) -> uint32_t {
                auto* self = static_cast<Context*>(argument);
                while (!*self->release) {
                    std::this_thread::yield();
                }
                *self->finished = true;
                return 0;
            },
            &context, &runFlag);
        thread.end(0);
        EXPECT_FALSE(runFlag);
    }  // the destructor does not wait either
    EXPECT_FALSE(finished);
    release = true;
    // The thread still uses context and the flags on this stack frame, so the test must not return
    // before finished is set.
    while (!finished) {
        std::this_thread::yield();
    }
}

TEST(Thread, RunsWithoutRunFlagUntilItsFunctionReturns) {
    std::atomic<int> calls = 0;
    CThread thread;
    thread.begin(
        [](void* argument) -> uint32_t {
            ++*static_cast<std::atomic<int>*>(argument);
            return 0;
        },
        &calls, nullptr, 1 << 20);
    // With no run flag to clear, end just waits for the function to return; the call count below
    // relies on that.
    thread.end(kInfiniteTimeout);
    EXPECT_EQ(calls, 1);
}

TEST(Thread, KeepsAnyPriorityAndAppliesTheScale) {
    CThread thread;
    EXPECT_EQ(thread.getPriority(), tpNormal);
    // Set before any thread runs, and kept exactly as given.
    thread.setPriority(9);
    EXPECT_EQ(thread.getPriority(), 9u);
    std::atomic<bool> running = false;
    thread.begin(spinUntilStopped, &running, &running);
    thread.setPriority(tpTimeCritical);  // best-effort: not permitted without privileges, and harmless
    thread.setPriority(tpIdle);
    // Gives back the last value asked for, whether or not the system granted it.
    EXPECT_EQ(thread.getPriority(), tpIdle);
    thread.end(kInfiniteTimeout);
}

TEST(ThreadLocalStorage, KeepsAValuePerThread) {
    const uint32_t slot = tlsAlloc();
    ASSERT_NE(slot, kNoTlsSlot);
    int mine = 0;
    EXPECT_TRUE(tlsSetValue(slot, &mine));
    // The slot number is shared by all threads but its value is not: a thread that stored nothing
    // reads null.
    std::thread([&] { EXPECT_EQ(tlsGetValue(slot), nullptr); }).join();
    EXPECT_EQ(tlsGetValue(slot), &mine);
    EXPECT_TRUE(tlsFree(slot));
}

TEST(UsageInfo, CountsTheLiveSynchronisationObjects) {
    const char* const names[] = {"CThread", "CCriticalSection", "CMutex", "CSemaphore", "CEvent", "CTime"};
    std::vector<int> before;
    for (const char* name : names) {
        // Counts are compared with this baseline, since objects from elsewhere in the process may
        // be alive.
        before.push_back(UsageInfo::getInstanceCount(name));
    }
    {
        const CThread thread;
        const CCriticalSection section;
        const CMutex mutex(false, nullptr);
        const CSemaphore semaphore(0, 1, nullptr);
        const CEvent event(false, false, nullptr);
        const CTime time;
        const CTime copy(time);  // a copy counts as well
        for (size_t i = 0; i < std::size(names); ++i) {
            // The last name is CTime, of which two exist because of the copy; the others have one
            // each.
            EXPECT_EQ(UsageInfo::getInstanceCount(names[i]), before[i] + (i + 1 == std::size(names) ? 2 : 1))
                << names[i];
        }
    }
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(UsageInfo::getInstanceCount(names[i]), before[i]) << names[i];
    }
}

}  // namespace
}  // namespace ox
