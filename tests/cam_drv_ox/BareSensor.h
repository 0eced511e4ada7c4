// The sensor framework without a chip, its protected operations laid open.
#pragma once

#include <gmock/gmock.h>

#include "cam_drv_ox/SensorFPGA.h"
#include "tests/cam_drv_ox/support/FakeSensorServices.h"

namespace ox::test {

// Gives tests a sensor that runs the framework's own code against fake services. Setters mark
// bits, and update_sensor() sends the groups whose bits are marked and then clears the marks; only
// channel gains, bit depth and look-up table have a group here. The fixture brings the sensor up
// as grey and settles it, so that a test starts with an empty record.
class BareSensor : public CSensorFPGA {
public:
    explicit BareSensor(CSensorInterface* services, const WindowRule& rule = {}) : CSensorFPGA(services, rule) {}

    using CSensorFPGA::ccdlrf_add;
    using CSensorFPGA::ccdlrf_cursor;
    using CSensorFPGA::ccdlrf_update;
    using CSensorFPGA::kAppend;
    using CSensorFPGA::load_fpga;
    using CSensorFPGA::m_fpgaVersion;
    using CSensorFPGA::run_timing_program;
    using CSensorFPGA::set_ctrl_bits;
    using CSensorFPGA::write_lut;
    using CSensorFPGA::write_standard_footer_template;

    std::uint32_t update_sensor() override {
        static constexpr UpdateGroup<BareSensor> kGroups[] = {
            {Update::ChannelGains, &BareSensor::update_channel_gains},
            {Update::BitDepth, &BareSensor::update_fpga_mode_bit7},
            {Update::Lut, &BareSensor::update_lut_params},
        };
        // Has no mark in the table, so it runs on each update.
        update_digout();
        const std::uint32_t written = run_groups(kGroups);
        // An exception in run_groups skips this, so the marks stay and the next update tries
        // again.
        m_needUpdate = 0;
        return written;
    }

    bool is_sensor_i2c_address(std::uint32_t device) const override { return device == 144; }

private:
    int sensor_init(SensorColorMode) override {
        bring_up_fpga(FpgaType::Automatic);
        return 0;
    }

    std::string create_properties(bool unrecommendedClocks, bool color) override {
        create_offset_auto_black_speed_property(unrecommendedClocks, color);
        return "description";
    }
};

// A sensor that is up, with nothing marked and nothing recorded.
struct BareSensorTest : testing::Test {
    using Kind = Transfer::Kind;

    BareSensorTest() {
        sensor.reinit(SensorColorMode::Grey);
        settle();
    }

    void settle() {
        // The update comes first because its writes are recorded too.
        sensor.update_sensor();
        camera.clearRecord();
    }

    FakeSensorServices camera;
    BareSensor sensor{&camera};
};

}  // namespace ox::test
