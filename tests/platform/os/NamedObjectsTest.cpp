/*
 * Exercises the waitable objects, shared memory, threads and debug output of the platform layer,
 * partly across two processes that meet through a name made unique for the test. Where a child
 * must hold an object, it creates it, calls tellParent and pauses; the parent goes on only after
 * waitForChild and ends the child with kill, so no cleanup code of the child gets to run.
 */
#include <gmock/gmock.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/os/DebugOutput.h"
#include "platform/os/SharedMemory.h"
#include "platform/os/Thread.h"
#include "platform/os/Waitable.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/UniqueName.h"

namespace ox::os {
namespace {

using test::ChildProcess;
using test::uniqueName;

TEST(SharedMemory, IsGoneWithItsLastHolderEvenAKilledOne) {
    const std::string name = uniqueName("memory");
    ChildProcess child([&](ChildProcess& self) {
        const auto memory = SharedMemory::open(SharedMemory::Kind::Section, name.c_str(), 8,
                                               [](void* place) { *static_cast<int*>(place) = 42; });
        // Told only after the memory is open and holds 42, so the parent can't look too early. The
        // pause then keeps the child a holder until it is killed.
        self.tellParent();
        ::pause();
        return 0;
    });
    ASSERT_TRUE(child.waitForChild());
    EXPECT_TRUE(SharedMemory::exists(SharedMemory::Kind::Section, name.c_str()));
    EXPECT_FALSE(SharedMemory::exists(SharedMemory::Kind::Mutex, name.c_str()));  // each kind has its own names
    {
        const auto memory = SharedMemory::open(SharedMemory::Kind::Section, name.c_str(), 8);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(*static_cast<int*>(memory->data()), 42);
        // The parent's own handle now keeps the memory alive alone; it disappears when that handle
        // leaves the scope.
        child.kill();
        EXPECT_TRUE(SharedMemory::exists(SharedMemory::Kind::Section, name.c_str()));
    }
    EXPECT_FALSE(SharedMemory::exists(SharedMemory::Kind::Section, name.c_str()));
    // The same name now gives new memory: it reads 0, not the 42 of the earlier one.
    const auto fresh = SharedMemory::open(SharedMemory::Kind::Section, name.c_str(), 8);
    EXPECT_EQ(*static_cast<int*>(fresh->data()), 0);
}

TEST(Event, OfOneNameWakesAWaiterInAnotherProcess) {
    const std::string name = uniqueName("event");
    const auto event = Event::create(false, false, name.c_str());
    ChildProcess child([&](ChildProcess&) {
        // The arguments differ from the parent's, yet the event keeps its self-resetting kind, as
        // the second wait in the parent times out.
        Event::create(true, true, name.c_str())->set();  // opens the existing one
        return 0;
    });
    EXPECT_EQ(event->wait(kInfinite), WaitStatus::Signalled);
    EXPECT_EQ(event->wait(0), WaitStatus::Timeout);  // it resets itself
    EXPECT_EQ(child.wait(), 0);
}

TEST(Semaphore, ReleasePastTheMaximumChangesNothing) {
    const auto semaphore = Semaphore::create(1, 2);
    int32_t previous = -1;
    // The count is 1 of at most 2, so releasing 2 would make 3 and is refused whole. The next
    // release still finds 1 as the previous count.
    EXPECT_FALSE(semaphore->release(2, &previous));
    EXPECT_TRUE(semaphore->release(1, &previous));
    EXPECT_EQ(previous, 1);
}

TEST(WaitForMultiple, AllAtOnceReportsAMutexThatAKilledProcessAbandoned) {
    const std::string name = uniqueName("mutex");
    ChildProcess child([&](ChildProcess& self) {
        const auto mutex = Mutex::create(true, name.c_str());
        self.tellParent();
        ::pause();
        return 0;
    });
    ASSERT_TRUE(child.waitForChild());
    const auto event = Event::create(true, true);
    const auto mutex = Mutex::create(false, name.c_str());
    Waitable* const objects[] = {event.get(), mutex.get()};
    // 9 is no place in the list, so it shows that a wait that times out leaves the index alone.
    size_t index = 9;
    EXPECT_EQ(waitForMultiple(objects, true, 0, index), WaitStatus::Timeout);
    EXPECT_EQ(index, 9u);
    child.kill();
    // The index is the place of the abandoned mutex, not of the signalled event at 0. The wait
    // also made this thread the owner, which is why unlock succeeds.
    EXPECT_EQ(waitForMultiple(objects, true, kInfinite, index), WaitStatus::Abandoned);
    EXPECT_EQ(index, 1u);
    EXPECT_TRUE(mutex->unlock());
}

TEST(WaitForMultiple, FailsForAnEmptyOrOverlongListOrANullObject) {
    const auto event = Event::create(true, true);
    // One event may fill every place, and being manual-reset it stays signalled through all the
    // waits.
    std::vector<Waitable*> objects(kMaxWaitObjects + 1, event.get());
    size_t index = 0;
    EXPECT_EQ(waitForMultiple({}, false, 0, index), WaitStatus::Failed);
    EXPECT_EQ(waitForMultiple(objects, false, 0, index), WaitStatus::Failed);
    objects.resize(kMaxWaitObjects);
    EXPECT_EQ(waitForMultiple(objects, true, 0, index), WaitStatus::Signalled);
    objects.back() = nullptr;
    // Any one object would do and the first is signalled, but a null in the last place still fails
    // the call.
    EXPECT_EQ(waitForMultiple(objects, false, 0, index), WaitStatus::Failed);
}

TEST(Thread, JoinGivesUpAtItsTimeOutAndSucceedsLater) {
    // Declared before the thread, whose function uses it by reference, so that it is destroyed
    // after it.
    const auto release = Event::create(true, false);
    const auto thread = Thread::start([&] { release->wait(kInfinite); });
    ASSERT_NE(thread, nullptr);
    thread->setPriority(15);  // never real-time; refused quietly without the right
    EXPECT_FALSE(thread->join(0));
    release->set();
    EXPECT_TRUE(thread->join(kInfinite));
}

TEST(DebugOutput, GoesToListenersAndAnAssertionReportReturns) {
    // Has to exist before the first output, which it would otherwise miss.
    const test::DebugCapture capture;
    debugOutput("one\n");
    reportAssertion("m_p != NULL");
    EXPECT_THAT(capture.text(), testing::StartsWith("one\nAssertion failed: m_p != NULL, in "));
}

}  // namespace
}  // namespace ox::os
