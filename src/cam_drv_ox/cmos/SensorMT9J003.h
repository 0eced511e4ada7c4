// The 3840 x 2748 rolling-shutter sensor with its own PLL and FPGA configuration. It takes its window in one of four
// modes: full resolution, half or quarter resolution by binning on the chip, and half resolution through its scaler.
// The row time is what the chip reports as its line length.
#pragma once

#include "cam_drv_ox/cmos/SensorCMOS.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CSensorMT9J003 final : public CSensorCMOS {
public:
    explicit CSensorMT9J003(CSensorInterface* services);

    int get_expose() override;
    // The gain last programmed: the chip has no register that reports it.
    double get_gain() override;

    // Writes "mt9j003_reg_<suffix>.txt" into the current directory: what the chip answers from first to last.
    void dump_i2c_reg_cache(std::uint32_t first, std::uint32_t last, const std::string& suffix);

private:
    // The window as the chip reads it, and the image that it delivers from that.
    struct Geometry;
    // The window modes, as read-out mode, binning and averaging select them.
    struct WindowMode;
    static const WindowMode kWindowModes[];

    void wake_chip() override;
    void start_chip() override;
    std::uint32_t write_groups() override;
    std::string create_properties(bool unrecommendedClocks, bool color) override;

    // Writes `value` into the bits of `mask`.
    int set_i2c_reg_bits(std::uint32_t reg, std::uint16_t mask, int value);

    void calculate_sensor_timing();
    void update_frame();
    void update_window();
    void update_exposure();
    void update_trigger_and_clock();
    void update_gain();
    void nothing() {}

    void program_window_mode(const WindowMode& mode, const SensorWindow& window, unsigned settle_ms = 0);
    void write_pll();
    void write_analog_defaults();
    void write_scaler_defaults();
    void write_binning_analog_settings();
    void write_read_mode(int skip, bool binned);
    void scale_fullres(bool grey);
    void scale_half_res(bool grey);
    void scale_quarter_res(bool grey);
    void scale_half_res_scaler(bool grey);

    double m_rowTime_us = 0.0;
    int m_frameTime_us = 0;

    USAGE(CSensorMT9J003)
};

}  // namespace ox
