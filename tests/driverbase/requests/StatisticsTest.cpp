/*
 * Sends requests one at a time through claim, completion, wait and unlock, each ending with a
 * result the test chooses, and compares the driver's statistics with what was sent. The counters
 * add up over the calls of runRequest() within a test, so the expected values depend on the whole
 * sequence so far.
 */
#include <gtest/gtest.h>

#include "tests/driverbase/DriverTesting.h"

namespace ox::test {
namespace {

class Statistics : public ::testing::Test, public DriverFixture {
public:
    // Returns void because the ASSERT macros need it; a failed one leaves this function but not
    // the calling test.
    void runRequest(RequestResult result) {
        driver.head().hold = true;
        const int number = driver.ImageRequestSingle(0);
        ASSERT_GE(number, 0);
        // Completing before the worker has delivered the request would complete nothing, and the
        // wait below would time out.
        while (driver.head().heldCount() == 0) {
            std::this_thread::yield();
        }
        driver.head().completeHeld(result);
        ASSERT_EQ(driver.ImageRequestWaitFor(5000, 0), number);
        ASSERT_EQ(driver.ImageRequestUnlock(number), Result::Ok);
    }
    int count(StatisticsEntry entry) const { return driver.statistic(entry).propReadI(); }
};

TEST_F(Statistics, CountFramesErrorsAndTheirKinds) {
    for (int i = 0; i < 3; ++i) {
        runRequest(RequestResult::OK);
    }
    // The captures were 40 ms apart.
    EXPECT_DOUBLE_EQ(driver.statistic(StatisticsEntry::FramesPerSecond).propReadF(), 25);
    for (RequestResult result :
         {RequestResult::Timeout, RequestResult::FrameIncomplete, RequestResult::FrameIncomplete}) {
        runRequest(result);
    }
    // Failed requests count as frames too: 3 good and 3 failed make 6, and the errors split into 1
    // time-out and 2 incomplete frames.
    EXPECT_EQ(count(StatisticsEntry::FrameCount), 6);
    EXPECT_EQ(count(StatisticsEntry::ErrorCount), 3);
    EXPECT_EQ(count(StatisticsEntry::TimedOutRequestsCount), 1);
    EXPECT_EQ(count(StatisticsEntry::FramesIncompleteCount), 2);
    EXPECT_EQ(driver.statistic(StatisticsEntry::MissingDataAverage_pc).propReadF(), 0.0);

    EXPECT_EQ(call(driver.GetLists().statistics.child(StatisticsEntry::ResetStatistics)), Result::Ok);
    for (StatisticsEntry entry : {StatisticsEntry::FrameCount, StatisticsEntry::ErrorCount,
                                  StatisticsEntry::TimedOutRequestsCount, StatisticsEntry::FramesIncompleteCount}) {
        EXPECT_EQ(count(entry), 0);
    }
    EXPECT_EQ(driver.statistic(StatisticsEntry::FramesPerSecond).propReadF(), 0.0);
}

TEST_F(Statistics, AbortedRequestsCountAsAbortedAndChangeNoFrameRate) {
    runRequest(RequestResult::OK);
    runRequest(RequestResult::OK);
    runRequest(RequestResult::RequestAborted);
    EXPECT_EQ(count(StatisticsEntry::AbortedRequestsCount), 1);
    // The two good frames gave 1 / 0.04 s = 25; the aborted one must not enter the average.
    EXPECT_DOUBLE_EQ(driver.statistic(StatisticsEntry::FramesPerSecond).propReadF(), 25);
}

}  // namespace
}  // namespace ox::test
