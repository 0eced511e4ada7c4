// Two cameras used at once: what one of them waits for never holds up the other. Camera A is held inside something
// slow: waiting for a trigger with requests in flight while a settings load switches it off and on, or re-programming
// its sensor while a settings load changes its trigger. Camera B, free running, loads its own stored settings and
// streams meanwhile, and is done with all of it while A is still held.
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/TestHome.h"
#include "tests/system/ModuleTesting.h"

namespace oxsphere::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kCameraA = "KS000701";
constexpr const char* kCameraB = "KS000702";
constexpr std::uint16_t kFreeRunning = 0x40BC;
constexpr int kOk = 0;
constexpr int kTimeout = 1;
constexpr int kAborted = 3;
constexpr int kWaitingOnA = 3;
constexpr int kInFlightOnB = 2;
constexpr int kLoadsOnB = 10;
// Only keeps a test that has failed from waiting for ever.
constexpr auto kWatchdog = 30s;

// Holds the first transfer that it is made for until it is let go, the way a slow camera would: the thread that made
// it waits inside it, with whatever locks it holds. Runs under the simulated camera's lock.
class Latch {
public:
    explicit Latch(ox::sim::TransferFilter holds) : m_holds(std::move(holds)) {}

    void operator()(const ox::sim::Transfer& transfer) {
        if (!m_holds(transfer)) {
            return;
        }
        std::unique_lock lock(m_mutex);
        if (m_used) {
            return;
        }
        m_used = m_holding = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_holding; });
    }
    bool holds(std::chrono::seconds patience) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, patience, [&] { return m_holding; });
    }
    void letGo() {
        const std::lock_guard lock(m_mutex);
        m_holding = false;
        m_changed.notify_all();
    }

private:
    const ox::sim::TransferFilter m_holds;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_used = false;
    bool m_holding = false;
};

// Camera A, opened as `driver`, and camera B, free running, opened as `driverB`.
class TwoCameras : public ModuleTest {
protected:
    void SetUp() override {
        cameraA = &plug({.type = typeOfA(), .serial = kCameraA});
        plug({.type = kFreeRunning, .serial = kCameraB});
        ASSERT_EQ(enumerate(), 2);
        a = open(kCameraA);
        std::uint32_t handle = ox::kInvalidHandle;
        ASSERT_EQ(module().init(device(kCameraB).handle(), &handle), 0);
        driverB = handle;
        b = Component(driverB);
        ASSERT_NE(driver, ox::kInvalidHandle);
    }
    void TearDown() override {
        if (driverB != ox::kInvalidHandle) {
            EXPECT_EQ(module().close(driverB), 0);
        }
        ModuleTest::TearDown();
    }
    virtual std::uint16_t typeOfA() const { return kFreeRunning; }

    static std::string file(const std::string& name) { return (ox::test::testHome() / (name + ".xml")).string(); }
    static int settings(const Component& driverData, const char* method, const std::string& name) {
        return call(at(driverData, std::string("Methods/") + method),
                    {ox::TaggedValue::ofText(name.c_str()), ox::TaggedValue::ofInt(0), ox::TaggedValue::ofInt(1)});
    }
    static int queue(const Component& driverData) {
        return call(at(driverData, "Methods/ImageRequestSingle@ii"), {ox::TaggedValue::ofInt(0)});
    }
    static int waitFor(const Component& driverData, int timeout_ms) {
        return call(at(driverData, "Methods/ImageRequestWaitFor@iii"),
                    {ox::TaggedValue::ofInt(timeout_ms), ox::TaggedValue::ofInt(0)});
    }
    static int result(const Component& driverData, int number) {
        return static_cast<int>(
            at(driverData, "ImagingSubsystem/Requests/Entry " + std::to_string(number) + "/Result").readInt());
    }
    static void unlock(const Component& driverData, int number) {
        call(at(driverData, "Methods/ImageRequestUnlock@ii"), {ox::TaggedValue::ofInt(number)});
    }
    // Two stored settings of B with windows of their own.
    void storeWindowsOfB() {
        const Component aoi = at(b, "ImagingSubsystem/Setting/Base/Camera/Aoi");
        for (const auto& [name, width, height] : {std::tuple{"b-wide", 640, 480}, std::tuple{"b-small", 320, 240}}) {
            ASSERT_EQ(at(aoi, "W").writeTexts({std::to_string(width)}), 0);
            ASSERT_EQ(at(aoi, "H").writeTexts({std::to_string(height)}), 0);
            ASSERT_EQ(settings(b, "SaveSettings@isii", file(name)), 0) << name;
        }
    }

