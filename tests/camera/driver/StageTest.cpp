// The camera with stand-ins for processing stages: what they ask of it, and what becomes of their failures.
#include <gtest/gtest.h>

#include <atomic>

#include "driverbase/FuncObj.h"
#include "driverbase/ProcHead.h"
#include "tests/camera/driver/CameraTesting.h"

namespace ox::test {
namespace {

// Stands in for the look-up-table stage: it asks the camera for its table, or for none.
class HardwareTableStage : public CFuncObj {
public:
    explicit HardwareTableStage(CDriver* driver) : CFuncObj(driver) {}

    int Prepare(CProcHead* request) override {
        CPrepareMsg& message = request->m_prepareMsg;
        message.m_LUTEnable = enabled;
        message.m_LUTImplementation = 0;  // in the camera
        message.m_LUTValues[0].resize(1024);
        for (int level = 0; level < 1024; ++level) {
            message.m_LUTValues[0][static_cast<std::size_t>(level)] = 255 - level / 4;
        }
        return PreparePredecessor(request);
    }
    int Execute(CProcHead* request) override { return ExecuteSuccessor(request); }

    static inline std::atomic<bool> enabled = false;

private:
    std::unique_ptr<CFuncObjData> CreateData() override { return nullptr; }
};

StageFactory withTableStage() {
    return [](StageId id, CDriver* driver) -> std::unique_ptr<CFuncObj> {
        return id == StageId::SoftScaler ? std::make_unique<HardwareTableStage>(driver) : nullptr;
    };
}

// The table reaches the camera with the re-programming that switching it on causes.
TEST(LookUpTable, TheFirstImageAfterSwitchingTheTableOnHasIt) {
    OpenedCamera open({.type = 0x40BC}, withTableStage());
    sim::Scene scene{.width = 4, .height = 1, .bits = 8, .samples = {0, 10, 100, 200}};
    open.camera.setScene(scene);
    HardwareTableStage::enabled = false;
    int number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.pixels(number)[2], 100);
    open.unlock(number);

    HardwareTableStage::enabled = true;
    number = open.capture();
    ASSERT_GE(number, 0);
    ASSERT_EQ(open.result(number), 0);
    const std::vector<std::uint8_t> pixels = open.pixels(number);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 245);
    EXPECT_EQ(pixels[2], 155);
    EXPECT_EQ(pixels[3], 55);
}

// A stage that fails once.
class FailingStage : public CFuncObj {
public:
    explicit FailingStage(CDriver* driver) : CFuncObj(driver) {}
    int Execute(CProcHead* request) override {
        if (failNext.exchange(false)) {
            throw std::runtime_error("the stage has failed");
        }
        return ExecuteSuccessor(request);
    }
    static inline std::atomic<bool> failNext = false;

private:
    std::unique_ptr<CFuncObjData> CreateData() override { return nullptr; }
};

TEST(Stages, AStageThatThrowsFailsItsRequestOnly) {
    OpenedCamera open({.type = 0x40BC}, [](StageId id, CDriver* driver) -> std::unique_ptr<CFuncObj> {
        return id == StageId::Mirror ? std::make_unique<FailingStage>(driver) : nullptr;
    });
    FailingStage::failNext = true;
    int number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), 2);
    open.unlock(number);
    number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), 0);
}

}  // namespace
}  // namespace ox::test
