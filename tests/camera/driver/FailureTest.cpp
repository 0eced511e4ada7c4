// How a capture ends when something goes wrong, and that the next one works.
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/camera/driver/CameraTesting.h"
#include "tests/support/CommonDocuments.h"
#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

constexpr int kOk = 0;
constexpr int kTimeout = 1;
constexpr int kError = 2;
constexpr int kAborted = 3;
constexpr int kDeviceLost = 5;

void expectNextCaptureWorks(OpenedCamera& open) {
    const int number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), kOk);
    open.unlock(number);
}

TEST(Failure, AnUnchangedSettingCostsNoI2cTransfer) {
    OpenedCamera open;
    int number = open.capture();
    ASSERT_GE(number, 0);
    open.unlock(number);
    open.camera.startLog();
    number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), kOk);
    EXPECT_TRUE(open.camera.log([](const sim::Transfer& transfer) { return transfer.isI2c(); }).empty());
    open.unlock(number);

    // A changed setting does cost some.
    set(find(open.base(), "Camera"), "Expose_us", 12345);
    number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_FALSE(open.camera.log([](const sim::Transfer& transfer) { return transfer.isI2c(); }).empty());
}

TEST(Failure, ATimeOutEndsTheRequestWithTimeout) {
    OpenedCamera open;
    set(find(open.base(), "Camera"), "ImageRequestTimeout_ms", 100);
    open.camera.setSilent(true);
    const int number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), kTimeout);
    open.unlock(number);
    open.camera.setSilent(false);
    expectNextCaptureWorks(open);
}

TEST(Failure, ABadFooterEndsTheRequestWithError) {
    OpenedCamera open;
    open.camera.corruptFooters(1);
    const int number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), kError);
    open.unlock(number);
    expectNextCaptureWorks(open);
}

// The camera's dumps of bad footers go into the Logs folder or nowhere: not into the documents folder's own
// "Logs" when the data root is too long for the camera's buffer, nor into the current folder.
TEST(Failure, ABadFooterIsDumpedNowhereWithoutALogsFolder) {
    const std::string documents = CommonDocuments::deepFolder(testHome().string() + "/deep", 240);
    const CommonDocuments setting(documents);
    std::filesystem::create_directories(documents + "/Logs");
    OpenedCamera open;
    LogMsgWriter& log = *open.func().GetLogWriter();
    const std::uint32_t mask = log.getLevelMask();
    log.setLevelMask(mask | LogMsgWriter::levelBit(LogMsgWriter::llInformation));
    open.camera.corruptFooters(1);
    const int number = open.capture();
    log.setLevelMask(mask);
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), kError);
    open.unlock(number);
    std::vector<std::string> dumps;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testHome())) {
        if (entry.path().extension() == ".raw") {
            dumps.push_back(entry.path().string());
        }
    }
    EXPECT_THAT(dumps, testing::IsEmpty());
}

TEST(Failure, AResetAbortsTheCaptureUnderWay) {
    OpenedCamera open;
    set(find(open.base(), "Camera"), "ImageRequestTimeout_ms", 0);
    open.camera.setSilent(true);
    ASSERT_GE(open.driver->ImageRequestSingle(0), 0);
    // Nothing arrives, so the request waits until the reset ends it.
    EXPECT_LT(open.driver->ImageRequestWaitFor(300, 0), 0);
    // The reset takes the capture back from the camera and frees its request.
    EXPECT_EQ(open.driver->ImageRequestReset(0, 0), 0);
    EXPECT_EQ(open.result(0), kAborted);
    EXPECT_LT(open.driver->ImageRequestWaitFor(0, 0), 0);
    open.camera.setSilent(false);
    expectNextCaptureWorks(open);
}

