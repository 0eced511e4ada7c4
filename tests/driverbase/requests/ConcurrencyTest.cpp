/*
 * Runs three application threads, two resetters, one thread that changes settings and one that
 * plays the device against a single driver, then checks that no request got stuck. What becomes of
 * a single request is left open, because a reset may abort it at any moment; only the unlock of a
 * delivered one has to succeed. The end depends on its order: the workers are joined, a last reset
 * clears what is left, and only then does the device thread stop.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/driverbase/DriverTesting.h"

namespace ox::test {
namespace {

// Applications request, wait and unlock on several threads while another resets and changes settings and
// the device completes on a thread of its own. When all is quiet, every request is free again.
TEST(Concurrency, NoRequestIsLostWhateverHappensAtOnce) {
    DriverFixture fixture(DeviceOptions{.requestCount = 6, .resultQueueCount = 2});
    TestDriver& driver = fixture.driver;
    TestHead& head = driver.head();
    // Requests stay with the head until completeHeld() is called, so completions come from the
    // device thread.
    head.hold = true;
    ASSERT_EQ(call(driver.method("CreateRequestControl@iss"), "Second", "Base"), Result::Ok);
    // The second control delivers to result queue 1, so in the threads below the control's number
    // is also the number of the queue to wait on.
    driver.GetLists().requestControls.child(1).compFirstChild()[RequestControlEntry::ResultQueue].propWriteI(1);

    std::atomic<bool> running = true;
    std::thread device([&] {
        while (running) {
            if (head.completeHeld() == 0) {
                std::this_thread::yield();
            }
        }
    });

    constexpr int kIterations = 150;
    std::atomic<int> delivered = 0;
    auto application = [&](int control) {
        for (int i = 0; i < kIterations; ++i) {
            driver.ImageRequestSingle(control);
            // A reset can take the request away, so the wait is bounded. The number that arrives
            // may belong to the other thread on this control; negative codes are passed over.
            const int number = driver.ImageRequestWaitFor(20, control);
            if (number >= 0) {
                ++delivered;
                EXPECT_EQ(driver.ImageRequestUnlock(number), Result::Ok);
            }
        }
    };
    std::vector<std::thread> threads;
    // Two threads share control 0 and compete for the same free requests and results.
    for (int control : {0, 0, 1}) {
        threads.emplace_back(application, control);
    }
    for (int resetter = 0; resetter < 2; ++resetter) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                EXPECT_EQ(driver.ImageRequestReset(0, 0), Result::Ok);
                std::this_thread::yield();
            }
        });
    }
    threads.emplace_back([&] {
        const CCompAccess system = driver.GetLists().system;
        const CCompAccess gain = find(driver.GetLists().baseSetting, "RequestInfo/Gain_dB");
        const CCompAccess selector = driver.control(1)[RequestControlEntry::Setting];
        const auto base = static_cast<int>(driver.GetLists().baseSetting.hObj());
        for (int i = 0; i < 40; ++i) {
            // The second setting appears only midway, so the first rounds run with "Other"
            // missing.
            if (i == 10) {
                EXPECT_EQ(call(driver.method("CreateSetting@iss"), "Other", "Base"), Result::Ok);
            }
            // The requests of one control switch between the settings while they are under way.
            const CCompAccess other = driver.GetLists().settings.findChild("Other");
            // Even rounds choose the base setting, odd ones "Other" as soon as it exists.
            selector.propWriteI(i % 2 == 0 || !other.compIsValid() ? base : static_cast<int>(other.hObj()));
            gain.propWriteI(i % 2);
            find(system, "RequestCount").propWriteI(6 + i % 2);
            find(system, "WorkerPriority").propWriteI(3 + i % 4);
        }
        // The loop ends with i = 39, which leaves 7 behind.
        find(system, "RequestCount").propWriteI(6);
    });
    for (std::thread& thread : threads) {
        thread.join();
    }

    // Whatever is still under way comes back with the last reset.
    EXPECT_EQ(driver.ImageRequestReset(0, 0), Result::Ok);
    running = false;
    device.join();
    EXPECT_GT(delivered, 0);
    const int count = driver.GetRequestCount();
    // More than 6 requests are accepted here, so the checks below use the count read back.
    EXPECT_GE(count, 6);
    for (int number = 0; number < count; ++number) {
        EXPECT_EQ(driver.state(number), RequestState::Idle) << number;
    }
    driver.head().hold = false;
    driver.control()[RequestControlEntry::RequestToUse].propWriteI(-1);
    std::vector<int> claimed;
    driver.head().hold = true;
    // Claims until the driver refuses; a request missing from the free list would make the total
    // smaller than count.
    for (int number = driver.ImageRequestSingle(0); number >= 0; number = driver.ImageRequestSingle(0)) {
        claimed.push_back(number);
    }
    EXPECT_EQ(static_cast<int>(claimed.size()), count);
}

}  // namespace
}  // namespace ox::test
