// The service tool's text commands to the sensor's I2C interpreter, given to a sensor on a recording camera.
#include "cam_drv_ox/SensorFPGA.h"
#include "fuzz/FuzzSupport.h"
#include "tests/cam_drv_ox/support/FakeSensorServices.h"

using namespace ox;

namespace {

class Sensor final : public CSensorFPGA {
public:
    explicit Sensor(CSensorInterface* services) : CSensorFPGA(services, {}) {}
    std::uint32_t update_sensor() override { return 0; }
    bool is_sensor_i2c_address(std::uint32_t device) const override { return device == 144; }

private:
    int sensor_init(SensorColorMode) override { return 0; }
    std::string create_properties(bool, bool) override { return {}; }
};

// Any chip answers; the transfers are only counted.
struct Camera final : test::FakeSensorServices {
    int i2c_access(std::uint32_t, std::uint32_t, int, std::uint8_t*) override {
        ++accesses;
        return 0;
    }
    long accesses = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Camera camera;
    Sensor sensor(&camera);
    sensor.i2c_debug_command(std::string(fuzz::textOf(data, size)));
    return 0;
}
