// The 1280 x 1024 rolling-shutter sensor with 8-bit registers, programmed in one timing group: read-out, window,
// trigger and integration together.
#pragma once

#include "cam_drv_ox/cmos/SensorCMOS.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CSensorKAC2 final : public CSensorCMOS {
public:
    explicit CSensorKAC2(CSensorInterface* services);

    // The groups written; 0 when nothing was marked.
    std::uint32_t update_sensor() override;
    // The exposure last given: the chip's integration is not worked back into microseconds.
    int get_expose() override;

private:
    void wake_chip() override;
    int identify(std::uint32_t& identity) override;
    void start_chip() override;
    std::uint32_t write_groups() override;
    std::string create_properties(bool unrecommendedClocks, bool color) override;

    void update_timing();
    // 0, or -1 for a trigger mode that the chip does not know.
    int update_timing_par();
    void update_gain();
    void update_offset();

    // A value that the chip takes as seven bits below a high part; the low part follows whenever the high one went.
    void write_pair(std::uint32_t high, std::uint32_t low, int value);
    // Bytes of the window: the start's and end's eighths, then their remainders.
    void write_window_bytes(std::uint32_t first, int start, int end, int startMask);
    void start_up_write(std::uint32_t reg, std::uint8_t value);

    USAGE(CSensorKAC2)
};

}  // namespace ox