TEST(Failure, AnUnplugEndsTheRequestAndAReplugServesAgain) {
    OpenedCamera open;
    set(find(open.base(), "Camera"), "ImageRequestTimeout_ms", 0);
    open.camera.setSilent(true);
    ASSERT_GE(open.driver->ImageRequestSingle(0), 0);
    EXPECT_LT(open.driver->ImageRequestWaitFor(300, 0), 0);
    open.camera.unplug();
    sim::settle();
    const int number = open.driver->ImageRequestWaitFor(2000, 0);
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), kDeviceLost);
    open.unlock(number);
    EXPECT_EQ(open.state(), "Absent");

    open.camera.setSilent(false);
    open.camera.plug();
    sim::settle();
    for (int attempt = 0; attempt < 50 && open.state() != "Present"; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(open.state(), "Present");
    expectNextCaptureWorks(open);
}

// Switched off, the camera keeps its driver instance and takes no pictures, but still takes requests, which end at
// their time-out; switched on, it is set up anew.
TEST(PowerMode, OffPowersTheCameraDownAndOnBringsItBack) {
    OpenedCamera open;
    set(open.system(), "PowerMode", std::string("Off"));
    EXPECT_EQ(open.state(), "PowerDown");
    EXPECT_FALSE(open.camera.isPowered());
    EXPECT_TRUE(open.func().CanProcessRequests());

    set(open.system(), "PowerMode", std::string("On"));
    EXPECT_EQ(open.state(), "Present");
    EXPECT_TRUE(open.camera.isPowered());
    expectNextCaptureWorks(open);
}

