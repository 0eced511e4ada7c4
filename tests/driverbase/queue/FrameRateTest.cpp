/*
 * Feeds FrameRateEstimator a time stamp in microseconds, a frame number and a host time in seconds
 * through update(), then reads rate() back in frames per second. Each test starts a new estimator,
 * so no history passes between them, and a rate of 0 stands for "no estimate yet".
 */
#include <gtest/gtest.h>

#include "driverbase/FrameRateEstimator.h"

namespace ox {
namespace {

constexpr std::int64_t kNone = FrameRateEstimator::kNoFrameNr;

TEST(FrameRate, NumberedFramesGiveTheRateAfterTwo) {
    FrameRateEstimator estimator(0);
    estimator.update(1'000'000, 1, 0);
    EXPECT_EQ(estimator.rate(), 0);
    // 40 000 µs between two consecutive numbers: 1 / 0.04 s = 25.
    estimator.update(1'040'000, 2, 0);
    EXPECT_DOUBLE_EQ(estimator.rate(), 25);
}

TEST(FrameRate, UnnumberedFramesNeedAStablePeriod) {
    FrameRateEstimator estimator(0);
    std::int64_t time = 0;
    int updates = 0;
    // The limit of 20 lets an estimator that never settles fail at the count below instead of
    // hanging.
    while (estimator.rate() == 0 && updates < 20) {
        time += 100'000;
        estimator.update(time, kNone, 0);
        ++updates;
    }
    // One period to start the candidate, five that agree with it.
    EXPECT_EQ(updates, 6);
    EXPECT_DOUBLE_EQ(estimator.rate(), 10);
}

TEST(FrameRate, AverageFollowsNewPeriodsByATenth) {
    FrameRateEstimator estimator(0);
    estimator.update(100'000, 1, 0);
    estimator.update(200'000, 2, 0);  // 0.1 s
    estimator.update(400'000, 3, 0);  // 0.2 s
    // The first period is taken whole, the second weighs a tenth: 0.09 + 0.02 = 0.11 s, about 9.09
    // frames per second.
    EXPECT_DOUBLE_EQ(estimator.rate(), 1 / (0.9 * 0.1 + 0.1 * 0.2));
}

TEST(FrameRate, ABackwardTimeStampChangesNothing) {
    FrameRateEstimator estimator(0);
    estimator.update(1'000'000, 1, 0);
    estimator.update(1'040'000, 2, 0);
    estimator.update(500'000, 3, 0);
    EXPECT_DOUBLE_EQ(estimator.rate(), 25);
}

TEST(FrameRate, GoesStaleAfterTenPeriodsWithoutFrames) {
    FrameRateEstimator estimator(0);
    EXPECT_FALSE(estimator.isStale(100));  // without an estimate
    estimator.update(1'000'000, 1, 0);
    estimator.update(1'040'000, 2, 0);
    // Ten periods of 0.04 s make 0.4 s; exactly that long is not stale yet.
    EXPECT_FALSE(estimator.isStale(0.4));
    EXPECT_TRUE(estimator.isStale(0.41));
    estimator.reset();
    EXPECT_EQ(estimator.rate(), 0);
}

TEST(FrameRate, FramesWithoutTimeStampAreTimedByTheHost) {
    FrameRateEstimator estimator(0);
    estimator.update(0, 1, 0.5);
    estimator.update(0, 2, 1.0);
    EXPECT_DOUBLE_EQ(estimator.rate(), 2);
}

}  // namespace
}  // namespace ox
