#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/driverbase/DriverTesting.h"

namespace ox::test {
namespace {

constexpr std::uint32_t kWait_ms = 5000;

// A stage that does one thing to every image and passes it on, or fails.
class ActingStage : public CFuncObj {
public:
    enum class Action { Pass, Throw, DropImage };

    ActingStage(CDriver* driver, Action action, std::atomic<int>& executed)
        : CFuncObj(driver), m_action(action), m_executed(executed) {}

    int Execute(CProcHead* request) override {
        ++m_executed;
        if (m_action == Action::Throw) {
            throw ENoBufferAvailable();
        }
        if (m_action == Action::DropImage) {
            request->m_pImageLayout = nullptr;
        }
        return ExecuteSuccessor(request);
    }

private:
    std::unique_ptr<CFuncObjData> CreateData() override { return nullptr; }

    Action m_action;
    std::atomic<int>& m_executed;
};

// The test head, then a stage at the mirror's place and another at the format conversion's.
class StagedDriver : public CDriver {
public:
    StagedDriver(FakeDevice& device, ActingStage::Action first, std::atomic<int>& firstRuns,
                 std::atomic<int>& secondRuns)
        : CDriver(&device) {
        auto head = std::make_unique<TestHead>(this);
        m_head = head.get();
        Start(std::move(head), [&](StageId id, CDriver* driver) -> std::unique_ptr<CFuncObj> {
            if (id == StageId::Mirror) {
                return std::make_unique<ActingStage>(driver, first, firstRuns);
            }
            if (id == StageId::FormatConvert) {
                return std::make_unique<ActingStage>(driver, ActingStage::Action::Pass, secondRuns);
            }
            return nullptr;
        });
    }
    ~StagedDriver() override { Stop(); }

    CCompAccess request(int number) const { return GetLists().requests.child(number); }
    TestHead& head() { return *m_head; }

private:
    TestHead* m_head = nullptr;
};

class ChainInDriver : public testing::Test {
protected:
    std::unique_ptr<StagedDriver> makeDriver(ActingStage::Action first) {
        return std::make_unique<StagedDriver>(device, first, firstRuns, secondRuns);
    }

    DebugCapture log;
    FakeDevice device{DeviceOptions{.requestCount = 1}};
    std::atomic<int> firstRuns = 0;
    std::atomic<int> secondRuns = 0;
};

TEST_F(ChainInDriver, EveryStageSeesTheImageOnItsWayToTheApplication) {
    const auto driver = makeDriver(ActingStage::Action::Pass);
    const int number = driver->ImageRequestSingle(0);
    ASSERT_EQ(driver->ImageRequestWaitFor(kWait_ms, 0), number);
    EXPECT_EQ(text(driver->request(number), "Result"), "OK");
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 1);
    EXPECT_NE(find(driver->request(number), "Image/Data").propReadP(), nullptr);
}

// The head passes the image on from this thread, as a camera does from a thread of its own.
TEST_F(ChainInDriver, AStageThatThrowsFailsOnlyItsRequest) {
    const auto driver = makeDriver(ActingStage::Action::Throw);
    driver->head().hold = true;
    for (int round = 0; round < 3; ++round) {
        const int number = driver->ImageRequestSingle(0);
        ASSERT_GE(number, 0) << round;
        while (driver->head().heldCount() == 0) {
            std::this_thread::yield();
        }
        ASSERT_EQ(driver->head().completeHeld(), 1);
        ASSERT_EQ(driver->ImageRequestWaitFor(kWait_ms, 0), number) << round;
        EXPECT_EQ(find(driver->request(number), "Result").propReadI<RequestResult>(), RequestResult::NoBufferAvailable);
        EXPECT_EQ(driver->ImageRequestUnlock(number), Result::Ok);
    }
    EXPECT_EQ(secondRuns, 0);
    EXPECT_TRUE(log.contains("No Buffer Available"));
}

TEST_F(ChainInDriver, ARequestWithoutImageIsFinishedWithItsResult) {
    const auto driver = makeDriver(ActingStage::Action::DropImage);
    const int number = driver->ImageRequestSingle(0);
    ASSERT_EQ(driver->ImageRequestWaitFor(kWait_ms, 0), number);
    EXPECT_EQ(text(driver->request(number), "Result"), "OK");
    EXPECT_EQ(secondRuns, 1);
    EXPECT_EQ(find(driver->request(number), "Info/FrameNr").propReadI64(), 1);
}

}  // namespace
}  // namespace ox::test
