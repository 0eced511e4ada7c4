// What becomes of the requests that an application has handed in when its camera goes to sleep, is unplugged or is
// switched off: each comes back with a result that tells what happened, and the camera serves again once it is back.
#include <gmock/gmock.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "tests/system/ModuleTesting.h"

namespace oxsphere::test {
namespace {

constexpr int kOk = 0;
constexpr int kTimeout = 1;
constexpr int kError = 2;
constexpr int kAborted = 3;
constexpr int kDeviceAccessLost = 5;
constexpr int kRequests = 3;

class CameraAway : public ModuleTest {
protected:
    virtual std::uint16_t cameraType() const { return 0x40BC; }
    void SetUp() override {
        camera = &plug({.type = cameraType(), .serial = "KS000601"});
        ASSERT_EQ(enumerate(), 1);
        driverData = open("KS000601");
        ASSERT_NE(driver, ox::kInvalidHandle);
        ASSERT_EQ(captureOne(driverData), kOk);
    }

    Component setting(const std::string& path) const { return at(driverData, "ImagingSubsystem/Setting/Base/" + path); }
    std::string state() const { return at(driverData, "Info/State").valueText(); }
    int queue() const { return call(at(driverData, "Methods/ImageRequestSingle@ii"), {ox::TaggedValue::ofInt(0)}); }
    // The number of the next request that comes back within the time, or the wait's negative result.
    int waitFor(int timeout_ms) const {
        return call(at(driverData, "Methods/ImageRequestWaitFor@iii"),
                    {ox::TaggedValue::ofInt(timeout_ms), ox::TaggedValue::ofInt(0)});
    }
    int result(int number) const {
        return static_cast<int>(
            at(driverData, "ImagingSubsystem/Requests/Entry " + std::to_string(number) + "/Result").readInt());
    }
    void unlock(int number) const {
        call(at(driverData, "Methods/ImageRequestUnlock@ii"), {ox::TaggedValue::ofInt(number)});
    }
    // The reads of a transfer are queued at the camera, which sends nothing.
    ::testing::AssertionResult aTransferIsInFlight() const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (camera->pendingReads() == 0) {
            if (std::chrono::steady_clock::now() > until) {
                return ::testing::AssertionFailure() << "no read reached the camera";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ::testing::AssertionSuccess();
    }
    // The worker has handed `count` requests to the camera.
    ::testing::AssertionResult capturing(int count) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const int seen = requestsIn(driverData, "Capturing");
            if (seen >= count) {
                return ::testing::AssertionSuccess();
            }
            if (std::chrono::steady_clock::now() > until) {
                return ::testing::AssertionFailure() << seen << " of " << count << " requests capturing";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The first frame within a few seconds: the camera comes back on the notifications' own time.
    int captureOnceBack() {
        int result = -1;
        for (int attempt = 0; attempt < 100 && result != kOk; ++attempt) {
            result = captureOne(driverData);
            if (result != kOk) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        return result;
    }

    ox::sim::Camera* camera = nullptr;
    Component driverData;
};

struct Departure {
    const char* name;
    std::function<void(ox::sim::Camera&)> leave;
    std::function<void(ox::sim::Camera&)> comeBack;
    int result;  // of the transfer under way
};

// A camera that sleeps is still there: its transfer failed. Only one that has gone has lost its access, also when
// the notice of its removal closes the connection before the waiting transfer sees the failed read.
const Departure kDepartures[] = {
    {"asleep", [](ox::sim::Camera&) { ox::sim::suspend(); }, [](ox::sim::Camera&) { ox::sim::resume(); }, kError},
    {"unplugged",
     [](ox::sim::Camera& camera) {
         camera.unplug();
         ox::sim::settle();
     },
     [](ox::sim::Camera& camera) {
         camera.plug();
         ox::sim::settle();
     },
     kDeviceAccessLost},
};

TEST_F(CameraAway, ATransferUnderWayEndsWithWhatBecameOfTheCamera) {
    for (const Departure& departure : kDepartures) {
        ASSERT_EQ(setting("Camera/ImageRequestTimeout_ms").writeTexts({"0"}), 0);
        camera->setSilent(true);
        ASSERT_GE(queue(), 0);
        ASSERT_TRUE(aTransferIsInFlight()) << departure.name;
        departure.leave(*camera);
        const int number = waitFor(5000);
        ASSERT_GE(number, 0) << departure.name;
        EXPECT_EQ(result(number), departure.result) << departure.name;
        unlock(number);
        camera->setSilent(false);
        departure.comeBack(*camera);
        ASSERT_EQ(setting("Camera/ImageRequestTimeout_ms").writeTexts({"2000"}), 0);
        EXPECT_EQ(captureOnceBack(), kOk) << "once " << departure.name << " and back";
    }
}

struct SwitchOff {
    const char* name;
    std::function<void()> afterwards;
};

// Switched off, and also after a sleep, in which the camera arrives again while it is still switched off.
const SwitchOff kSwitchOffs[] = {
    {"switched off", [] {}},
    {"switched off and asleep",
     [] {
         ox::sim::suspend();
         ox::sim::resume();
     }},
};

// A camera switched off takes the requests that an application hands in, and gives each back without an image and
// without being switched on for it: the first at its time-out. The reset that follows a time-out ends the transfers
// started behind it, so each later one ends either so or at its own time-out.
TEST_F(CameraAway, ASwitchedOffCameraGivesRequestsBackAtTheirTimeOut) {
    const Component powerMode = at(driverData, "System/PowerMode");
    ASSERT_EQ(setting("Camera/ImageRequestTimeout_ms").writeTexts({"100"}), 0);
    for (const SwitchOff& off : kSwitchOffs) {
        ASSERT_EQ(powerMode.writeTexts({"Off"}), 0);
        off.afterwards();
        ASSERT_EQ(state(), "PowerDown") << off.name;
        ASSERT_FALSE(camera->isPowered()) << off.name;
        for (int i = 0; i < kRequests; ++i) {
            ASSERT_GE(queue(), 0) << off.name;
        }
        for (int i = 0; i < kRequests; ++i) {
            const int number = waitFor(5000);
            ASSERT_GE(number, 0) << off.name << ", request " << i;
            const ::testing::Matcher<int> expected =
                i == 0 ? ::testing::Matcher<int>(kTimeout) : ::testing::AnyOf(kTimeout, kAborted);
            EXPECT_THAT(result(number), expected) << off.name << ", request " << i;
            unlock(number);
        }
        EXPECT_LT(waitFor(0), 0) << off.name << ": no request is left";
        EXPECT_FALSE(camera->isPowered()) << off.name;
        EXPECT_EQ(state(), "PowerDown") << off.name;

        ASSERT_EQ(powerMode.writeTexts({"On"}), 0);
        EXPECT_EQ(state(), "Present") << off.name;
        EXPECT_TRUE(camera->isPowered()) << off.name;
        EXPECT_EQ(captureOne(driverData), kOk) << off.name << ", once on again";
    }
}

struct WayOut {
    const char* name;
    std::function<void(ox::sim::Camera&, const Component& powerMode)> take;
    int result;  // of the request that waited
    int behind;  // of the one queued behind it
};

// A switched-off camera never fills a transfer; a request without a time-out waits for it until the camera is
// switched on or goes.
const WayOut kWaysOut[] = {
    {"switched on", [](ox::sim::Camera&, const Component& powerMode) { EXPECT_EQ(powerMode.writeTexts({"On"}), 0); },
     kAborted, kAborted},
    {"unplugged",
     [](ox::sim::Camera& camera, const Component&) {
         camera.unplug();
         ox::sim::settle();
     },
     kDeviceAccessLost, kError},
};

TEST_F(CameraAway, ARequestWithoutTimeOutEndsWhenItsSwitchedOffCameraIsSwitchedOnOrGoes) {
    const Component powerMode = at(driverData, "System/PowerMode");
    ASSERT_EQ(setting("Camera/ImageRequestTimeout_ms").writeTexts({"0"}), 0);
    int expose_us = 10000;
    for (const WayOut& way : kWaysOut) {
        ASSERT_EQ(powerMode.writeTexts({"Off"}), 0) << way.name;
        ASSERT_GE(queue(), 0) << way.name;
        ASSERT_TRUE(aTransferIsInFlight()) << way.name;
        // Behind it, one whose new setting has the sensor programmed before its transfer starts.
        ASSERT_EQ(setting("Camera/Expose_us").writeTexts({std::to_string(expose_us += 1000)}), 0);
        ASSERT_GE(queue(), 0) << way.name;
        ASSERT_TRUE(capturing(2)) << way.name;
        // On a thread of its own, so that a way out that never returns fails the test instead of hanging it; the
        // limit only keeps the test from waiting for ever.
        std::future<void> taken = std::async(std::launch::async, [&] { way.take(*camera, powerMode); });
        if (taken.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << way.name << ": still waiting";
            // The transfer fails once the camera has gone, which lets the test end.
            camera->unplug();
            ox::sim::settle();
            taken.wait();
            return;
        }
        for (const int expected : {way.result, way.behind}) {
            const int number = waitFor(5000);
            ASSERT_GE(number, 0) << way.name;
            EXPECT_EQ(result(number), expected) << way.name << ", request " << number;
            unlock(number);
        }
        if (!camera->isPlugged()) {
            camera->plug();
            ox::sim::settle();
            ASSERT_EQ(powerMode.writeTexts({"On"}), 0) << way.name;
        }
        EXPECT_EQ(state(), "Present") << way.name;
        EXPECT_EQ(captureOnceBack(), kOk) << "once " << way.name;
    }
}

// The same on a CMOS and on a CCD camera.
class CameraAwayOfType : public CameraAway, public ::testing::WithParamInterface<std::uint16_t> {
protected:
    std::uint16_t cameraType() const override { return GetParam(); }
};

struct Waiting {
    const char* name;
    std::array<int, kRequests> timeouts_ms;  // of the requests in the order they are asked for
    bool newExposureForLast;                 // so that the sensor is programmed before its transfer starts
};

// The first request has the sensor programmed for the trigger, and a last one whose exposure or time-out differs
// from the one before has it programmed again: that one waits in the queue until the transfers before it have ended,
// and must not start its own on a camera being switched off.
const Waiting kWaitings[] = {
    {"without time-out", {0, 0, 0}, false},
    {"one to program behind", {0, 0, 0}, true},
    {"one without time-out behind some with", {60000, 60000, 0}, false},
};

// A request without a time-out that waits for its trigger holds up no switch-off: each comes back at once, aborted,
// also those beside it that have a time-out, and none with a picture taken after the camera went off.
TEST_P(CameraAwayOfType, SwitchingOffEndsTheRequestsThatWaitForATriggerWithoutTimeOut) {
    const Component powerMode = at(driverData, "System/PowerMode");
    int expose_us = 10000;
    for (const Waiting& waiting : kWaitings) {
        ASSERT_EQ(setting("Camera/TriggerMode").writeTexts({"OnHighLevel"}), 0) << waiting.name;
        std::set<int> queued;
        for (int i = 0; i < kRequests; ++i) {
            const int timeout_ms = waiting.timeouts_ms[static_cast<std::size_t>(i)];
            ASSERT_EQ(setting("Camera/ImageRequestTimeout_ms").writeTexts({std::to_string(timeout_ms)}), 0);
            if (waiting.newExposureForLast && i == kRequests - 1) {
                ASSERT_EQ(setting("Camera/Expose_us").writeTexts({std::to_string(expose_us += 1000)}), 0);
            }
            const int number = queue();
            ASSERT_GE(number, 0) << waiting.name;
            queued.insert(number);
        }
        ASSERT_TRUE(capturing(kRequests)) << waiting.name;
        ASSERT_TRUE(aTransferIsInFlight()) << waiting.name;
        // On a thread of its own, so that a switch-off that waits for the trigger fails the test instead of hanging
        // it; the limit only keeps the test from waiting for ever.
        std::future<int> written = std::async(std::launch::async, [&] { return powerMode.writeTexts({"Off"}); });
        if (written.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << waiting.name << ": the switch-off still waits for the trigger";
            // The transfers fail once the camera has gone, which lets the test end.
            camera->unplug();
            ox::sim::settle();
            written.wait();
            return;
        }
        EXPECT_EQ(written.get(), 0) << waiting.name;
        // The trigger that they waited for comes too late: the camera is off.
        camera->setInput(0, true);
        std::set<int> back;
        for (int i = 0; i < kRequests; ++i) {
            const int number = waitFor(5000);
            ASSERT_GE(number, 0) << waiting.name << ", request " << i;
            EXPECT_TRUE(back.insert(number).second) << waiting.name << ": request " << number << " came back twice";
            EXPECT_EQ(result(number), kAborted) << waiting.name << ", request " << number;
            unlock(number);
        }
        EXPECT_EQ(back, queued) << waiting.name;
        EXPECT_LT(waitFor(500), 0) << waiting.name << ": no request is left";
        EXPECT_EQ(camera->pendingReads(), 0U) << waiting.name;
        EXPECT_FALSE(camera->isPowered()) << waiting.name;
        EXPECT_EQ(state(), "PowerDown") << waiting.name;

        camera->setInput(0, false);
        ASSERT_EQ(powerMode.writeTexts({"On"}), 0) << waiting.name;
        EXPECT_EQ(state(), "Present") << waiting.name;
        EXPECT_TRUE(camera->isPowered()) << waiting.name;
        ASSERT_EQ(setting("Camera/TriggerMode").writeTexts({"Continuous"}), 0) << waiting.name;
        ASSERT_EQ(setting("Camera/ImageRequestTimeout_ms").writeTexts({"2000"}), 0) << waiting.name;
        EXPECT_EQ(captureOne(driverData), kOk) << waiting.name << ", once on again";
    }
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraAwayOfType, ::testing::Values(0x40BC, 0x0020),
                         [](const ::testing::TestParamInfo<std::uint16_t>& info) {
                             return info.param == 0x0020 ? std::string("Ccd") : std::string("Cmos");
                         });

}  // namespace
}  // namespace oxsphere::test
