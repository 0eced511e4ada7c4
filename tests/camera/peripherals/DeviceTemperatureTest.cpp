/*
 * Checks the temperature entry of a camera list and the wording of memory test results. The entry
 * depends on the fitted sensor: Create adds it or takes it away according to the sensor's
 * capabilities, and reading it runs a callback that fetches the value from the sensor. Create
 * therefore has to run again after the sensor is exchanged. The memory test half needs no such
 * sensor: it turns a result code into a pass flag and a text, and writes both to a Diagnostics
 * list if there is one.
 */
#include "camera/peripherals/DeviceTemperature.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cam_drv_ox/SensorFPGA.h"
#include "foundation/ObjectHandler.h"
#include "tests/camera/peripherals/PeripheralBoard.h"

namespace ox::test {
namespace {

// A board with nothing but a temperature sensor.
class WarmSensor : public CSensorFPGA {
public:
    explicit WarmSensor(CSensorInterface* services) : CSensorFPGA(services) {}

    // Only the capabilities are replaced, and they hold this one flag; every other question goes
    // to the base class.
    int get_info(SensorInfo id, std::uint32_t argument) override {
        return id == SensorInfo::Capabilities ? SensorCaps::TemperatureSensor : CSensorFPGA::get_info(id, argument);
    }
    double get_temperature() override { return 41.25; }
    std::uint32_t update_sensor() override { return 0; }
    bool is_sensor_i2c_address(std::uint32_t) const override { return false; }
    int stop() override { return 0; }
    int start() override { return 0; }

private:
    int sensor_init(SensorColorMode) override { return 0; }
    std::string create_properties(bool, bool) override { return {}; }
};

// The fixture is itself the board that DeviceTemperature works on, so a sensor fitted here is the
// one it asks. The members are built in the order written, after the board that owns root.
struct Temperature : testing::Test, PeripheralBoard {
    int read() { return temperature.OnDeviceTemperatureRead(); }
    LogMsgWriter* GetLogWriter() const override { return testLog(); }

    void fitWarmSensor() {
        sensor = std::make_unique<WarmSensor>(&services);
        ASSERT_GE(sensor->reinit(SensorColorMode::Grey), 0);
    }

    ListBuilder camera = root.addList(kAnyIndex, "Camera");
    CCallbackHandle callback{CallbackKind::BeforeRead, handler<&Temperature::read>(this)};
    DeviceTemperature temperature{*this};
};

TEST_F(Temperature, ExistsOnlyWhileTheSensorCanMeasureIt) {
    temperature.Create(camera, callback);
    EXPECT_FALSE(exists(camera, "DeviceTemperature"));

    fitWarmSensor();
    temperature.Create(camera, callback);
    // A repeated Create must leave the entry in place and readable.
    temperature.Create(camera, callback);
    ASSERT_TRUE(exists(camera, "DeviceTemperature"));
    EXPECT_EQ(find(camera, "DeviceTemperature").compIndex(), 12);
    EXPECT_DOUBLE_EQ(find(camera, "DeviceTemperature").propReadF(), 41.25);
    EXPECT_EQ(text(camera, "DeviceTemperature"), "41.250");

    sensor = createSensor(0x40BC, services, "test");
    temperature.Create(camera, callback);
    EXPECT_FALSE(exists(camera, "DeviceTemperature"));
    EXPECT_EQ(camera.compGetParam12(), 0);
}

TEST(MemoryTest, DescribesTheOutcome) {
    const std::vector<std::tuple<int, int, std::string>> rows = {
        {0, 1, "0 errors detected!"},   {17, 0, "17 errors detected!"}, {255, 0, "255 errors detected!"},
        {256, 0, "Unknown error: 256"}, {-1, 0, "FPGAFile not found"},  {-2, 0, "Test not ready"},
        {-3, 0, "No RAM available!"},   {-4, 0, "Unknown error: -4"},
    };
    // Only 0 passes. From 1 to 255 the code is the number of errors, so 256 is already unknown; -1
    // to -3 have texts of their own, and -4 is unknown again.
    for (const auto& [result, passed, text] : rows) {
        EXPECT_EQ(DescribeMemoryTest(result), std::pair(passed, text)) << result;
    }
}

TEST(MemoryTest, FillsTheDiagnosticsListAndOnlyLogsWithoutIt) {
    PeripheralBoard board;
    const ListBuilder info = board.root.addList(kAnyIndex, "Info");
    SetDiagnosticsResult(board, info);  // nothing to fill

    const ListBuilder diagnostics = info.addList(11, "Diagnostics");
    // Starts at 0, so the 1 read below must come from the second call.
    const CCompAccess passed = diagnostics.addInt(kAnyIndex, "MemTest").value(0);
    const CCompAccess result = diagnostics.addString(kAnyIndex, "MemTestResult").value("");
    SetDiagnosticsResult(board, info);
    EXPECT_EQ(passed.propReadI(), 1);
    EXPECT_EQ(result.propReadS(), "0 errors detected!");
}

}  // namespace
}  // namespace ox::test
