/*
 * Follows requests on their way: ImageRequestSingle() claims and queues one, the worker hands it
 * to the device head, ImageRequestWaitFor() delivers its number from the result queue, and
 * ImageRequestUnlock() makes it free again. The tests steer the head by its switches: hold keeps
 * executed requests until completeHeld(), accept = false leaves them in the request queue, others
 * make prepare or execute fail. Worker and test run side by side, so the tests wait for a visible
 * state, such as heldCount(), before they take the next step.
 */
#include <gtest/gtest.h>

#include "tests/driverbase/DriverTesting.h"

namespace ox::test {
namespace {

// Bounds waits that are expected to succeed: long enough for a slow machine, yet a lost request
// fails the test instead of blocking it.
constexpr std::uint32_t kWait_ms = 5000;

// With the fixture as a base, each test gets a new driver and log of its own, so request numbers
// start at 0 again.
class RequestRoad : public ::testing::Test, public DriverFixture {};

TEST_F(RequestRoad, ARequestTravelsToItsResultQueueAndBack) {
    const int number = driver.ImageRequestSingle(0);
    ASSERT_GE(number, 0);
    EXPECT_EQ(driver.ImageRequestWaitFor(kWait_ms, 0), number);
    EXPECT_EQ(driver.state(number), RequestState::Ready);
    const CCompAccess request = driver.request(number);
    EXPECT_EQ(text(request, "Result"), "OK");
    EXPECT_EQ(find(request, "Info/FrameNr").propReadI64(), 1);
    EXPECT_EQ(find(request, "Image/Width").propReadI(), kImageWidth);
    const auto* pixels = static_cast<const std::uint8_t*>(find(request, "Image/Data").propReadP());
    ASSERT_NE(pixels, nullptr);
    // The last byte of the image shows that it was filled to its end.
    EXPECT_EQ(pixels[kImageWidth * kImageHeight - 1], driver.head().pixelValue);

    EXPECT_EQ(driver.ImageRequestUnlock(number), Result::Ok);
    EXPECT_EQ(driver.state(number), RequestState::Idle);
    EXPECT_EQ(driver.ImageRequestUnlock(number), Result::RequestAlreadyUnlocked);
    EXPECT_TRUE(log.contains("was already unlocked or is in use"));
}

TEST_F(RequestRoad, WaitingAnswersItsCodes) {
    // A time-out of 0 only polls. There is one result queue here, so 0 is its only valid number.
    EXPECT_EQ(driver.ImageRequestWaitFor(0, 0), Result::RequestWaitTimeout);
    EXPECT_EQ(driver.ImageRequestWaitFor(0, 1), Result::InvalidResultQueue);
    EXPECT_EQ(driver.ImageRequestWaitFor(0, -1), Result::InvalidResultQueue);
    EXPECT_EQ(driver.ImageRequestUnlock(-1), Result::InvalidRequestNumber);
    // The four requests are numbered 0 to 3, which makes 4 the first number out of range.
    EXPECT_EQ(driver.ImageRequestUnlock(4), Result::InvalidRequestNumber);
}

TEST_F(RequestRoad, TheRequestFreedLongestAgoIsTakenFirst) {
    driver.head().hold = true;
    for (int expected = 0; expected < 3; ++expected) {
        EXPECT_EQ(driver.ImageRequestSingle(0), expected);
    }
    // The fourth request stays free; 2, 0 and 1 come back in this order behind it.
    while (driver.head().heldCount() < 3) {
        // The worker hands requests over on its own time; completing them earlier would leave some
        // held, and the waits below would time out.
        std::this_thread::yield();
    }
    driver.head().completeHeld();
    std::vector<int> ready;
    for (int i = 0; i < 3; ++i) {
        ready.push_back(driver.ImageRequestWaitFor(kWait_ms, 0));
    }
    // Unlocked in another order than claimed, so that a free list in order of release can be told
    // from one sorted by number.
    for (int number : {2, 0, 1}) {
        EXPECT_EQ(driver.ImageRequestUnlock(number), Result::Ok);
    }
    std::vector<int> order;
    for (int i = 0; i < 4; ++i) {
        order.push_back(driver.ImageRequestSingle(0));
    }
    // Request 3 was never used and stands in front, followed by the others as they were unlocked.
    EXPECT_EQ(order, (std::vector<int>{3, 2, 0, 1}));
    EXPECT_EQ(driver.ImageRequestSingle(0), Result::NoFreeRequest);
}

TEST_F(RequestRoad, ANamedRequestMustExistAndBeFree) {
    driver.head().hold = true;
    struct Case {
        int requestToUse;
        int expected;
    };
    const CCompAccess toUse = driver.control()[RequestControlEntry::RequestToUse];
    // The cases build on each other: the first claims request 1, the second finds it taken because
    // the head holds it.
    for (const Case& each : {Case{1, 1}, Case{1, Result::RequestNotFree}, Case{4, Result::InvalidRequestNumber},
                             Case{5, Result::InvalidRequestNumber}}) {
        toUse.propWriteI(each.requestToUse);
        EXPECT_EQ(driver.ImageRequestSingle(0), each.expected) << each.requestToUse;
    }
    EXPECT_TRUE(log.contains("Request 1 is already in use"));
    EXPECT_TRUE(log.contains("Request number 5 is invalid"));
}

TEST_F(RequestRoad, ARefusedPrepareGivesTheRequestBack) {
    driver.head().prepareResult = -1234;
    // The head's own code reaches the caller unchanged.
    EXPECT_EQ(driver.ImageRequestSingle(0), -1234);
    EXPECT_EQ(driver.state(0), RequestState::Idle);
    // A refused prepare ends the request before it gets to execute.
    EXPECT_EQ(driver.head().executes, 0);
    driver.head().prepareResult = 0;
    // Back at the end of the free list.
    EXPECT_EQ(driver.ImageRequestSingle(0), 1);
}

TEST_F(RequestRoad, AnyExceptionInPrepareGivesTheRequestBack) {
    driver.head().throwOnPrepare = true;
    EXPECT_EQ(driver.ImageRequestSingle(0), Result::InternalError);
    EXPECT_EQ(driver.state(0), RequestState::Idle);
    EXPECT_TRUE(log.contains("out of resources"));
    driver.head().throwOnPrepare = false;
    // Request 0 has gone behind the others, and each of the four can be claimed again, so the
    // exception path releases like the refusal does.
    for (int expected : {1, 2, 3, 0}) {
        EXPECT_EQ(driver.ImageRequestSingle(0), expected);
    }
}

TEST_F(RequestRoad, AnExceptionInExecuteCompletesTheRequestWithAFailure) {
    // When execute fails the caller already has the number, so the failure can't be a return
    // value; it travels with the request through the result queue.
    driver.head().throwOnExecute = true;
    const int number = driver.ImageRequestSingle(0);
    EXPECT_EQ(driver.ImageRequestWaitFor(kWait_ms, 0), number);
    EXPECT_EQ(text(driver.request(number), "Result"), "Not enough memory for the requested image");
    EXPECT_EQ(driver.ImageRequestUnlock(number), Result::Ok);
    EXPECT_EQ(driver.statistic(StatisticsEntry::ErrorCount).propReadI(), 1);
}

TEST_F(RequestRoad, RequestsWaitWhileTheDeviceIsBusyButMessagesDoNot) {
    driver.head().accept = false;
    // The worker may be waiting with requests switched on; once it has handled a message it asks again.
    EXPECT_TRUE(driver.PostQueueMessageAndWait(dcUpdateSystemSetting));
    const int number = driver.ImageRequestSingle(0);
    ASSERT_GE(number, 0);
    // This message goes through the worker after the request was queued. When it returns, the
    // worker has passed the request by, and the two checks below don't depend on timing.
    EXPECT_TRUE(driver.PostQueueMessageAndWait(dcUpdateSystemSetting));
    EXPECT_EQ(driver.head().executes, 0);
    EXPECT_EQ(driver.state(number), RequestState::Waiting);
    driver.head().accept = true;
    // Setting accept tells the worker nothing; it has to be woken to ask the head again.
    driver.WakeWorker();
    EXPECT_EQ(driver.ImageRequestWaitFor(kWait_ms, 0), number);
}

TEST_F(RequestRoad, AResetAbortsWhatTheDeviceHoldsAndFreesEverything) {
    driver.head().hold = true;
    const int first = driver.ImageRequestSingle(0);
    const int second = driver.ImageRequestSingle(0);
    // Both must have reached the head, or the counts of aborted and merely queued requests below
    // would vary.
    while (driver.head().heldCount() < 2) {
        std::this_thread::yield();
    }
    driver.head().accept = false;
    driver.PostQueueMessageAndWait(dcUpdateSystemSetting);  // the worker has seen that
    const int queued = driver.ImageRequestSingle(0);        // stays in the request queue
    EXPECT_EQ(driver.ImageRequestReset(0, 0), Result::Ok);
    for (int number : {first, second, queued}) {
        EXPECT_EQ(driver.state(number), RequestState::Idle) << number;
    }
    EXPECT_EQ(driver.ImageRequestWaitFor(0, 0), Result::RequestWaitTimeout);
    // Only first and second were at the device and count as aborted. In the log they are the 2
    // results, while queued is the 1 request removed before it was executed.
    EXPECT_EQ(driver.statistic(StatisticsEntry::AbortedRequestsCount).propReadI(), 2);
    EXPECT_TRUE(log.contains("_fctClearQueue: 1 requests, 2 results deleted"));
}

TEST_F(RequestRoad, AResetDoesNotWaitForADeviceThatIsGone) {
    driver.head().hold = true;
    const int number = driver.ImageRequestSingle(0);
    while (driver.head().heldCount() < 1) {
        std::this_thread::yield();
    }
    driver.head().accept = false;
    // Together with accept = false this plays a device that takes nothing and, when told to abort,
    // gives nothing back.
    driver.head().abortCompletes = false;
    EXPECT_EQ(driver.ImageRequestReset(0, 0), Result::Ok);
    // The reset has returned although the device still has the request, so that one stays out of
    // use until it comes back.
    EXPECT_EQ(driver.state(number), RequestState::Capturing);
    const int next = driver.ImageRequestSingle(0);  // waits in the queue for the device
    EXPECT_GE(next, 0);
    EXPECT_EQ(driver.state(next), RequestState::Waiting);
    // When the device gives the request back at last, the clear ends and frees it.
    driver.head().completeHeld(RequestResult::RequestAborted);
    while (driver.state(number) != RequestState::Idle) {
        std::this_thread::yield();
    }
    // The late request was freed by the clear and not delivered as a result.
    EXPECT_EQ(driver.ImageRequestWaitFor(0, 0), Result::RequestWaitTimeout);
    driver.head().accept = true;
    driver.head().abortCompletes = true;
    driver.WakeWorker();
    // WakeWorker() only prompts the worker; completeHeld() has work to do once the request has
    // arrived at the head.
    while (driver.head().heldCount() == 0) {
        std::this_thread::yield();
    }
    driver.head().completeHeld();
    EXPECT_EQ(driver.ImageRequestWaitFor(5000, 0), next);
}

TEST_F(RequestRoad, AResetWakesWhoWaitsForAResult) {
    std::atomic<int> answer = 0;
    std::thread waiter([&] { answer = driver.ImageRequestWaitFor(kInfiniteTimeout, 0); });
    // The reset must find the thread waiting. If it came first, the endless wait would begin
    // afterwards and join() would hang.
    while (!driver.HasResultWaiter(0)) {
        std::this_thread::yield();
    }
    EXPECT_EQ(driver.ImageRequestReset(0, 0), Result::Ok);
    waiter.join();
    EXPECT_EQ(answer, Result::WaitAbandoned);
}

TEST_F(RequestRoad, AfterTheWorkerHasEndedNothingIsQueuedOrLost) {
    driver.Stop();
    EXPECT_EQ(driver.ImageRequestReset(0, 0), Result::InvalidState);
    EXPECT_EQ(driver.ImageRequestSingle(0), Result::InvalidState);
    // The refused request must be free again, since no worker is left that could finish it.
    EXPECT_EQ(driver.state(0), RequestState::Idle);
    EXPECT_FALSE(driver.PostQueueMessageAndWait(dcUpdateSystemSetting));
    EXPECT_TRUE(log.contains("Leaving thread. 0 requests are lost"));
}

TEST_F(RequestRoad, TheLayoutModeDescribesTheImageWithoutARequest) {
    driver.control()[RequestControlEntry::Mode].propWriteI(RequestMode::UpdateBufferLayout);
    // In this mode the call answers Ok instead of handing out a request to wait for; the checks
    // below show that none was executed or kept.
    EXPECT_EQ(driver.ImageRequestSingle(0), Result::Ok);
    EXPECT_EQ(driver.head().executes, 0);
    const CCompAccess layout = driver.GetInfoListHandle().child(InfoEntry::CurrentRequestLayout);
    EXPECT_EQ(find(layout, "Image/Width").propReadI(), kImageWidth);
    EXPECT_EQ(find(layout, "Image/Height").propReadI(), kImageHeight);
    for (int number = 0; number < driver.GetRequestCount(); ++number) {
        EXPECT_EQ(driver.state(number), RequestState::Idle);
    }
}

}  // namespace
}  // namespace ox::test
