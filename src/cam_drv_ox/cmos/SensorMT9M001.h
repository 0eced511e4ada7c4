// The 1280 x 1024 rolling-shutter sensor whose exposure is counted in whole rows, with a three-range analogue gain
// and four per-channel offsets.
#pragma once

#include "cam_drv_ox/cmos/SensorCMOS.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CSensorMT9M001 final : public CSensorCMOS {
public:
    explicit CSensorMT9M001(CSensorInterface* services);

    // The Bayer flag of a colour board is accepted; other flags beyond dropping give -3.
    int set_binning(int x, int y, int flags) override;
    // 0, or 1 when nothing was marked.
    std::uint32_t update_sensor() override;
    int get_info(SensorInfo id, std::uint32_t argument = 0) override;
    // What the cache holds: the chip is not asked.
    std::uint32_t read_register(std::uint32_t reg) override;

private:
    void start_chip() override;
    std::uint32_t write_groups() override;
    std::string create_properties(bool unrecommendedClocks, bool color) override;

    void update_trigger_and_clock();
    void update_frame();
    void update_window();
    void update_exposure();
    void update_gain();
    void update_offset();

    USAGE(CSensorMT9M001)
};

}  // namespace ox
