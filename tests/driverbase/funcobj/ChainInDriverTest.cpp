#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>

#include "driverbase/memory/MemPool.h"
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

// The image moves into a block of a pool whose memory the application may not have.
class PoolStage : public CFuncObj {
public:
    explicit PoolStage(CDriver* driver) : CFuncObj(driver) {
        m_pool.Init(m_memory.data(), static_cast<int>(m_memory.size()), static_cast<int>(m_memory.size()));
        m_layout.AttachBuffer(std::make_unique<CMemBlockBuffer>(m_pool, 0, 0, true, false));
    }

    int Execute(CProcHead* request) override {
        const CImageLayout2D& image = *request->m_pImageLayout;
        m_layout.Allocate(image.GetPixelFormat(), image.GetWidth(), image.GetHeight());
        m_layout.GetBuffer()->Lock();
        std::memcpy(m_layout.GetDataPtr(), image.GetDataPtr(), image.GetSize());
        m_layout.SetAttribute(CImageLayout2D::baOffsetX, 3);
        request->m_pImageLayout = &m_layout;
        return ExecuteSuccessor(request);
    }

    const std::uint8_t* memory() const { return m_memory.data(); }
    const CImageLayout2D& layout() const { return m_layout; }

private:
    std::unique_ptr<CFuncObjData> CreateData() override { return nullptr; }

    std::array<std::uint8_t, 256> m_memory{};
    CMemBlockPool m_pool;
    CImageLayout2D m_layout{ibpfMono8};
};

// The test head and the stages that a factory makes.
class StagedDriver : public CDriver {
public:
    StagedDriver(FakeDevice& device, const StageFactory& stages) : CDriver(&device) {
        auto head = std::make_unique<TestHead>(this);
        m_head = head.get();
        Start(std::move(head), stages);
    }
    ~StagedDriver() override { Stop(); }

    CCompAccess request(int number) const { return GetLists().requests.child(number); }
    TestHead& head() { return *m_head; }

private:
    TestHead* m_head = nullptr;
};

// A stage at the mirror's place that acts, and one at the format conversion's that passes.
class ChainInDriver : public testing::Test {
protected:
    std::unique_ptr<StagedDriver> makeDriver(ActingStage::Action first) {
        return std::make_unique<StagedDriver>(
            device, [&, first](StageId id, CDriver* driver) -> std::unique_ptr<CFuncObj> {
                if (id == StageId::Mirror) {
                    return std::make_unique<ActingStage>(driver, first, firstRuns);
                }
                if (id == StageId::FormatConvert) {
                    return std::make_unique<ActingStage>(driver, ActingStage::Action::Pass, secondRuns);
                }
                return nullptr;
            });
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

TEST_F(ChainInDriver, AnImageThatMustNotBeHandedOutIsCopiedWithItsAttributes) {
    PoolStage* stage = nullptr;
    StagedDriver driver(device, [&](StageId id, CDriver* owner) -> std::unique_ptr<CFuncObj> {
        if (id != StageId::FormatConvert) {
            return nullptr;
        }
        auto made = std::make_unique<PoolStage>(owner);
        stage = made.get();
        return made;
    });
    const int number = driver.ImageRequestSingle(0);
    ASSERT_EQ(driver.ImageRequestWaitFor(kWait_ms, 0), number);
    const auto* pixels = static_cast<const std::uint8_t*>(find(driver.request(number), "Image/Data").propReadP());
    ASSERT_NE(pixels, nullptr);
    EXPECT_FALSE(pixels >= stage->memory() && pixels < stage->memory() + 256);
    EXPECT_EQ(pixels[0], driver.head().pixelValue);
    EXPECT_EQ(pixels[kImageWidth * kImageHeight - 1], driver.head().pixelValue);
    EXPECT_EQ(find(driver.request(number), "Image/OffsetX").propReadI(), 3);
    EXPECT_FALSE(stage->layout().GetBuffer()->IsLocked());
}

}  // namespace
}  // namespace ox::test
