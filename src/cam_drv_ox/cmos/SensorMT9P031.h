// The 2592 x 1944 sensor with binning, averaging and dropping by two or four, a global reset release mode and nine
// test patterns of its own.
#pragma once

#include "cam_drv_ox/cmos/SensorCMOS.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CSensorMT9P031 final : public CSensorCMOS {
public:
    explicit CSensorMT9P031(CSensorInterface* services);

    // Register 2 stands for the block of fixed values that tunes the chip's analogue side.
    void write_register(std::uint32_t reg, std::uint32_t value) override;

    // Writes "mt9p031_reg_<n>.txt" into the current directory, n counting the dumps of the process.
    void dump_i2c_reg_cache();

private:
    int identify(std::uint32_t& identity) override;
    void start_chip() override;
    std::uint32_t write_groups() override;
    std::string create_properties(bool unrecommendedClocks, bool color) override;

    void calculate_sensor_timing();
    void update_frame();
    void update_window();
    void update_exposure();
    int adjust_shutter_delay(int delay) const;
    void update_trigger_and_clock();
    void update_gain();
    void update_offset();
    int write_fixed_registers();

    double m_rowTime_s = 0.0;

    USAGE(CSensorMT9P031)
};

}  // namespace ox
