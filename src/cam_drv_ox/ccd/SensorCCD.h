// The CCD boards whose analog front end answers on the FPGA's bus at FpgaDevice::AnalogFrontEnd with 8-bit registers.
// The FPGA reports which of five CCDs is fitted; the driver programs the timing generator, the front end's delays,
// gain, offset and automatic black-level calibration. Any thread may call it, as any CSensor.
#pragma once

#include <array>

#include "cam_drv_ox/ccd/SensorCCDBase.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CSensorCCD final : public CSensorCCDBase {
    USAGE(CSensorCCD)

public:
    explicit CSensorCCD(CSensorInterface* services);

    int reset() override;
    int get_info(SensorInfo id, std::uint32_t argument = 0) override;
    std::uint32_t update_sensor() override;

private:
    std::span<const CcdType> ccd_types() const override;
    int prepare_type() override;
    void start_ccd() override;
    void program_front_end() override;
    std::string create_properties(bool unrecommendedClocks, bool color) override;

    void update_gain();
    void update_offset();
    // Writes the front end's ADC, reset and video-sample delays when they differ from those written last.
    int update_adc_timing(int adcDelay, int srDelay, int svDelay);
    void write_front_end(std::uint32_t reg, std::uint32_t value);

    std::array<int, 3> m_adcTimingPar{-1, -1, -1};
    int m_aocActive = 0;
    double m_gainOffset_dB = 0.0;
};

}  // namespace ox
