// The 752 x 480 global-shutter sensor, with exposure and gain control on the chip and a two-knee HDR mode.
#pragma once

#include "cam_drv_ox/cmos/SensorCMOS.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CSensorMT9V033 final : public CSensorCMOS {
public:
    static constexpr int kKneePointCount = 2;
    static constexpr int kFixedHdrModeCount = 6;

    explicit CSensorMT9V033(CSensorInterface* services);

    // Both ask the chip for what its own control has chosen, while that is on.
    int get_expose() override;
    double get_gain() override;

    // Writes "mt9v033_reg.txt" into the current directory.
    void dump_i2c_reg_cache();

    // The FPGA configurations that a user may choose for the boards with SDRAM.
    static SensorDictionary GetFPGAFileDictionary();

private:
    void start_chip() override;
    std::uint32_t write_groups() override;
    void idle_update() override;
    std::string create_properties(bool unrecommendedClocks, bool color) override;

    void update_frame();
    void update_window();
    void update_exposure();
    void update_trigger_and_clock();
    void update_clock_registers();
    void update_adc_mode();
    void update_hdr();
    void update_gain();
    void update_offset();
    void update_auto_control();
    void update_auto_control_area();

    void calculate_sensor_timing();
    int vertical_blanking() const;
    int hdr_blanking() const;
    std::uint32_t fpga_binning_code() const;
    void write_knee_points();
    bool wants_on_demand_pre_shot() const;
    void pre_shot(int extra_ms);

    // 0, 1 or 2 as the columns or rows are read singly, in twos or in fours.
    int binning_shift(int factor) const;

    double m_rowTime_us = 0.0;
    int m_horizontalBlanking = 0;

    USAGE(CSensorMT9V033)
};

}  // namespace ox