    // B loads its two settings in turn while it streams with requests in flight; answers what went wrong.
    std::vector<std::string> loadAndStreamOnB() const {
        std::vector<std::string> failures;
        std::atomic<bool> loading = true;
        std::thread loads([&] {
            for (int load = 0; load < kLoadsOnB; ++load) {
                if (const int answer = settings(b, "LoadSettings@isii", file(load % 2 == 0 ? "b-wide" : "b-small"));
                    answer != 0) {
                    failures.push_back("a load on B answered " + std::to_string(answer));
                }
            }
            loading = false;
        });
        int inFlight = 0;
        std::vector<std::string> streamFailures;
        const auto ask = [&] {
            if (const int queued = queue(b); queued < 0) {
                streamFailures.push_back("a request on B was refused with " + std::to_string(queued));
                return;
            }
            ++inFlight;
        };
        while (inFlight < kInFlightOnB && streamFailures.empty()) {
            ask();
        }
        while (inFlight > 0) {
            const int number = waitFor(b, 5000);
            if (number < 0) {
                streamFailures.push_back("a wait on B answered " + std::to_string(number));
                break;
            }
            --inFlight;
            if (const int answer = result(b, number); answer != kOk) {
                streamFailures.push_back("a request on B ended with " + std::to_string(answer));
            }
            unlock(b, number);
            if (loading && streamFailures.empty()) {
                ask();
            }
        }
        loads.join();
        failures.insert(failures.end(), streamFailures.begin(), streamFailures.end());
        return failures;
    }

    ox::sim::Camera* cameraA = nullptr;
    Component a;
    Component b;
    std::uint32_t driverB = ox::kInvalidHandle;
};

