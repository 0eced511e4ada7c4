/*
 * Checks CQueue's results for push, pop, terminate and wakeUp, then the CQueueEvent through which
 * one waiter serves several queues, and the payload slots of CRQItem. Where a blocked consumer is
 * needed, a second thread calls pop() and the test spins on hasConsumer() before it acts, because
 * a wake-up sent while nobody waits is not kept for later.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "driverbase/Queue.h"
#include "driverbase/RQItem.h"
#include "foundation/SyncObj.h"

namespace ox {
namespace {

using IntQueue = CQueue<int>;

TEST(Queue, AFullQueueRefusesBeforeATerminatedOne) {
    IntQueue queue(2);
    EXPECT_EQ(queue.push(1), PushResult::Queued);
    EXPECT_EQ(queue.push(2), PushResult::Queued);
    // The queue is now both full and terminated, so the next push shows which of the two is
    // reported.
    queue.terminate();
    EXPECT_EQ(queue.push(3), PushResult::Full);
}

TEST(Queue, ATerminatedQueueStillDeliversWhatItHolds) {
    IntQueue queue;
    queue.push(7);
    // terminate() answers whether the queue had been terminated before: false the first time, true
    // the second.
    EXPECT_FALSE(queue.terminate());
    EXPECT_TRUE(queue.terminate());
    EXPECT_EQ(queue.push(8), PushResult::Terminated);
    int item = 0;
    EXPECT_EQ(queue.pop(0, &item), PopResult::Item);
    EXPECT_EQ(item, 7);
    // An emptied, terminated queue answers like any empty one; pop() has no separate result for
    // the end.
    EXPECT_EQ(queue.pop(0, &item), PopResult::Timeout);
}

// Terminating only refuses items: a consumer waits on for its time-out, or until it is woken.
TEST(Queue, ATerminatedQueueEndsNoWait) {
    IntQueue queue;
    // Lets a consumer block, terminates the queue under it, then runs release and hands back what
    // the consumer's pop() returned.
    const auto popWhileTerminated = [&](std::uint32_t timeout_ms, auto release) {
        PopResult result = PopResult::Item;
        std::atomic<bool> returned = false;
        std::thread consumer([&] {
            result = queue.pop(timeout_ms, nullptr);
            returned = true;
        });
        // A 50 ms pop may be over before this thread sees the consumer waiting; without the
        // returned flag the loop would then spin forever.
        while (!queue.hasConsumer() && !returned) {
            std::this_thread::yield();
        }
        queue.terminate();
        release();
        // result is a plain variable, so it may be read only after the join.
        consumer.join();
        return result;
    };
    EXPECT_EQ(popWhileTerminated(50, [] {}), PopResult::Timeout);
    EXPECT_EQ(popWhileTerminated(kInfiniteTimeout, [&] { queue.wakeUp(); }), PopResult::Woken);
    // Terminated since the first round, the queue still lets a new pop() run into its time-out.
    EXPECT_EQ(queue.pop(20, nullptr), PopResult::Timeout);
}

TEST(Queue, DestroyingItAbandonsTheWaitsOnIt) {
    auto queue = std::make_unique<IntQueue>();
    PopResult result = PopResult::Item;
    // The consumer gets the raw pointer by value, since reset() below changes the unique_ptr while
    // this thread is running.
    std::thread consumer([&, waited = queue.get()] { result = waited->pop(kInfiniteTimeout, nullptr); });
    while (!queue->hasConsumer()) {
        std::this_thread::yield();
    }
    queue.reset();
    consumer.join();
    EXPECT_EQ(result, PopResult::Woken);
}

// The items wrap round the end of the queue's slots and are moved when it grows, in order either way.
TEST(Queue, KeepsTheOrderWhileWrappingAndGrowing) {
    IntQueue queue;
    int next = 0;
    int expected = 0;
    int item = 0;
    for (const int burst : {5, 6, 20, 3}) {  // each leaves two more behind than before
        for (int i = 0; i < burst; ++i) {
            queue.push(next++);
        }
        for (int i = 0; i < burst - 2; ++i) {
            ASSERT_EQ(queue.pop(0, &item), PopResult::Item);
            EXPECT_EQ(item, expected++);
        }
    }
    // 5 + 6 + 20 + 3 = 34 pushed, 3 + 4 + 18 + 1 = 26 popped, so 8 are left.
    EXPECT_EQ(queue.size(), 8u);
    while (queue.pop(0, &item) == PopResult::Item) {
        EXPECT_EQ(item, expected++);
    }
    EXPECT_EQ(expected, next);
}

TEST(Queue, PopsInOrderAndMayDropAnItem) {
    IntQueue queue;
    int item = 0;
    EXPECT_EQ(queue.pop(0, &item), PopResult::Timeout);
    for (int value : {1, 2, 3}) {
        queue.push(value);
    }
    // A null target takes the item off the queue without delivering it: 1 is dropped and 2 comes
    // next.
    EXPECT_EQ(queue.pop(0, nullptr), PopResult::Item);
    EXPECT_EQ(queue.pop(0, &item), PopResult::Item);
    EXPECT_EQ(item, 2);
    EXPECT_EQ(queue.size(), 1U);
}

TEST(Queue, WakeUpEndsAWaitingPopButNoLaterOne) {
    IntQueue queue;
    queue.wakeUp();  // nobody waits: nothing happens
    // Had the wake-up above been remembered, this would answer Woken instead of waiting out its 20
    // ms.
    EXPECT_EQ(queue.pop(20, nullptr), PopResult::Timeout);

    PopResult woken = PopResult::Item;
    std::thread consumer([&] { woken = queue.pop(kInfiniteTimeout, nullptr); });
    while (!queue.hasConsumer()) {
        std::this_thread::yield();
    }
    queue.wakeUp();
    consumer.join();
    EXPECT_EQ(woken, PopResult::Woken);
}

TEST(QueueEvent, AQueueThatHoldsItemsReportsWhenNotificationStarts) {
    CQueueEvent<int> event;
    IntQueue first(IntQueue::kUnlimited, &event);
    IntQueue second(IntQueue::kUnlimited, &event);
    first.push(1);
    second.push(2);
    EXPECT_EQ(event.waitForQueue(0), nullptr);  // neither has notification on

    // Starts again from a cleared event, so that what is reported next comes from switching
    // notification on.
    event.reset();
    EXPECT_TRUE(first.enableNotification(true));
    EXPECT_TRUE(second.enableNotification(true));
    EXPECT_EQ(event.waitForQueue(0), &second);  // the one switched on last
}

TEST(QueueEvent, APushDuringTheWaitWakesTheWaiter) {
    CQueueEvent<int> event;
    IntQueue queue(IntQueue::kUnlimited, &event);
    const QueueEventScope scope(queue, true);
    std::thread producer([&] { queue.push(5); });
    // The push may come before the wait begins or during it; the event has to report the queue in
    // both cases.
    EXPECT_EQ(event.waitForQueue(kInfiniteTimeout), &queue);
    producer.join();
}

TEST(QueueEvent, AQueueWithoutTargetCannotNotify) {
    // Built without an event, the queue has nothing to report to and refuses to switch
    // notification on.
    IntQueue queue;
    EXPECT_FALSE(queue.enableNotification(true));
}

TEST(RQItem, CarriesItsPayloadBySlot) {
    int object = 0;
    // Slots count from 0 over the arguments after the second one: pointer, int, byte. The -3 shows
    // that a sign survives storing.
    const CRQItem item(_fctRequestDone, nullptr, &object, -3, std::uint8_t{1});
    const CRQItem copy = item;
    EXPECT_EQ(copy.Function, _fctRequestDone);
    EXPECT_EQ(copy.get<int*>(0), &object);
    EXPECT_EQ(copy.get<int>(1), -3);
    EXPECT_EQ(copy.get<std::uint8_t>(2), 1);
    // Nothing was put into slot 3, and an unused slot reads as zero.
    EXPECT_EQ(copy.get<std::uint64_t>(3), 0U);
    EXPECT_EQ(CRQItem().Function, _fctNone);
}

}  // namespace
}  // namespace ox