// The sensor object outlives the camera's absence; the camera is programmed again when it returns.
TEST(PowerMode, APowerCycleIsFollowedByAFreshSetUp) {
    OpenedCamera open;
    CSensor* sensor = open.func().GetSensor();
    open.camera.powerCycle();
    sim::settle();
    for (int attempt = 0; attempt < 50 && open.state() != "Present"; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(open.func().GetSensor(), sensor);
    expectNextCaptureWorks(open);
}

// An abort that cannot reach the camera must not leave the next captures aborted.
TEST(Failure, AResetWhileTheCameraIsAwayLeavesNothingBehind) {
    OpenedCamera open;
    open.camera.unplug();
    sim::settle();
    EXPECT_EQ(open.driver->ImageRequestReset(0, 0), 0);
    open.camera.plug();
    sim::settle();
    for (int attempt = 0; attempt < 50 && open.state() != "Present"; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The first capture after an arrival programs the sensor again.
    expectNextCaptureWorks(open);
    expectNextCaptureWorks(open);
}

// An arrival that fails fails the opening, and leaves nothing running that a later opening would meet.
TEST(Failure, AFailedArrivalFailsTheOpening) {
    OpenedCamera open({.type = 0x40BC}, OpenedCamera::noStages(), false);
    // The sensor chip takes no register.
    open.camera.inject({.kind = sim::FaultKind::Fail, .only = sim::isI2cWrite(0x90), .count = sim::kForEver});
    try {
        open.open();
        ADD_FAILURE() << "the camera opened";
    } catch (const Eox& error) {
        EXPECT_EQ(error.getErrorCode(), -2124);
    }
    EXPECT_EQ(open.driver, nullptr);
    open.camera.clearFaults();
    open.open();
    EXPECT_EQ(open.state(), "Present");
    expectNextCaptureWorks(open);
}

TEST(DeviceControl, UnknownCodesAreRefusedAndAnIdleAbortDoesNotWait) {
    OpenedCamera open;
    for (const int code : {0, 5}) {
        EXPECT_EQ(open.func().DeviceControl(static_cast<TDeviceControl>(code), nullptr, 0), -1);
    }
    EXPECT_EQ(open.func().DeviceControl(dcAbort, nullptr, 0), 0);
    expectNextCaptureWorks(open);
}

// Stored data with more calibration values than a sensor takes fails the request, and nothing else.
TEST(Failure, TooManyCalibrationValuesFailTheRequest) {
    OpenedCamera open;
    const int clock = find(open.base(), "Camera/PixelClock_KHz").propReadI();
    open.device->CreateCalibrationParameterLists("list=" + std::to_string(clock) +
                                                 " param=First;-8;7;0 param=Second;-8;7;0 param=Third;-8;7;0");
    std::vector<int> values;
    open.device->GetSensorCalibrationData(clock, values);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(open.driver->ImageRequestSingle(0), -2124);
    // A clock without the record serves again.
    set(find(open.base(), "Camera"), "PixelClock_KHz", clock == 40000 ? 32000 : 40000);
    expectNextCaptureWorks(open);
}

bool secondCaptureTalksToTheChip(const std::string& options) {
    OpenedCamera open;
    const CCompAccess camera = find(open.base(), "Camera");
    set(camera, "TriggerMode", std::string("OnDemand"));
    set(camera, "AdvancedOptions", options);
    for (int i = 0; i < 2; ++i) {
        if (i == 1) {
            open.camera.startLog();
        }
        const int number = open.capture();
        EXPECT_GE(number, 0);
        EXPECT_EQ(open.result(number), 0);
        open.unlock(number);
    }
    return !open.camera.log([](const sim::Transfer& transfer) { return transfer.isI2c(); }).empty();
}

// The pre-shot option programs the sensor again for every image of the on-demand trigger.
TEST(Failure, ThePreShotOptionReprogramsForEveryImage) {
    EXPECT_FALSE(secondCaptureTalksToTheChip("Off"));
    EXPECT_TRUE(secondCaptureTalksToTheChip("OnDemandTriggerPreShot"));
}

// Requests queued before the camera went may still be served while it comes back. Held at its reading of the power
// mode, before it sets the sensor up, the arrival lets the camera answer and waits a while for a re-programming
// queued behind a capture that times out to reach the camera. Whenever that re-programming ran, the next image with the
// same setting must have the window of that setting.
class HoldArrival {
public:
    explicit HoldArrival(sim::Camera& camera) : m_camera(camera) {}
    int onRead(const MethodCall& /*call*/) {
        if (m_armed.exchange(false)) {
            const std::size_t before = triggers();
            m_camera.setSilent(false);
            for (int attempt = 0; attempt < 100 && triggers() == before; ++attempt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return 0;
    }
    void arm() { m_armed = true; }
    LogMsgWriter* GetLogWriter() const { return nullptr; }

private:
    std::size_t triggers() const { return m_camera.log(sim::isRequest(sim::kTrigger)).size(); }
    sim::Camera& m_camera;
    std::atomic<bool> m_armed = false;
};

TEST(Failure, AnArrivalWhileAReprogrammingIsQueuedLeavesTheNextImageRight) {
    OpenedCamera open;
    const CCompAccess camera = find(open.base(), "Camera");
    expectNextCaptureWorks(open);

    HoldArrival hold(open.camera);
    const CCallbackHandle callback(CallbackKind::BeforeRead, handler<&HoldArrival::onRead>(&hold));
    const CCompAccess powerMode = find(open.system(), "PowerMode");
    powerMode.compAttachCallback(callback);

    const std::size_t freeRequests = open.func().GetSnapPool().freeCount();
    open.camera.setSilent(true);
    open.camera.startLog();
    set(camera, "ImageRequestTimeout_ms", 100);
    ASSERT_GE(open.driver->ImageRequestSingle(0), 0);
    set(camera, "ImageRequestTimeout_ms", 5000);
    set(camera, "Aoi/X", 101);
    set(camera, "Aoi/Y", 57);
    set(camera, "Aoi/W", 333);
    set(camera, "Aoi/H", 211);
    ASSERT_GE(open.driver->ImageRequestSingle(0), 0);
    // Both have been started, the second one behind the first.
    for (int attempt = 0; attempt < 250 && open.func().GetSnapPool().freeCount() + 2 > freeRequests; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(open.func().GetSnapPool().freeCount() + 2, freeRequests);

    hold.arm();
    ASSERT_TRUE(open.driver->PostQueueMessageAndWait(dcArrival));
    powerMode.compDetachCallback(callback);
    for (int queued = 0; queued < 2; ++queued) {
        const int number = open.driver->ImageRequestWaitFor(5000, 0);
        ASSERT_GE(number, 0);
        open.unlock(number);
    }

    const int number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), kOk);
    EXPECT_EQ(find(open.request(number), "Image/Height").propReadI(), 211);
    open.unlock(number);
}

}  // namespace
}  // namespace ox::test