// The time-out of A's captures: none, or one at which the switch-off first waits.
class CamerasApart : public TwoCameras, public ::testing::WithParamInterface<int> {
protected:
    // A's worker has handed that many requests to the camera.
    ::testing::AssertionResult capturingOnA(int count) const {
        const auto until = std::chrono::steady_clock::now() + kWatchdog;
        for (;;) {
            const int seen = requestsIn(a, "Capturing");
            if (seen >= count && cameraA->pendingReads() > 0) {
                return ::testing::AssertionSuccess();
            }
            if (std::chrono::steady_clock::now() > until) {
                return ::testing::AssertionFailure() << seen << " of " << count << " requests capturing";
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    // Two stored settings of A that differ only in its power mode.
    void storeAsPowerModes() {
        const Component powerMode = at(a, "System/PowerMode");
        for (const char* mode : {"Off", "On"}) {
            ASSERT_EQ(powerMode.writeTexts({mode}), 0) << mode;
            ASSERT_EQ(settings(a, "SaveSettings@isii", file(std::string("a-") + mode)), 0) << mode;
        }
    }
};

TEST_P(CamerasApart, ALoadThatSwitchesOneCameraHoldsUpNoOther) {
    const int timeout_ms = GetParam();
    const Component settingA = at(a, "ImagingSubsystem/Setting/Base/Camera");
    ASSERT_EQ(at(settingA, "TriggerMode").writeTexts({"OnHighLevel"}), 0);
    ASSERT_EQ(at(settingA, "ImageRequestTimeout_ms").writeTexts({std::to_string(timeout_ms)}), 0);
    storeAsPowerModes();
    storeWindowsOfB();
    for (int i = 0; i < kWaitingOnA; ++i) {
        ASSERT_GE(queue(a), 0) << i;
    }
    ASSERT_TRUE(capturingOnA(kWaitingOnA));

    // A's worker is held inside the switch-off, after it has dealt with the captures.
    auto latch = std::make_shared<Latch>(ox::sim::isRequest(ox::sim::kPowerOff));
    cameraA->setTrace([latch](const ox::sim::Transfer& transfer) { (*latch)(transfer); });
    std::future<std::vector<int>> loadsOnA = std::async(std::launch::async, [&] {
        std::vector<int> answers;
        for (const char* mode : {"Off", "On"}) {
            answers.push_back(settings(a, "LoadSettings@isii", file(std::string("a-") + mode)));
        }
        return answers;
    });
    const bool held = latch->holds(kWatchdog);
    EXPECT_TRUE(held) << "the switch-off never reached the camera";
    if (held) {
        std::future<std::vector<std::string>> onB = std::async(std::launch::async, [&] { return loadAndStreamOnB(); });
        if (onB.wait_for(kWatchdog) != std::future_status::ready) {
            ADD_FAILURE() << "B's loads and requests waited for A's switch";
        }
        latch->letGo();
        EXPECT_THAT(onB.get(), ::testing::IsEmpty());
    }
    latch->letGo();
    if (loadsOnA.wait_for(kWatchdog) != std::future_status::ready) {
        ADD_FAILURE() << "A's loads never returned";
        cameraA->unplug();  // fails what waits, so that the test can end
        ox::sim::settle();
    }
    EXPECT_THAT(loadsOnA.get(), ::testing::ElementsAre(0, 0));
    cameraA->setTrace({});

    // Each of A's requests came back once, none with a picture.
    for (int i = 0; i < kWaitingOnA; ++i) {
        const int number = waitFor(a, 5000);
        ASSERT_GE(number, 0) << i;
        const ::testing::Matcher<int> expected = timeout_ms == 0 ? ::testing::Matcher<int>(kAborted)
                                                 : i == 0        ? ::testing::Matcher<int>(kTimeout)
                                                                 : ::testing::AnyOf(kTimeout, kAborted);
        EXPECT_THAT(result(a, number), expected) << "request " << i;
        unlock(a, number);
    }
    EXPECT_LT(waitFor(a, 0), 0) << "no request of A is left";
    EXPECT_EQ(at(a, "Info/State").valueText(), "Present");
    EXPECT_TRUE(cameraA->isPowered());
    ASSERT_EQ(at(settingA, "TriggerMode").writeTexts({"Continuous"}), 0);
    EXPECT_EQ(captureOne(a), kOk);
}

INSTANTIATE_TEST_SUITE_P(Cameras, CamerasApart, ::testing::Values(0, 1500),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "WithoutTimeOut" : "WithTimeOut");
                         });

// A camera whose sensor controls its exposure and gain itself, and the sensor's bus address.
struct SelfControlled {
    const char* name;
    std::uint16_t type;
    std::uint8_t sensorAddress;
};

constexpr int kExposeOne_us = 10000;
constexpr int kExposeOther_us = 20000;

void PrintTo(const SelfControlled& camera, std::ostream* out) {
    *out << camera.name;
}

class SelfControlledApart : public TwoCameras, public ::testing::WithParamInterface<SelfControlled> {
protected:
    std::uint16_t typeOfA() const override { return GetParam().type; }
};

TEST_P(SelfControlledApart, ALoadOnACameraThatReprogramsHoldsUpNoOther) {
    const Component settingA = at(a, "ImagingSubsystem/Setting/Base/Camera");
    ASSERT_EQ(at(settingA, "AutoControlMode").writeTexts({"DeviceSpecific"}), 0);
    // A stored setting of A that differs only in its trigger.
    const Component trigger = at(settingA, "TriggerMode");
    ASSERT_EQ(trigger.writeTexts({"OnHighLevel"}), 0);
    ASSERT_EQ(settings(a, "SaveSettings@isii", file("a-triggered")), 0);
    ASSERT_EQ(trigger.writeTexts({"Continuous"}), 0);
    storeWindowsOfB();
    ASSERT_EQ(captureOne(a), kOk);

    // A's acquisition thread is held inside the re-programming of a new exposure, with the sensor's lock in hand.
    auto latch = std::make_shared<Latch>(ox::sim::isI2cWrite(GetParam().sensorAddress));
    cameraA->setTrace([latch](const ox::sim::Transfer& transfer) { (*latch)(transfer); });
    const Component expose = at(settingA, "Expose_us");
    const int newExpose_us = expose.readInt() == kExposeOne_us ? kExposeOther_us : kExposeOne_us;
    ASSERT_EQ(expose.writeTexts({std::to_string(newExpose_us)}), 0);
    ASSERT_GE(queue(a), 0);
    const bool held = latch->holds(kWatchdog);
    EXPECT_TRUE(held) << "the re-programming never reached the sensor";
    if (held) {
        // Once its values are in, A's load refreshes A's inputs and outputs, which waits for the transfer held.
        std::future<int> loadOnA =
            std::async(std::launch::async, [&] { return settings(a, "LoadSettings@isii", file("a-triggered")); });
        std::future<std::vector<std::string>> onB = std::async(std::launch::async, [&] { return loadAndStreamOnB(); });
        if (onB.wait_for(kWatchdog) != std::future_status::ready) {
            ADD_FAILURE() << "B's loads and requests waited for A's re-programming";
        }
        latch->letGo();
        if (loadOnA.wait_for(kWatchdog) != std::future_status::ready) {
            ADD_FAILURE() << "A's load never returned";
            cameraA->unplug();  // fails what waits, so that the test can end
            ox::sim::settle();
        }
        EXPECT_EQ(loadOnA.get(), 0);
        EXPECT_THAT(onB.get(), ::testing::IsEmpty());
    }
    latch->letGo();
    cameraA->setTrace({});

    // The held request comes back with its picture, and A goes on with what the load set.
    const int number = waitFor(a, 5000);
    ASSERT_GE(number, 0);
    EXPECT_EQ(result(a, number), kOk);
    unlock(a, number);
    EXPECT_EQ(trigger.valueText(), "OnHighLevel");
    ASSERT_EQ(trigger.writeTexts({"Continuous"}), 0);
    EXPECT_EQ(captureOne(a), kOk);
}

INSTANTIATE_TEST_SUITE_P(Sensors, SelfControlledApart,
                         ::testing::Values(SelfControlled{"MT9V034", 0x40BC, 0x90},
                                           SelfControlled{"MT9M021", 0x40EC, 0x20},
                                           SelfControlled{"MT9M023", 0x40FC, 0x20}),
                         [](const ::testing::TestParamInfo<SelfControlled>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace oxsphere::test
